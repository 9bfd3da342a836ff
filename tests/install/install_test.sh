#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what is there: the file
# list (also under DESTDIR), the installed pgmc compiling the installed
# example, pgmdis reading the result, and the manual pages: lint-clean and
# in agreement with --help and --version.
# usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

files() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }
# the list, with the language server when the build has it
expected() {
  { cat "$src/tests/install/files.txt"; [[ ! -x $build/lsp/pgmc-lsp ]] || echo bin/pgmc-lsp; } |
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
"$prefix/bin/pgmc" --batch "$prefix/share/pgmc/examples/DEMO" LIST >out.txt 2>err.txt ||
  fail "installed pgmc failed on the example: $(cat err.txt)"
[[ ! -s err.txt ]] || fail "reports on the example: $(cat err.txt)"
[[ -s DEMO.pgm ]] || fail "no DEMO.pgm"
[[ -s $prefix/share/pgmc/examples/DEMO.lst ]] || fail "no listing beside the source"
head -n 1 "$prefix/share/pgmc/examples/DEMO.lst" | grep -q '^ *0  PROGRAM DEMO' ||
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
for cmd in pgmc pgmdis; do
  page=$prefix/share/man/man1/$cmd.1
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
  rendered=$(mandoc -T ascii "$prefix/share/man/man7/pgmc-errors.7" | sed 's/.\x08//g')
elif command -v groff >/dev/null; then
  rendered=$(groff -man -Tascii -rHY=0 -P-cbou "$prefix/share/man/man7/pgmc-errors.7")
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
for page in "$prefix"/share/man/man1/*.1 "$prefix"/share/man/man7/*.7; do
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
if ((linted == 0)); then
  echo "neither mandoc nor groff found: the manual pages were not linted (skipped)"
  exit 77
fi
echo "install: all checks passed"
