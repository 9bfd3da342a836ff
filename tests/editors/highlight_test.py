#!/usr/bin/env python3
"""The highlighters against the compiler's scanner.

pgmc_scan_classes runs the compiler's own scanner over highlight.src and
tells the class and extent of every symbol and directive; every other
character but blanks was passed over as a comment. The highlighter named
on the command line (vim, textmate or emacs) colours the same file, and
each of its characters must have the scanner's class: standard names and
keywords their own, names and operators none.

usage: highlight_test.py vim|textmate|emacs SCAN_CLASSES SOURCE_DIR [NODE_MODULES_DIR]
Exit status 77 (skipped) when the highlighter's tool is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

tool, scanner, src = sys.argv[1], os.path.abspath(sys.argv[2]), Path(sys.argv[3]).resolve()
here = src / "tests/editors"
fixture = here / "highlight.src"
lines = fixture.read_text().split("\n")


def skip(why):
    print(f"{why}: skipped")
    sys.exit(77)


# the scanner's class of every character that is not a blank
expected = {}
for lnum, text in enumerate(lines, 1):
    for col, ch in enumerate(text, 1):
        if not ch.isspace():
            expected[lnum, col] = "Comment"
out = subprocess.run([scanner, fixture.name], cwd=here, capture_output=True, text=True)
if out.returncode != 0:
    sys.exit(f"FAIL: {scanner}: {out.stderr}")
plain = {"Name": "", "Operator": ""}
for row in out.stdout.splitlines():
    lnum, first, last, cls = row.split("\t")
    for col in range(int(first), int(last) + 1):
        if (int(lnum), col) in expected or cls == "String":
            expected[int(lnum), col] = plain.get(cls, cls)
classes = set(expected.values())
if not {"Keyword", "Type", "Constant", "Function", "Procedure", "Number", "String",
        "Comment", "Directive", ""} <= classes:
    sys.exit(f"FAIL: the fixture does not hold every class: {sorted(classes)}")

work = Path(tempfile.mkdtemp())
try:
    dump = work / "classes.txt"
    env = dict(os.environ, PGMC_FIXTURE=str(fixture), PGMC_OUT=str(dump))
    if tool == "vim":
        if not shutil.which("vim"):
            skip("vim not found")
        subprocess.run(["vim", "-es", "-u", "NONE", "-N", "-i", "NONE",
                        "--cmd", f"set runtimepath^={src}/editors/vim",
                        "-S", str(here / "highlight/vim_classes.vim")],
                       env=env, stdin=subprocess.DEVNULL, check=True, timeout=120)
        names = {"pgmcKeyword": "Keyword", "pgmcType": "Type", "pgmcConstant": "Constant",
                 "pgmcFunction": "Function", "pgmcProcedure": "Procedure",
                 "pgmcNumber": "Number", "pgmcString": "String", "pgmcComment": "Comment",
                 "pgmcTodo": "Comment", "pgmcAfterInclude": "Comment",
                 "pgmcDirective": "Directive", "": ""}
    elif tool == "textmate":
        modules = Path(sys.argv[4]) if len(sys.argv) > 4 else None
        if not shutil.which("node"):
            skip("node not found")
        if not modules or not (modules / "vscode-textmate").is_dir():
            skip("vscode-textmate not installed (npm ci)")
        subprocess.run(["node", str(here / "highlight/textmate_classes.js"),
                        str(src / "editors/textmate/pgmc.tmLanguage.json")],
                       env=dict(env, NODE_PATH=str(modules)), check=True, timeout=120)
        names = {}   # by scope prefix, below
    elif tool == "emacs":
        if not shutil.which("emacs"):
            skip("emacs not found")
        subprocess.run(["emacs", "--batch", "-Q", "-L", str(src / "editors/emacs"),
                        "-l", str(here / "highlight/emacs_classes.el")],
                       env=env, stdin=subprocess.DEVNULL, check=True, timeout=120)
        names = {"font-lock-keyword-face": "Keyword", "font-lock-type-face": "Type",
                 "font-lock-constant-face": "Constant", "font-lock-builtin-face": "Function",
                 "pgmc-procedure-face": "Procedure", "pgmc-number-face": "Number",
                 "font-lock-string-face": "String", "font-lock-comment-face": "Comment",
                 "font-lock-comment-delimiter-face": "Comment",
                 "font-lock-preprocessor-face": "Directive", "": ""}
    else:
        sys.exit(f"unknown highlighter {tool}")
    rows = dump.read_text().splitlines()
finally:
    shutil.rmtree(work)

scopes = [("keyword.control.pgmc", "Keyword"), ("support.type.pgmc", "Type"),
          ("constant.language.pgmc", "Constant"),
          ("support.function.procedure.pgmc", "Procedure"),
          ("support.function.pgmc", "Function"), ("constant.numeric.", "Number"),
          ("string.quoted.single.pgmc", "String"), ("comment.block.braces.pgmc", "Comment"),
          ("comment.line.after-include.pgmc", "Comment"),
          ("meta.preprocessor.directive.pgmc", "Directive")]


def class_of(name):
    if tool != "textmate":
        return names.get(name, "?" + name)
    # the outermost scope of a class: a string's quote or a comment's
    # TODO keeps the class of its string or comment
    for scope in name.split(" "):
        for prefix, cls in scopes:
            if scope.startswith(prefix):
                return cls
    return ""


if rows[0] not in ("filetype pgmc", "scopes"):
    sys.exit(f"FAIL: {tool} did not take highlight.src as a pgmc program: {rows[0]}")
got = {}
for row in rows[1:]:
    lnum, col, name = (row.split("\t") + [""])[:3]
    got[int(lnum), int(col)] = class_of(name)

failures = []
for place in sorted(expected):
    want, have = expected[place], got.get(place, "(no answer)")
    if want != have:
        lnum, col = place
        failures.append(f"line {lnum} column {col} {lines[lnum - 1][col - 1]!r}: "
                        f"scanner {want or 'plain'}, {tool} {have or 'plain'}")
for f in failures:
    print("FAIL:", f, file=sys.stderr)
print(f"{tool}: {len(expected)} characters of highlight.src; "
      f"{'FAILED' if failures else 'all agree with the scanner'}")
sys.exit(1 if failures else 0)
