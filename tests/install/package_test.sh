#!/usr/bin/env bash
# Builds the packages with CPack into a fresh folder and checks them: the
# .deb's fields and its contents (exactly the installed files, below /usr),
# the three commands linked alike, its dependencies derived by
# dpkg-shlibdeps, the .tar.gz's contents, and lintian's verdict on the .deb
# (when lintian is installed): not one error or warning.
# Exit status 77 (skipped) without dpkg-deb and dpkg-shlibdeps.
# usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
shopt -s extglob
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
description=$(dpkg-deb -f "$deb" Description)
for cmd in pgmc pgmdis pgmfmt pgmc-lsp; do
  grep -qw -- "$cmd" <<<"$description" || fail "the description does not name $cmd"
done
grep -qw Emacs <<<"$description" || fail "the description does not name the Emacs mode"
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/pgmc/copyright)
[[ $(grep -c 'License: MIT' <<<"$copyright") == 2 ]] || fail "the copyright file does not give the MIT licence"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/pgmc/changelog.gz | gzip -dc | sed -n '3,/^ -- /p' |
  grep -qw Emacs || fail "the changelog's newest entry does not name the Emacs mode"

# the same source gives the same packages, byte for byte: made again into
# another folder a second later, the .deb and the .tar.gz are the same
sleep 1
cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$work/again" >"$work/cpack2.log" 2>&1 ||
  { cat "$work/cpack2.log"; fail "cpack, the second time"; }
cmp "$deb" "$work/again/$(basename "$deb")" || fail "two .deb of the same build differ"
cmp "$tgz" "$work/again/$(basename "$tgz")" || fail "two .tar.gz of the same build differ"
rm -rf "$work/again"
# every shared library the binaries load comes from a package named in
# Depends (only libc's with -static-libstdc++ -static-libgcc; fully static
# binaries load none and depend on nothing)
depends=$(dpkg-deb -f "$deb" Depends)
binaries=("$build/pgmc" "$build/pgmdis/pgmdis" "$build/pgmfmt/pgmfmt")
[[ ! -x $build/lsp/pgmc-lsp ]] || binaries+=("$build/lsp/pgmc-lsp")
# linked alike: the same shared libraries (none when static) for each
linkage() { { ldd "$1" 2>/dev/null || true; } | awk '$3 ~ /^\// { print $1 }' | LC_ALL=C sort | tr '\n' ' '; }
for binary in "${binaries[@]}"; do
  [[ $(linkage "$binary") == "$(linkage "$build/pgmc")" ]] ||
    fail "$binary loads '$(linkage "$binary")', pgmc '$(linkage "$build/pgmc")'"
done
static=0
# fully static: no shared library at all (ldd: "not a dynamic executable",
# or "statically linked" for a static position-independent one)
[[ $(ldd "$build/pgmc" 2>&1 || true) == *@('not a dynamic executable'|'statically linked')* ]] && static=1
for binary in "${binaries[@]}"; do
  libs=$(ldd "$binary" 2>/dev/null | awk '$3 ~ /^\// { print $3 }') || true
  [[ -z $libs || $depends == *libc6* ]] || fail "Depends: '$depends'"
  for lib in $libs; do
    package=$({ dpkg -S "$lib" || dpkg -S "$(readlink -f "$lib")"; } 2>/dev/null | head -n 1 | cut -d: -f1) || true
    [[ -n $package ]] || fail "$lib belongs to no package"
    [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
      fail "$lib of $package is not in Depends: $depends"
  done
done

# the installed files; the .deb also holds the lintian overrides that give
# the reason for the static linking
expected() {
  { cat "$src/tests/install/files.txt"; [[ ! -x $build/lsp/pgmc-lsp ]] || cat "$src/tests/install/files-lsp.txt"; } |
    sed "s|^|$1|" | LC_ALL=C sort
}
((static)) && [[ -z $depends ]] || ((!static)) || fail "fully static, yet Depends: $depends"
# statically linked: the copyright file names the libraries in the binaries
# and their licences
if ((static)); then
  for text in 'GNU C Library' 'LGPL-2.1+' libstdc++ libgcc 'GCC Runtime Library Exception' 'GPL-3+'; do
    grep -qF -- "$text" <<<"$copyright" || fail "the copyright file of the static commands lacks '$text'"
  done
fi
# the README's sizes of the statically linked binaries ("each binary is A
# to B MB") are those of the stripped files in the .deb (of a build
# without sanitizers: a hardened static one, as the README's commands make)
range=$(grep -oE 'each binary is [0-9.]+ to [0-9.]+ MB' "$src/README.md") || fail "no binary sizes in the README"
read -r low high <<<"$(grep -oE '[0-9.]+' <<<"$range" | tr '\n' ' ')"
if ((static)); then
  while read -r size name; do
    awk -v s="$size" -v l="$low" -v h="$high" 'BEGIN { m = s / 1e6; exit !(m >= l - 0.05 && m < h + 0.05) }' ||
      fail "$name holds $size bytes in the .deb, the README says $range"
  done < <(dpkg-deb --contents "$deb" | awk '$6 ~ /^\.\/usr\/bin\/./ { print $3, $6 }')
fi
diff <({ expected usr/; ((!static)) || echo usr/share/lintian/overrides/pgmc; } | LC_ALL=C sort) \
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

# lintian, as strict as it goes: any error or warning fails (the overrides
# it reads from the package are the only ones)
if command -v lintian >/dev/null; then
  lintian --pedantic --display-info --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 ||
    { cat "$work/lintian.txt"; fail "lintian"; }
  if grep -E '^[EW]: ' "$work/lintian.txt"; then fail "lintian reports errors or warnings"; fi
  if grep -E 'unused-override|mismatched-override' "$work/lintian.txt"; then fail "an override of the .deb matches nothing"; fi
  cat "$work/lintian.txt"
else
  echo "lintian not found: the .deb was not checked with it"
fi
echo "package: all checks passed"
