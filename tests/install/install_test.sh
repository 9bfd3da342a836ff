#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what is there: the file
# list (also under DESTDIR), the installed pgmc compiling the installed
# example, pgmdis reading the result, the manual pages (gzipped, lint-clean,
# found by whatis, in agreement with --help and --version), the licence and
# changelog, and the uninstall that takes it all away again.
# usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
work=$(mktemp -d)
# an install writes its manifest and the record the uninstall reads into the
# build folder: the user's own (of an install into /usr/local, say) are put
# back afterwards
manifest=$build/installed_files.txt
for f in install_manifest.txt installed_files.txt; do
  [[ ! -f $build/$f ]] || cp -p "$build/$f" "$work/$f.saved"
done
restore() {
  for f in install_manifest.txt installed_files.txt; do
    if [[ -f $work/$f.saved ]]; then cp -p "$work/$f.saved" "$build/$f"; else rm -f "$build/$f"; fi
  done
  rm -rf "$work"
}
trap restore EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

files() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }
# the list, with the language server when the build has it
commands=(pgmc pgmdis pgmfmt)
[[ ! -x $build/lsp/pgmc-lsp ]] || commands+=(pgmc-lsp)
expected() {
  { cat "$src/tests/install/files.txt"; [[ ! -x $build/lsp/pgmc-lsp ]] || cat "$src/tests/install/files-lsp.txt"; } |
    LC_ALL=C sort
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
diff <(expected) <(files "$prefix") ||
  fail "installed files differ from tests/install/files.txt"
# the installed README links to files installed beside it, and names no
# Markdown source of a document that is installed as HTML
doc=$prefix/share/doc/pgmc
while read -r target; do
  [[ $target == *://* || -e $doc/$target ]] || fail "the installed README links to $target, which is not installed"
done < <(grep -oE '\]\([^)]+\)' "$doc/README.md" | sed 's/^](//; s/)$//; s/#.*//')
[[ -n $(grep -oE '\]\([^)]+\)' "$doc/README.md") ]] || fail "no links in the installed README"
! grep -nE 'docs/(language|errors|speed)\.(md|svg)' "$doc/README.md" || fail "the installed README names the tree's documents"
# the record of the install: no DESTDIR, the files where they are
recorded() { sed -n "s/^$1 //p" "$manifest" | LC_ALL=C sort; }
[[ $(grep -c '^destdir $' "$manifest") == 1 ]] || fail "the record's DESTDIR: $(grep '^destdir' "$manifest")"
diff <(expected | sed "s|^|$prefix/|") <(recorded file) || fail "the install's record"

# DESTDIR puts the whole prefix below it, and nothing anywhere else; the
# record holds the staged paths, and an uninstall without that DESTDIR (or
# with another) refuses and removes nothing; with it, it removes every file
# and folder the install made below DESTDIR and leaves the real prefix
# alone
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
diff <(expected | sed "s|^|${prefix#/}/|") <(files "$stage") || fail "DESTDIR install differs"
diff <(expected | sed "s|^|$stage$prefix/|") <(recorded file) || fail "the DESTDIR install's record"
for wrong in "" "$work/other"; do
  if DESTDIR=$wrong cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1; then
    fail "an uninstall with DESTDIR='$wrong' after an install with DESTDIR=$stage went ahead"
  fi
  tr -s ' \n' '  ' <"$work/uninstall.log" | grep -q "the last install of this build was made with DESTDIR=$stage" ||
    fail "no message of the refused uninstall: $(cat "$work/uninstall.log")"
  diff <(expected) <(files "$stage$prefix") || fail "a refused uninstall removed files"
done
DESTDIR=$stage cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 ||
  fail "uninstall with DESTDIR: $(cat "$work/uninstall.log")"
[[ -z $(cd "$stage" && find . -mindepth 1) ]] || fail "left in the stage: $(cd "$stage" && find . -mindepth 1 | head)"
diff <(expected) <(files "$prefix") || fail "the uninstall under DESTDIR touched the real prefix"
[[ ! -e $manifest ]] || fail "the record stays after the uninstall"
cmake --install "$build" --prefix "$prefix" >/dev/null

# neovim finds the installed files by itself, in the site folder of a data
# folder of its own ($XDG_DATA_DIRS, /usr/local/share and /usr/share on
# Debian): a program gets the file type and the colours
if command -v nvim >/dev/null; then
  mkdir -p "$work/nvim"
  printf '{ a game }\nPROGRAM GAME;\nBEGIN END.\n' >"$work/nvim/GAME.src"
  got=$(cd "$work/nvim" && HOME=$work/nvim XDG_DATA_DIRS=$prefix/share XDG_CONFIG_HOME=$work/nvim/config \
        timeout 60 nvim --headless -i NONE GAME.src \
        +'lua io.stdout:write(vim.bo.filetype .. " " .. (vim.b.current_syntax or "none") .. "\n")' +'qall!' 2>&1 </dev/null)
  [[ $got == *"pgmc pgmc"* ]] || fail "neovim with the installed files: '$got'"
fi

# the installed compiler on the installed example, from another directory
mkdir "$work/run"
cd "$work/run"
example=$prefix/share/doc/pgmc/examples
"$prefix/bin/pgmc" --batch "$example/DEMO" LIST >out.txt 2>err.txt ||
  fail "installed pgmc failed on the example: $(cat err.txt)"
[[ ! -s err.txt ]] || fail "reports on the example: $(cat err.txt)"
[[ -s DEMO.pgm ]] || fail "no DEMO.pgm"
[[ -s $example/DEMO.lst ]] || fail "no listing beside the source"
head -n 1 "$example/DEMO.lst" | grep -q '^ *0  PROGRAM DEMO' ||
  fail "the listing does not begin with the program heading"
size=$(stat -c %s DEMO.pgm)
"$prefix/bin/pgmdis" DEMO.pgm >dis.txt || fail "installed pgmdis failed"
[[ $(head -n 1 dis.txt) == "; DEMO.pgm: $size bytes" ]] || fail "pgmdis heading: $(head -n 1 dis.txt)"

# the manual pages agree with the commands: version, and the options of
# --help are the options the page lists under OPTIONS
manOptions() {
  sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$1" | awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' |
    sed 's/\\-/-/g' | grep -oE -- '--?[a-z]+' | LC_ALL=C sort
}
helpOptions() {
  "$1" --help | grep -E '^  +-' | grep -oE -- '(^| )--?[a-z]+' | tr -d ' ' | LC_ALL=C sort
}
# the pages are the sources, gzipped without name or time and at the
# highest level (the header's flag byte 0, time 0, extra flags 2)
mkdir "$work/man"
for cmd in "${commands[@]}"; do
  gz=$prefix/share/man/man1/$cmd.1.gz
  [[ $(od -An -tx1 -j3 -N6 "$gz" | tr -d ' \n') == 000000000002 ]] ||
    fail "$cmd.1.gz has a name, a time or less than the best compression: $(od -An -tx1 -N10 "$gz")"
  gzip -dc "$gz" >"$work/man/$cmd.1" || fail "$cmd.1.gz does not unpack"
  cmp -s "$work/man/$cmd.1" "$src/man/$cmd.1" || fail "$cmd.1.gz is not man/$cmd.1"
done
for doc in pgmc-language pgmc-errors; do
  gzip -dc "$prefix/share/man/man7/$doc.7.gz" >"$work/man/$doc.7" || fail "$doc.7.gz does not unpack"
done
for cmd in "${commands[@]}"; do
  page=$work/man/$cmd.1
  version=$("$prefix/bin/$cmd" --version)
  grep -q "^\.TH ${cmd^^} 1 [^ ]* \"$version\"" "$page" || fail "$cmd.1 is not for $version"
  [[ -n $(manOptions "$page") ]] || fail "no options found in $cmd.1"
  diff <(helpOptions "$prefix/bin/$cmd") <(manOptions "$page") ||
    fail "$cmd --help and $cmd.1 list different options"
  usage=$("$prefix/bin/$cmd" --help | head -n 1)
  usage=${usage#usage: }
  synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.br/p' "$page" | sed '1d;$d' |
    sed -E 's/^\.[A-Z]+ //; s/\\-/-/g; s/"//g' | tr '\n' ' ')
  for word in $(tr '[]' '  ' <<<"$usage"); do
    [[ $synopsis == *"$word"* ]] || fail "$cmd.1 synopsis lacks $word of the usage line"
  done
done

# pgmc --explain and the installed error index agree, word for word: the
# entry of error 33 as the manual page shows it, and as the HTML page holds it
words() { tr -s ' \n\t' '\n\n\n' | sed '/^$/d'; }
explained=$("$prefix/bin/pgmc" --explain 33 | sed '1s/^error //' | words)
rendered=""
if command -v mandoc >/dev/null; then
  rendered=$(mandoc -T ascii "$work/man/pgmc-errors.7" | sed 's/.\x08//g')
elif command -v groff >/dev/null; then
  rendered=$(groff -man -Tascii -rHY=0 -P-cbou "$work/man/pgmc-errors.7")
fi
if [[ -n $rendered ]]; then
  entry=$(awk '/^   33: /{on=1} /^   34: /{on=0} on' <<<"$rendered" | words)
  [[ -n $entry ]] || fail "no entry 33 in pgmc-errors(7)"
  diff <(echo "$explained") <(echo "$entry") || fail "pgmc --explain 33 and pgmc-errors(7) differ"
fi
# the index is found beside the installed program, whatever the prefix
"$prefix/bin/pgmc" --explain | grep -qx "In a browser: file://$prefix/share/doc/pgmc/errors.html" ||
  fail "pgmc --explain does not name the installed index: $("$prefix/bin/pgmc" --explain | tail -n 1)"

# each entry has its anchor in the HTML index, where the language server links to
for n in $(seq 1 61); do
  grep -q "id=\"error-$n\"" "$prefix/share/doc/pgmc/errors.html" || fail "no anchor error-$n in errors.html"
done

# lint: every checker that is installed; skipped when there is none
linted=0
for page in "$work"/man/*.1 "$work"/man/*.7; do
  if command -v mandoc >/dev/null; then
    mandoc -T lint -W warning "$page" || fail "mandoc lint: $page"
    linted=1
  fi
  if command -v groff >/dev/null; then
    [[ -z $(groff -ww -z -man "$page" 2>&1) ]] || fail "groff warnings: $page"
    linted=1
  fi
  if command -v man >/dev/null; then
    [[ -z $(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null) ]] || fail "man -l warns: $page"
  fi
done

# whatis finds every command by the NAME section of its page, from an index
# of the installed pages as mandb makes it
if command -v mandb >/dev/null && command -v whatis >/dev/null; then
  cp -r "$prefix/share/man" "$work/index"
  mandb -q "$work/index" || fail "mandb on the installed pages"
  for cmd in "${commands[@]}"; do
    summary=$(sed -n '/^\.SH NAME/{n;p;q}' "$work/man/$cmd.1" | sed 's/.* \\- //')
    [[ -n $summary ]] || fail "$cmd.1 has no NAME line"
    whatis -M "$work/index" "$cmd" | grep -qxE "$cmd \(1\) +- $(sed 's/[][\.*^$()+?{}|]/\\&/g' <<<"$summary")" ||
      fail "whatis $cmd: $(whatis -M "$work/index" "$cmd" 2>&1)"
  done
fi

# the licence: the copyright file is machine-readable, MIT for every file,
# and its licence text is LICENSE's, paragraph for paragraph
copyright=$prefix/share/doc/pgmc/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
grep -qx 'Files: \*' "$copyright" && grep -qx 'License: MIT' "$copyright" || fail "copyright: no MIT for Files: *"
diff <(sed -n '/^Permission/,$p' "$src/LICENSE") \
  <(sed -n '/^ Permission/,/^[^ ]/p' "$copyright" | sed 's/^ //; s/^\.$//') ||
  fail "the licence text in copyright differs from LICENSE"
# the VS Code extension declares the same licence by its SPDX name
grep -qE '^  "license": "MIT",?$' "$src/editors/vscode/package.json" || fail "editors/vscode/package.json: no MIT licence"
# the changelog's latest entry is this version's
changes=$(gzip -dc "$prefix/share/doc/pgmc/changelog.gz" | head -n 1)
version=$("$prefix/bin/pgmc" --version)
[[ $changes == "pgmc (${version#pgmc }) "* ]] || fail "changelog begins '$changes', not with $version"

# the uninstall of a source install: the recorded files go, and every folder
# the install made (the prefix was made by it), but a folder that was there
# before stays, and one that holds a file of another stays too
rm -f "$example/DEMO.lst"
mkdir -p "$work/prefix2/share/man/man1"
touch "$work/prefix2/share/man/man1/other.1" "$work/prefix2/keep"
cmake --install "$build" --prefix "$work/prefix2" >/dev/null
touch "$work/prefix2/share/doc/pgmc/examples/DEMO.pgm"
cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 ||
  fail "uninstall: $(cat "$work/uninstall.log")"
grep -q "^-- $(expected | wc -l) files removed" "$work/uninstall.log" || fail "uninstall log: $(tail -n 1 "$work/uninstall.log")"
[[ $(cd "$work/prefix2" && find . | LC_ALL=C sort | tr '\n' ' ') == \
   ". ./keep ./share ./share/doc ./share/doc/pgmc ./share/doc/pgmc/examples ./share/doc/pgmc/examples/DEMO.pgm ./share/man ./share/man/man1 ./share/man/man1/other.1 " ]] ||
  fail "after the uninstall over a prefix in use: $(cd "$work/prefix2" && find . | LC_ALL=C sort | tr '\n' ' ')"
# an install over an earlier one made no folders: its uninstall takes the
# files alone (the record is that of the first prefix again)
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 ||
  fail "uninstall: $(cat "$work/uninstall.log")"
[[ -z $(cd "$prefix" && find . ! -type d) ]] || fail "left after the uninstall: $(cd "$prefix" && find . ! -type d)"

if ((linted == 0)); then
  echo "neither mandoc nor groff found: the manual pages were not linted (skipped)"
  exit 77
fi
echo "install: all checks passed"
