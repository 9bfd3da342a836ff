#!/usr/bin/env bash
# The batch mode's lines as pgmc-mode's compilation reads them (see
# emacs_errors.el). Exit status 77 (skipped) when emacs is not installed.
# usage: emacs_errors.sh PGMC_BINARY_DIR SOURCE_DIR
set -eu
command -v emacs >/dev/null || { echo "emacs not found: skipped"; exit 77; }
bindir=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
PGMC_SOURCE_DIR=$src PATH="$bindir:$PATH" HOME=$work \
  timeout 120 emacs --batch -Q -L "$src/editors/emacs" -l "$src/tests/editors/emacs_errors.el" </dev/null
