#!/usr/bin/env bash
# The fatal stops of batch mode as Emacs's compilation mode reads them with
# its default settings: each is an error at the file it concerns. Exit
# status 77 (skipped) when emacs is not installed.
# usage: emacs_errors.sh PGMC_BINARY_DIR SOURCE_DIR
set -eu
command -v emacs >/dev/null || { echo "emacs not found: skipped"; exit 77; }
bindir=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
PATH="$bindir:$PATH" emacs --batch -Q -l "$src/tests/editors/emacs_errors.el"
