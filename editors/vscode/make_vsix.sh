#!/usr/bin/env bash
# Builds the VS Code extension in STAGE (a directory of the build tree):
# the extension's files and the TextMate grammar copied there, its npm
# packages installed from package-lock.json (again only when the lock
# changed), the client bundled into dist/extension.js, and the .vsix made
# by vsce. With --modules, stops after the packages (the editor tests use
# them). Several tests may call it at once: one runs at a time. Exit
# status 75 when npm ci fails.
# usage: make_vsix.sh [--modules] SOURCE_DIR STAGE
set -euo pipefail
modules_only=0
if [[ ${1:-} == --modules ]]; then modules_only=1; shift; fi
src=$1 stage=$2
ext=$src/editors/vscode
mkdir -p "$stage"
exec 9>"$stage/.lock"
flock 9

mkdir -p "$stage/src" "$stage/syntaxes" "$stage/snippets"
for f in package.json package-lock.json language-configuration.json .vscodeignore README.md LICENSE \
         snippets/pgmc.json \
         src/extension.js; do
  cmp -s "$ext/$f" "$stage/$f" || cp "$ext/$f" "$stage/$f"
done
cmp -s "$src/editors/textmate/pgmc.tmLanguage.json" "$stage/syntaxes/pgmc.tmLanguage.json" ||
  cp "$src/editors/textmate/pgmc.tmLanguage.json" "$stage/syntaxes/pgmc.tmLanguage.json"

cd "$stage"
if ! cmp -s package-lock.json node_modules/.pgmc-lock; then
  echo "npm ci in $stage"
  # exit status 75 when the packages cannot be had (no registry); no
  # package's install script is run (the tools need none)
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error || exit 75
  cp package-lock.json node_modules/.pgmc-lock
fi
((modules_only)) && exit 0

version=$(node -p 'require("./package.json").version')
rm -f "pgmc-$version.vsix"
npx --no-install vsce package --out "pgmc-$version.vsix"
