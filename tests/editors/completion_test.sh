#!/usr/bin/env bash
# The bash completion of pgmc and pgmdis, called as bash calls it: the words
# of the command line in COMP_WORDS, the one at hand in COMP_CWORD.
# usage: completion_test.sh SOURCE_DIR
set -u
source "$1/editors/bash-completion/pgmc"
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
complete_as _pgmc '--batch --help --version -b -h ' pgmc -
complete_as _pgmc 'LIST ' pgmc DEMO ''
complete_as _pgmc 'LIST ' pgmc --batch DEMO L
complete_as _pgmc ' ' pgmc DEMO x
complete_as _pgmc ' ' pgmc DEMO LIST ''
complete_as _pgmc ' ' pgmc --help ''
complete_as _pgmdis 'DEMO.pgm lib ' pgmdis ''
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
((failed == 0)) && echo "completion: all checks passed"
exit $failed
