#!/usr/bin/env bash
# The VS Code extension as a user gets it: `vsce package` makes the .vsix
# without a warning; the .vsix holds the manifest, the bundled client, the
# grammar, the language configuration, the README and the licence, and
# nothing else; and the bundled client, run by node with a stand-in for
# the editor's `vscode` module, starts the server of the setting
# pgmc.server.path (pgmc-lsp on the PATH by default), which answers its
# initialize request, also when the setting changes. Exit status 77 (skipped) without node and npm, or
# when npm cannot fetch the packages.
# usage: vscode_test.sh SOURCE_DIR STAGE LSP_BINARY_DIR PGMC_BINARY_DIR
set -u
src=$(cd "$1" && pwd) stage=$2 lspdir=$3 pgmcdir=$(cd "$4" && pwd)
command -v node >/dev/null && command -v npm >/dev/null || { echo "node or npm not found: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 not found: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$src/editors/vscode/make_vsix.sh" "$src" "$stage" >"$work/vsce.txt" 2>&1
status=$?
((status == 75)) && { cat "$work/vsce.txt"; echo "npm ci failed: skipped"; exit 77; }
((status == 0)) || { cat "$work/vsce.txt"; fail "make_vsix.sh: status $status"; }
! grep -i warn "$work/vsce.txt" || fail "vsce package warned"
vsix=$stage/pgmc-$(node -p "require('$src/editors/vscode/package.json').version").vsix
[[ -f $vsix ]] || fail "no $vsix"

python3 - "$vsix" "$src" "$work" <<'PY' || exit 1
import json, sys, zipfile
vsix, src, work = sys.argv[1:]
z = zipfile.ZipFile(vsix)
names = sorted(z.namelist())
want = sorted(["[Content_Types].xml", "extension.vsixmanifest", "extension/LICENSE.txt",
               "extension/README.md", "extension/language-configuration.json",
               "extension/package.json", "extension/dist/extension.js",
               "extension/syntaxes/pgmc.tmLanguage.json", "extension/snippets/pgmc.json"])
fails = []
if names != want:
    fails.append(f"the .vsix holds {names}, expected {want}")
else:
    if z.read("extension/syntaxes/pgmc.tmLanguage.json") != open(f"{src}/editors/textmate/pgmc.tmLanguage.json", "rb").read():
        fails.append("the grammar in the .vsix is not editors/textmate's")
    if z.read("extension/LICENSE.txt") != open(f"{src}/editors/vscode/LICENSE", "rb").read():
        fails.append("the licence in the .vsix")
    manifest = json.loads(z.read("extension/package.json"))
    if manifest.get("license") != "MIT" or "url" not in manifest.get("repository", {}):
        fails.append("licence or repository missing from the manifest")
    if b'require("vscode")' not in z.read("extension/dist/extension.js"):
        fails.append("the bundle does not take vscode from the editor")
    open(f"{work}/extension.js", "wb").write(z.read("extension/dist/extension.js"))
for f in fails:
    print("FAIL:", f, file=sys.stderr)
sys.exit(1 if fails else 0)
PY

# the client, with the stand-in vscode module
mkdir -p "$work/modules/vscode"
cp "$src/tests/editors/vscode/vscode_stub.js" "$work/modules/vscode/index.js"
client() {   # SETTINGS_JSON PATH
  PGMC_TEST_SETTINGS=$1 PATH=$2 NODE_PATH="$work/modules" \
    timeout 60 node "$src/tests/editors/vscode/client_test.js" "$work/extension.js"
}
# FIELD of the JSON answer
field() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval('d' + sys.argv[1]))" "$1"; }
if [[ -x $lspdir/pgmc-lsp ]]; then
  lsp=$(cd "$lspdir" && pwd)/pgmc-lsp
  for how in setting path; do
    if [[ $how == setting ]]; then
      answer=$(client "{\"pgmc.server.path\": \"$lsp\"}" "$PATH") || fail "client with the setting"
    else
      answer=$(client '{}' "$(dirname "$lsp"):$PATH") || fail "client with pgmc-lsp on the PATH"
    fi
    [[ $(field "['started']" <<<"$answer") == True ]] || fail "$how: not started: $answer"
    [[ $(field "['initializeResult']['serverInfo']['name']" <<<"$answer") == pgmc-lsp ]] ||
      fail "$how: the answer is not pgmc-lsp's: $answer"
    [[ $(field "['initializeResult']['capabilities'].get('hoverProvider') not in (None, False)" \
           <<<"$answer") == True ]] ||
      fail "$how: no hover in the server's capabilities: $answer"
  done
else
  echo "pgmc-lsp not built: the client's start is not tested"
