#!/usr/bin/env bash
# The TextMate grammar against the scanner, run by vscode-textmate, which
# the VS Code extension's npm packages hold. Exit status 77 (skipped)
# without npm or when npm cannot fetch the packages.
# usage: textmate_test.sh SOURCE_DIR STAGE PYTHON3 SCAN_CLASSES
set -u
src=$1 stage=$2 python=$3 scanner=$4
command -v npm >/dev/null || { echo "npm not found: skipped"; exit 77; }
bash "$src/editors/vscode/make_vsix.sh" --modules "$src" "$stage"
status=$?
((status == 75)) && { echo "npm ci failed: skipped"; exit 77; }
((status == 0)) || exit 1
exec "$python" "$src/tests/editors/highlight_test.py" textmate "$scanner" "$src" "$stage/node_modules"
