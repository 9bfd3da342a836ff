#!/usr/bin/env bash
# The bash completion of pgmc and pgmdis, called as bash calls it: the words
# of the command line in COMP_WORDS, the one at hand in COMP_CWORD.
# After --explain, the entries of the error index of the pgmc on the PATH
# (a stand-in that prints a list of that form here, the real one too when
# given).
# usage: completion_test.sh SOURCE_DIR [PGMC_BINARY_DIR]
set -u
source "$1/editors/bash-completion/pgmc"
real=${2:+$(cd "$2" && pwd)/pgmc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir lib
touch DEMO.src DEMOS.src other.txt DEMO.pgm lib/SHAPES.src lib/OLD.pgm
failed=0

# complete FUNCTION EXPECTED WORD...: the last word is the one at hand
complete_as() {
  local fn=$1 expected=$2
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$fn"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')
  if [[ $got != "$expected" ]]; then
    echo "FAIL: ${COMP_WORDS[*]}| gives '$got', expected '$expected'" >&2
    failed=1
  fi
}

complete_as _pgmc 'DEMO DEMOS lib ' pgmc ''
complete_as _pgmc 'DEMO DEMOS ' pgmc DE
complete_as _pgmc 'lib/SHAPES ' pgmc lib/
complete_as _pgmc 'DEMO DEMOS lib ' pgmc --batch ''
complete_as _pgmc 'DEMO DEMOS lib ' pgmc -b ''
complete_as _pgmc '--batch ' pgmc --b
complete_as _pgmc '--batch --explain --help --version -b -h ' pgmc -
complete_as _pgmc '--explain ' pgmc --e
complete_as _pgmc 'LIST ' pgmc DEMO ''
complete_as _pgmc 'LIST ' pgmc --batch DEMO L
complete_as _pgmc ' ' pgmc DEMO x
complete_as _pgmc ' ' pgmc DEMO LIST ''
complete_as _pgmc ' ' pgmc --help ''
complete_as _pgmdis 'DEMO.pgm lib ' pgmdis ''
complete_as _pgmdis '--help --raw --version -h ' pgmdis -
complete_as _pgmc_lsp '--help --stdio --version -h ' pgmc-lsp -
complete_as _pgmc_lsp '--stdio ' pgmc-lsp --s
complete_as _pgmc_lsp ' ' pgmc-lsp --help ''
complete_as _pgmc_lsp ' ' pgmc-lsp DEMO.src

# --explain: a stand-in pgmc on the PATH with a list of two errors and two
# fatal stops, in the form of `pgmc --explain`
mkdir bin
cat >bin/pgmc <<'SH'
#!/bin/sh
[ "$1" = --explain ] || exit 2
printf 'The error index (pgmc --explain N for one entry, pgmc-errors(7) for all):\n'
printf '   1  Error in simple type\n  12  ] expected\nFatal stops (pgmc --explain NAME):\n'
printf '  buffer-full            Buffer full\n  out-of-memory          Out of memory\n'
printf 'In a browser: file:///usr/share/doc/pgmc/errors.html\n'
SH
chmod +x bin/pgmc
PATH=$PWD/bin:$PATH
complete_as _pgmc '1 12 buffer-full out-of-memory ' pgmc --explain ''
complete_as _pgmc '1 12 ' pgmc --explain 1
complete_as _pgmc 'buffer-full ' pgmc --explain b
complete_as _pgmc ' ' pgmc --explain 12 ''
complete_as _pgmc '1 12 buffer-full out-of-memory ' ./bin/pgmc --explain ''
# the real one: every number from 1 to 61 and the names of its list
if [[ -n $real ]]; then
  COMP_WORDS=("$real" --explain '')
  COMP_CWORD=2
  COMPREPLY=()
  _pgmc
  for n in $(seq 1 61) buffer-full source-not-found; do
    printf '%s\n' "${COMPREPLY[@]}" | grep -qx -- "$n" || { echo "FAIL: pgmc --explain <TAB> lacks $n" >&2; failed=1; }
  done
fi
complete_as _pgmdis 'lib/OLD.pgm ' pgmdis --raw lib/
complete_as _pgmdis '--raw ' pgmdis --r
complete_as _pgmdis ' ' pgmdis DEMO.pgm ''
# pgmfmt: any files, as many as given, after its options
complete_as _pgmfmt 'DEMO.pgm DEMO.src DEMOS.src ' pgmfmt -w DEMO
complete_as _pgmfmt 'lib/OLD.pgm lib/SHAPES.src ' pgmfmt DEMO.src lib/
complete_as _pgmfmt '--check ' pgmfmt --ch
complete_as _pgmfmt ' ' pgmfmt --help ''

# the commands are bound to their functions
[[ $(complete -p pgmc) == "complete -F _pgmc pgmc" ]] || { echo "FAIL: pgmc binding" >&2; failed=1; }
[[ $(complete -p pgmdis) == "complete -F _pgmdis pgmdis" ]] || { echo "FAIL: pgmdis binding" >&2; failed=1; }
[[ $(complete -p pgmfmt) == "complete -F _pgmfmt pgmfmt" ]] || { echo "FAIL: pgmfmt binding" >&2; failed=1; }
[[ $(complete -p pgmc-lsp) == "complete -F _pgmc_lsp pgmc-lsp" ]] || { echo "FAIL: pgmc-lsp binding" >&2; failed=1; }
((failed == 0)) && echo "completion: all checks passed"
exit $failed