fi
# a server that is not there, by a path or by a name not on the PATH: one
# message, that names the setting, no crash
for missing in /nonexistent/pgmc-lsp no-such-pgmc-lsp; do
  answer=$(client "{\"pgmc.server.path\": \"$missing\"}" "$PATH") || fail "client with a wrong path"
  [[ $(field "['started']" <<<"$answer") == False ]] || fail "started a server that is not there"
  [[ $(field "['shown'].__len__()" <<<"$answer") == 1 &&
     $(field "['shown'][0]" <<<"$answer") == *"\"$missing\" (setting pgmc.server.path)"* ]] ||
    fail "not one message about the wrong path: $answer"
done

# the file types and the build task: a .src program (PROGRAM after a
# comment and a blank line), an include file it names, a PHP include and a
# .src that is no program are opened; the first two become pgmc files. The
# task of an include file compiles its program with the compiler of
# pgmc.compiler.path in the program's directory, read by $pgmc.
mkdir -p "$work/game"
printf '{ a game }\n\nprogram GAME;\nBEGIN\n{$I SHAPES.INC}\nEND.\n' >"$work/game/GAME.src"
printf '  X := 1;\n' >"$work/game/SHAPES.INC"
printf '<?php echo 1; ?>\n' >"$work/game/page.inc"
printf 'notes {$I page.inc}\n' >"$work/game/notes.src"
g=$work/game
answer=$(PGMC_TEST_DOCUMENTS="[[\"$g/GAME.src\", \"plaintext\"], [\"$g/SHAPES.INC\", \"plaintext\"],
                              [\"$g/page.inc\", \"php\"], [\"$g/notes.src\", \"plaintext\"]]" \
         PGMC_TEST_ACTIVE=$g/SHAPES.INC \
         client '{"pgmc.server.enable": false, "pgmc.compiler.path": "/opt/bin/pgmc"}' "$PATH") || fail "client with documents"
[[ $(field "['languages']" <<<"$answer") == "[['$g/GAME.src', 'pgmc'], ['$g/SHAPES.INC', 'pgmc']]" ]] ||
  fail "the documents made pgmc files: $answer"
[[ $(field "['tasks']" <<<"$answer") == "[{'name': 'compile GAME', 'type': 'pgmc', 'program': '$g/GAME.src', 'command': '/opt/bin/pgmc', 'args': ['--batch', 'GAME'], 'cwd': '$g', 'matchers': ['\$pgmc'], 'build': 'build'}]" ]] ||
  fail "the build task of the include file: $answer"
# a task of tasks.json naming its program
answer=$(PGMC_TEST_RESOLVE=$g/GAME.src client '{"pgmc.server.enable": false}' "$PATH") || fail "client resolving a task"
[[ $(field "['tasks']" <<<"$answer") == "[{'name': 'compile GAME', 'type': 'pgmc', 'program': '$g/GAME.src', 'command': 'pgmc', 'args': ['--batch', 'GAME'], 'cwd': '$g', 'matchers': ['\$pgmc'], 'build': 'build'}]" ]] ||
  fail "the task of tasks.json: $answer"
answer=$(PGMC_TEST_ACTIVE=$g/page.inc client '{"pgmc.server.enable": false}' "$PATH") || fail "client with a PHP include"
[[ $(field "['tasks']" <<<"$answer") == "[]" && $(field "['languages']" <<<"$answer") == "[]" ]] ||
  fail "a task or a file type for a PHP include: $answer"

# the matchers on every batch line form, and the snippets compiled
PATH="$pgmcdir:$PATH" node "$src/tests/editors/vscode/matchers_test.js" "$src" "$work" || fail "the matchers or snippets"

# the extension's README gives the main README's task, word for word
task() { sed -n '/^ *{$/,/^ *}$/p' "$1" | sed -n '/"version": "2.0.0"/,$p' | sed 's/^ *//'; }
[[ -n $(task "$src/README.md") ]] || fail "no task in README.md"
diff <(task "$src/README.md") <(task "$src/editors/vscode/README.md") || fail "the two READMEs' tasks differ"
# the setting mended: the server starts without the editor started again
if [[ -n ${lsp:-} ]]; then
  answer=$(PGMC_TEST_CHANGE="{\"pgmc.server.path\": \"$lsp\"}" \
    client '{"pgmc.server.path": "/nonexistent/pgmc-lsp"}' "$PATH") || fail "client with the setting changed"
  [[ $(field "['initializeResult']['serverInfo']['name']" <<<"$answer") == pgmc-lsp ]] ||
    fail "the changed setting did not start pgmc-lsp: $answer"
fi
echo "vscode: all checks passed"
