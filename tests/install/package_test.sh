#!/usr/bin/env bash
# Builds the packages with CPack into a fresh folder and checks them: the
# .deb's fields and its contents (exactly the installed files, below /usr),
# its dependencies derived by dpkg-shlibdeps, and the .tar.gz's contents.
# Exit status 77 (skipped) without dpkg-deb and dpkg-shlibdeps.
# usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v $tool >/dev/null || { echo "$tool not found: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
version=$("$build/pgmc" --version)
version=${version#pgmc }
deb=$work/pgmc_${version}_$(dpkg --print-architecture).deb
tgz=$work/pgmc-$version-Linux.tar.gz
[[ -f $deb ]] || fail "no $deb: $(ls "$work")"
[[ -f $tgz ]] || fail "no $tgz: $(ls "$work")"

[[ $(dpkg-deb -f "$deb" Package) == pgmc ]] || fail "Package field"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "Version field"
[[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "no Maintainer"
[[ -n $(dpkg-deb -f "$deb" Description) ]] || fail "no Description"
# every shared library the binaries load comes from a package named in
# Depends (only libc's with -static-libstdc++ -static-libgcc; fully static
# binaries load none and depend on nothing)
depends=$(dpkg-deb -f "$deb" Depends)
for binary in "$build/pgmc" "$build/pgmdis/pgmdis"; do
  libs=$(ldd "$binary" 2>/dev/null | awk '$3 ~ /^\// { print $3 }') || true
  [[ -z $libs || $depends == *libc6* ]] || fail "Depends: '$depends'"
  for lib in $libs; do
    package=$({ dpkg -S "$lib" || dpkg -S "$(readlink -f "$lib")"; } 2>/dev/null | head -n 1 | cut -d: -f1) || true
    [[ -n $package ]] || fail "$lib belongs to no package"
    [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
      fail "$lib of $package is not in Depends: $depends"
  done
done

expected() {
  { cat "$src/tests/install/files.txt"; [[ ! -x $build/lsp/pgmc-lsp ]] || echo bin/pgmc-lsp; } |
    sed "s|^|$1|" | LC_ALL=C sort
}
diff <(expected usr/) \
  <(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort) ||
  fail ".deb contents differ from the installed files"
diff <(expected "pgmc-$version-Linux/") \
  <(tar -tzf "$tgz" | grep -v '/$' | LC_ALL=C sort) ||
  fail ".tar.gz contents differ from the installed files"

# the packaged compiler runs
mkdir "$work/x"
dpkg-deb -x "$deb" "$work/x"
[[ $("$work/x/usr/bin/pgmc" --version) == "pgmc $version" ]] || fail "packaged pgmc"
# it finds the error index of its own package, below /usr
"$work/x/usr/bin/pgmc" --explain | grep -qx "In a browser: file://$work/x/usr/share/doc/pgmc/errors.html" ||
  fail "packaged pgmc does not name its error index"
echo "package: all checks passed"
