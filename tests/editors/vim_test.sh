#!/usr/bin/env bash
# Runs a Vim script test with the real vim, without any user setup, the
# editor files of this tree on 'runtimepath' and pgmc on PATH, in a fresh
# directory. Exit status 77 (skipped) when vim (or the editor of
# PGMC_TEST_VIM, such as nvim) is not installed.
# usage: [PGMC_TEST_VIM=nvim] vim_test.sh SCRIPT PGMC_BINARY_DIR SOURCE_DIR
set -eu
vim=${PGMC_TEST_VIM:-vim}
command -v "$vim" >/dev/null || { echo "$vim not found: skipped"; exit 77; }
script=$1 bindir=$2 src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export PGMC_SOURCE_DIR=$src
[[ $vim != nvim ]] || set -- --headless
PATH="$bindir:$PATH" "$vim" "$@" -es -u NONE -N -i NONE --cmd "set runtimepath^=$src/editors/vim" -S "$script" </dev/null
