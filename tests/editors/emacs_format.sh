#!/usr/bin/env bash
# pgmc-mode's pgmc-format-buffer with the real pgmfmt, after the mode
# byte-compiles without a warning. Exit status 77 (skipped) without emacs.
# usage: emacs_format.sh PGMFMT_BINARY_DIR SOURCE_DIR
set -eu
command -v emacs >/dev/null || { echo "emacs not found: skipped"; exit 77; }
bindir=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
PATH="$bindir:$PATH" HOME=$work emacs --batch -Q -L "$src/editors/emacs" -l cl-lib \
  -l "$src/tests/editors/emacs_format.el" </dev/null
