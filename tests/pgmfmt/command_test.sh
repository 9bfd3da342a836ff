#!/usr/bin/env bash
# The pgmfmt command: printing, standard input, --check, -d, -w (through a
# link, keeping the mode, by a rename), and the exit statuses and messages.
# usage: command_test.sh PGMFMT SOURCE_DIR
set -u
fmt=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

printf 'program p;begin x:=1 end.\n' >messy.src
printf 'PROGRAM p;\nBEGIN\n  x := 1\nEND.\n' >want.txt
cp want.txt tidy.src

# printing, from a file and from standard input
out=$("$fmt" messy.src); rc=$?
[[ $rc == 0 && $out == "$(cat want.txt)" ]] || fail "pgmfmt FILE: $rc '$out'"
out=$("$fmt" <messy.src); rc=$?
[[ $rc == 0 && $out == "$(cat want.txt)" ]] || fail "pgmfmt <FILE: $rc '$out'"

# --check lists what would change, and says 1
out=$("$fmt" --check messy.src tidy.src); rc=$?
[[ $rc == 1 && $out == messy.src ]] || fail "--check: $rc '$out'"
out=$("$fmt" -l tidy.src); rc=$?
[[ $rc == 0 && -z $out ]] || fail "--check of a formatted file: $rc '$out'"
"$fmt" --check "$src/examples/DEMO.src" || fail "the shipped example is not formatted"

# -d: a unified diff that patch turns the old text into the new one with
"$fmt" -d messy.src >d.txt; rc=$?
[[ $rc == 0 && $(head -n 2 d.txt) == $'--- messy.src.orig\n+++ messy.src' ]] || fail "-d heading: $(head -n 2 d.txt)"
if command -v patch >/dev/null; then
  cp messy.src patched.src
  patch -s patched.src <d.txt && cmp -s patched.src want.txt || fail "-d does not patch into the formatted text"
fi

# -w through a symbolic link: the target gets the new text and keeps its
# mode, the link stays a link, no temporary file is left
mkdir dir
cp messy.src dir/target.src
chmod 640 dir/target.src
ln -s dir/target.src link.src
"$fmt" -w link.src || fail "-w failed"
[[ -L link.src ]] || fail "-w replaced the link"
cmp -s dir/target.src want.txt || fail "-w did not rewrite the target"
[[ $(stat -c %a dir/target.src) == 640 ]] || fail "-w changed the mode to $(stat -c %a dir/target.src)"
[[ $(ls -A dir) == target.src ]] || fail "-w left files behind: $(ls -A dir)"
"$fmt" -w tidy.src || fail "-w of a formatted file"

# an include file named with its program is laid out where its directive
# stands; named alone, as a fragment
printf 'PROGRAM F;\nVAR\n  X: INTEGER;\nBEGIN\n  BEGIN\n{$I A.INC}\n  END\nEND.\n' >F.src
printf 'x:=1\n' >A.INC
out=$("$fmt" F.src A.INC); rc=$?
[[ $rc == 0 && $out == "$(cat F.src)"$'\n    x := 1' ]] || fail "an include file with its program: $rc '$out'"
out=$("$fmt" A.INC); rc=$?
[[ $rc == 0 && $out == "x := 1" ]] || fail "an include file alone: $rc '$out'"

# status 2: a file that cannot be read, a text that cannot be formatted
# exactly (left as it is, with the place and the reason), a wrong option
out=$("$fmt" missing.src 2>&1 >/dev/null); rc=$?
[[ $rc == 2 && $out == "missing.src:1:1: cannot be read: No such file or directory" ]] || fail "missing: $rc '$out'"
printf "program p;\nbegin write('open\n') end.\n" >open.src
cp open.src open.orig
out=$("$fmt" -w open.src 2>&1); rc=$?
[[ $rc == 2 && $out == "open.src:2:13: a string runs past its line; left as it is" ]] || fail "open string: $rc '$out'"
cmp -s open.src open.orig || fail "-w changed a text it could not format"
out=$("$fmt" open.src 2>/dev/null); rc=$?
[[ $rc == 2 && $out == "$(cat open.orig)" ]] || fail "the text left as it is is not printed: $rc"
"$fmt" --bogus >/dev/null 2>&1; [[ $? == 2 ]] || fail "a wrong option is not status 2"
"$fmt" -w </dev/null >/dev/null 2>&1; [[ $? == 2 ]] || fail "-w without FILE is not status 2"
[[ $("$fmt" --version) == "pgmfmt "[0-9]* ]] || fail "--version: $("$fmt" --version)"

((failed == 0)) && echo "pgmfmt command: all checks passed"
exit $failed
