#!/usr/bin/env bash
# docgen on a fixture with everything that needs care: text lines that roff
# would take for requests, backslashes, quotes, characters beyond ASCII,
# HTML's special characters, explicit anchors. The manual page must be
# lint-clean and keep every word; the HTML escaped; the explanations a C++
# table that compiles and holds the entries' text.
# usage: docgen_test.sh DOCGEN FIXTURE CXX
set -euo pipefail
docgen=$1 fixture=$2 cxx=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$docgen" man "$fixture" "$work/f.7" fixture-doc "pgmc 0.0.0" 2026-01-01 || fail "man"
"$docgen" html "$fixture" "$work/f.html" || fail "html"
"$docgen" explain "$fixture" "$work/f.cpp" || fail "explain"
if "$docgen" man "$fixture" 2>/dev/null; then fail "a wrong command line is accepted"; fi

# no text line of the page is a request it did not mean
bad=$(grep -E "^[.']" "$work/f.7" | grep -vE '^\.(TH|SH|SS|PP|IP|TP|RS|RE|nf|fi)( |$)' || true)
[[ -z $bad ]] || fail "lines taken for requests: $bad"
grep -q '^\\&\.TH and a quote' "$work/f.7" || fail "a text line beginning with . is not guarded"
grep -q "^\\\\&'xx" "$work/f.7" || fail "a text line beginning with ' is not guarded"
grep -q '^\\&\.PP$' "$work/f.7" || fail "a code line beginning with . is not guarded"
grep -q 'backslash \\en' "$work/f.7" || fail "a backslash is not escaped"
grep -q '2 \\(mu 3 \.\.\.' "$work/f.7" || fail "the characters beyond ASCII"
grep -q '^\.SS 7: A "quoted" message$' "$work/f.7" || fail "the anchor is not taken out of the heading"

checked=0
if command -v mandoc >/dev/null; then
  mandoc -T lint -W warning "$work/f.7" || fail "mandoc lint"
  text=$(mandoc -T ascii "$work/f.7" | sed 's/.\x08//g')
  checked=1
elif command -v groff >/dev/null; then
  text=$(groff -man -Tascii -rHY=0 -P-cbou "$work/f.7")
  checked=1
fi
if command -v groff >/dev/null; then
  [[ -z $(groff -ww -z -man "$work/f.7" 2>&1) ]] || fail "groff warnings"
fi
if ((checked)); then
  for w in "'xx," ".TH" "\\n" "code \\ span" "PROGRAM P; { \\e }" "'\\'" "continued line" "Text of seven."; do
    [[ $text == *"$w"* ]] || fail "the page lost: $w"
  done
fi

grep -q '<td>x &lt; y &amp; &quot;z&quot;</td>' "$work/f.html" || fail "HTML not escaped"
grep -q '<h3 id="seven">7: A &quot;quoted&quot; message</h3>' "$work/f.html" || fail "explicit anchor"
grep -q '<h3 id="other-entry">' "$work/f.html" || fail "anchor of a heading"
grep -q '<pre><code>.PP' "$work/f.html" || fail "code block"
# the contents, the numbered sections (not the entries), the links
grep -q '<nav>' "$work/f.html" || fail "no table of contents"
grep -q '<li><a href="#section-one">1 Section one</a>' "$work/f.html" || fail "the contents' section"
grep -q '<h2 id="section-one">1 Section one</h2>' "$work/f.html" || fail "section number"
grep -q '<h3 id="subsection">1.1 Subsection</h3>' "$work/f.html" || fail "subsection number"
grep -q 'error <a href="errors.html#error-7">7</a> and errors <a href="errors.html#error-8">8</a> and <a href="errors.html#error-9">9</a>' "$work/f.html" ||
  fail "error numbers not linked"
grep -q '<a href="#seven">a link</a>' "$work/f.html" || fail "a link"
# a wrong and a mended program: side by side in HTML, text and page
grep -q '<table class="pair">' "$work/f.html" || fail "the pair in HTML"
grep -q '^Wrong:     Corrected:$' "$work/f.7" || fail "the pair in the page"
grep -q 'WRONG A    MENDED A' "$work/f.cpp" || fail "the pair in the explanation"

cat >"$work/main.cpp" <<'CPP'
#include "driver/explain.h"
#include <cstdio>
#include <cstring>
int main() {
    using namespace pgmc;
    // every ### heading is an entry: the subsection's, then the two
    if (errorIndexCount != 3) return 1;
    const ErrorIndexEntry& a = errorIndexEntries[1];
    const ErrorIndexEntry& b = errorIndexEntries[2];
    if (a.number != 7 || strcmp(a.title, "A \"quoted\" message") || strcmp(a.anchor, "seven")) return 2;
    if (strcmp(a.text, "error 7: A \"quoted\" message\n\nText of seven.\n")) return 3;
    if (b.number != 0 || strcmp(b.anchor, "other-entry")) return 4;
    return 0;
}
CPP
src=$(cd "$(dirname "$0")/../.." && pwd)
"$cxx" -std=c++20 -I"$src" "$work/f.cpp" "$work/main.cpp" -o "$work/t" || fail "the table does not compile"
"$work/t" || fail "the table's entries (status $?)"
echo "docgen: all checks passed"
