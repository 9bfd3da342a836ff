#!/usr/bin/env bash
# pgmc-mode in Emacs: it byte-compiles without a warning and its doc
# strings pass checkdoc; then the ERT tests of emacs_test.el in a fresh
# directory, with pgmc and pgmc-lsp on the PATH, and Debian's site files
# (eglot from elpa-eglot) but no init file. Exit status 77 (skipped)
# without emacs.
# usage: emacs_test.sh PGMC_BINARY_DIR LSP_BINARY_DIR SOURCE_DIR
set -eu
command -v emacs >/dev/null || { echo "emacs not found: skipped"; exit 77; }
bindir=$(cd "$1" && pwd) lspdir=$2 src=$(cd "$3" && pwd)
lsp=
[[ -x $lspdir/pgmc-lsp ]] && lsp=$(cd "$lspdir" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$src/editors/emacs/pgmc-mode.el" .
emacs --batch -Q --eval '(setq byte-compile-error-on-warn t)' -f batch-byte-compile pgmc-mode.el
notes=$(emacs --batch -Q --eval '(checkdoc-file "pgmc-mode.el")' 2>&1)
[[ -z $notes ]] || { echo "FAIL: checkdoc: $notes" >&2; exit 1; }
rm pgmc-mode.el pgmc-mode.elc
PGMC_LSP=$lsp PATH="$bindir${lsp:+:$lsp}:$PATH" HOME=$work \
  timeout 300 emacs --batch -q -L "$src/editors/emacs" -l "$src/tests/editors/emacs_test.el" </dev/null
