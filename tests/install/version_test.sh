#!/usr/bin/env bash
# The version is written once, in project() of CMakeLists.txt: every text of
# the tree that names it says the same (the manual pages' .TH lines, the
# changelog's newest entry, the Emacs mode's header, the VS Code
# extension's package.json, the file names in the README's commands), and
# the commands of the build print it.
# usage: version_test.sh SOURCE_DIR VERSION COMMAND...
set -u
src=$1 version=$2
shift 2
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "project() version '$version'"
for page in "$src"/man/*.1; do
  name=$(basename "$page" .1)
  grep -qE "^\.TH ${name^^} 1 [0-9]{4}-[0-9]{2}-[0-9]{2} \"$name $version\" " "$page" ||
    fail "$(basename "$page"): $(grep '^\.TH' "$page")"
done
head -n 1 "$src/packaging/changelog" | grep -q "^pgmc ($version) " ||
  fail "changelog: $(head -n 1 "$src/packaging/changelog")"
grep -qx ";; Version: $version" "$src/editors/emacs/pgmc-mode.el" || fail "pgmc-mode.el: $(grep '^;; Version' "$src/editors/emacs/pgmc-mode.el")"
grep -qx "  \"version\": \"$version\"," "$src/editors/vscode/package.json" || fail "editors/vscode/package.json"
for f in README.md editors/vscode/README.md; do
  while read -r named; do
    [[ $named == *"$version"* ]] || fail "$f names $named"
  done < <(grep -oE 'pgmc[-_][0-9][0-9.]*[0-9][-_.a-z0-9]*\.(deb|vsix|tar\.gz)' "$src/$f")
done
for cmd in "$@"; do
  [[ -n $cmd ]] || continue
  [[ $("$cmd" --version) == "$(basename "$cmd") $version" ]] || fail "$cmd --version: $("$cmd" --version)"
done
((failed == 0)) && echo "version $version: all texts agree"
exit $failed
