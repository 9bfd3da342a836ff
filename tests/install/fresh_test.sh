#!/usr/bin/env bash
# A fresh clone on a machine with only CMake and a C++ compiler: a copy of
# the tree (no build folders, no .git) configured with GoogleTest and
# nlohmann-json out of reach. The tests are left out with a message, and
# the README's commands work as they stand: the first builds and compiles
# the example and leaves the shell where it was; the install, the package
# command and the uninstall follow (into a prefix of the test's own).
# usage: fresh_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

clone=$work/clone
mkdir "$clone"
tar -C "$src" --exclude='./build*' --exclude=./.git --exclude=node_modules -cf - . | tar -C "$clone" -xf -
cd "$clone"
[[ ! -e examples/DEMO.pgm ]] || rm -f examples/DEMO.pgm examples/DEMO.lst

# the README's command lines, as they stand there (indented by four)
readme() { grep -E "^    $1" README.md | head -n 1 | sed 's/^    //'; }
first=$(readme 'cmake -S \. -B build && .*DEMO LIST')
package=$(readme 'cmake .*cpack -G "DEB;TGZ"\)$')
install=$(readme 'cmake .*sudo cmake --install build')
uninstall=$(readme 'sudo cmake --build build --target uninstall$')
for c in first package install uninstall; do [[ -n ${!c} ]] || fail "the README has no $c command"; done

# The first command builds the commands alone: in a build with GoogleTest
# (when this machine has it), the targets its target depends on, as
# CMake's graph of them gives them, are no test's
if cmake -S . -B build-tests >"$work/configure-tests.log" 2>&1 &&
   ! grep -q 'GoogleTest not found' "$work/configure-tests.log"; then
  target=$(grep -oE -- '--target [a-z_-]+' <<<"$first" | cut -d' ' -f2)
  [[ -n $target ]] || fail "the first command names no target: $first"
  echo 'set(GRAPHVIZ_CUSTOM_TARGETS TRUE)' >build-tests/CMakeGraphVizOptions.cmake
  (cd build-tests && cmake --graphviz=graph/targets.dot . >/dev/null) || fail "cmake --graphviz"
  [[ -f build-tests/graph/targets.dot.pgmc_tests ]] || fail "no test target in the graph"
  graph=build-tests/graph/targets.dot.$target
  for command in pgmc pgmdis pgmfmt; do
    grep -q "label = \"$command\"" "$graph" || fail "the first command does not build $command"
  done
  ! grep -E 'label = "[^"]*(_tests|testsupport|GTest|gtest)' "$graph" || fail "the first command builds tests"
  rm -rf build-tests
fi

# what the machine lacks; Release, as the package and install commands
# configure it, so that the build is made once
# (file and dpkg-shlibdeps, which cpack would use for the .deb's
# dependencies, given as not found)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON -DPGMC_FILE_COMMAND= -DPGMC_SHLIBDEPS= \
  >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure without GoogleTest"; }
grep -q 'GoogleTest not found: the tests are left out' "$work/configure.log" ||
  fail "no message that the tests are left out: $(cat "$work/configure.log")"

# the first command, in a shell that then says where it is
out=$(bash -c "$first && pwd" </dev/null 2>"$work/first.err") ||
  { cat "$work/first.err"; fail "the README's first command failed"; }
[[ $(tail -n 1 <<<"$out") == "$clone" ]] || fail "the first command moved the shell to $(tail -n 1 <<<"$out")"
grep -q '^Compiling DEMO.src$' <<<"$out" || fail "pgmc did not compile the example: $out"
[[ -s examples/DEMO.pgm && -s examples/DEMO.lst ]] || fail "no examples/DEMO.pgm and DEMO.lst"
[[ $(ctest --test-dir build -N | tail -n 1) == "Total Tests: 0" ]] || fail "tests without GoogleTest"

# install (into the test's prefix instead of /usr/local), package, uninstall
prefix=$work/prefix
bash -c "${install/sudo /} --prefix '$prefix'" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "the README's install command"; }
diff <(LC_ALL=C sort "$src/tests/install/files.txt") \
  <(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) || fail "installed files"
bash -c "$package" >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "the README's package command"; }
version=$(build/pgmc --version)
version=${version#pgmc }
ls build/pgmc-"$version"-Linux.tar.gz >/dev/null || fail "no .tar.gz"
deb=$(ls build/pgmc_"$version"_*.deb) || fail "no .deb"
if command -v dpkg-deb >/dev/null; then
  [[ -z $(dpkg-deb -f "$deb" Depends) ]] || fail "the static .deb depends on $(dpkg-deb -f "$deb" Depends)"
  [[ $(dpkg-deb --contents "$deb" | grep -c '\./usr/bin/pgm') == 3 ]] || fail "the .deb lacks pgmc, pgmdis or pgmfmt"
fi
bash -c "${uninstall/sudo /}" >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "the README's uninstall command"; }
[[ ! -e $prefix ]] || fail "left after the uninstall: $(cd "$prefix" && find . | head)"
echo "fresh clone: all checks passed"
