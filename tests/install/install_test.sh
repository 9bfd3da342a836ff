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

# DESTDIR puts the whole prefix below it, and nothing anywhere else
DESTDIR=$work/stage cmake --install "$build" --prefix /opt/pgmc >/dev/null
[[ $(cd "$work/stage" && ls) == opt ]] || fail "DESTDIR install wrote outside opt/"
diff <(expected) <(files "$work/stage/opt/pgmc") ||
  fail "DESTDIR install differs"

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

# the uninstall of a source install: the recorded files and pgmc's own
# folders go, the prefix's common folders stay (the install again, so that
# the record is this prefix's; the listing the example's run wrote removed)
rm -f "$example/DEMO.lst"
cmake --install "$build" --prefix "$prefix" >/dev/null
diff <(expected | sed "s|^|$prefix/|") <(LC_ALL=C sort "$manifest") || fail "the install's record"
cmake -DMANIFEST="$manifest" -P "$src/packaging/uninstall.cmake" >"$work/uninstall.log" ||
  fail "uninstall: $(cat "$work/uninstall.log")"
left=$(cd "$prefix" && find . ! -type d | tr '\n' ' ')
[[ -z $left ]] || fail "files left after uninstall: $left"
left=$(cd "$prefix" && find . -type d -path '*/pgmc*' | tr '\n' ' ')
[[ -z $left ]] || fail "pgmc's folders left after uninstall: $left"
[[ -d $prefix/bin && -d $prefix/share/man/man1 ]] || fail "uninstall took the prefix's common folders"
grep -q "^-- $(wc -l <"$manifest") files removed" "$work/uninstall.log" || fail "uninstall log: $(tail -n 1 "$work/uninstall.log")"

if ((linted == 0)); then
  echo "neither mandoc nor groff found: the manual pages were not linted (skipped)"
  exit 77
fi
echo "install: all checks passed"
