#!/usr/bin/env python3
"""The word lists and token classes of the editor files.

The Vim syntax file and the TextMate grammar list exactly the compiler's
keywords and standard identifiers, taken from its sources; the grammar is
valid JSON, has a scope for every token class of the Vim syntax file, and
gives each token of tokens.src its class (run by a small tokenizer with the
grammar's own rules); the VS Code extension's problem matchers are named
(vscode/matchers_test.js runs them), its language configuration has the brace
comment, brackets and quotes, and the README's task names the matcher.

usage: editors_test.py SOURCE_DIR
"""
import json
import re
import sys
from pathlib import Path

src = Path(sys.argv[1])
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def block(text, name):
    m = re.search(name + r"\[\] = \{(.*?)\n\};", text, re.S)
    if not m:
        sys.exit(f"FAIL: no table {name} found")
    return m.group(1)


# the compiler's word lists
scanner = (src / "lexer/scanner.cpp").read_text()
standard = (src / "symtab/standard.cpp").read_text()
keywords = set(re.findall(r'\{"([A-Z][A-Z0-9]*)",', block(scanner, "keywordTable")))
ids = re.findall(r'\{"([A-Z][A-Z0-9]*)", ik_(\w+),', block(standard, "standardIds"))
routines = re.findall(r'\{"([A-Z][A-Z0-9]*)", \d+, ty_\w+, rc_(\w+),', block(standard, "standardRoutines"))
procedure_classes = {"read", "readln", "write", "writeln", "pattern"}
classes = {
    "Keyword": keywords,
    "Type": {n for n, k in ids if k == "type"},
    "Constant": {n for n, k in ids if k == "constant"},
    "Function": {n for n, c in routines if c not in procedure_classes},
    "Procedure": {n for n, c in routines if c in procedure_classes},
}
check({"PROGRAM", "BEGIN", "END", "DIV"} <= keywords, f"keywords read: {sorted(keywords)}")
check({"LONG", "INTEGER"} <= classes["Type"], "types read")
check({"WRITELN", "INT86", "CHGFLT"} <= classes["Procedure"], "procedures read")
check({"SQRT", "UPIMG"} <= classes["Function"], "functions read")

# Vim: the words of each group, and the groups
vim = (src / "editors/vim/syntax/pgmc.vim").read_text()
vim_words = {}
joined = re.sub(r"\n\s*\\", "", vim)   # continuation lines
for group, words in re.findall(r"^call s:Words\('(\w+)', '([^']*)'\)$", joined, re.M):
    vim_words.setdefault(group, set()).update(w.upper() for w in words.split())
vim_groups = set(re.findall(r"^syntax (?:keyword|match|region) pgmc(\w+)", vim, re.M)) | set(vim_words)
for name, words in classes.items():
    check(vim_words.get(name) == words,
          f"vim pgmc{name}: missing {sorted(words - vim_words.get(name, set()))}, "
          f"extra {sorted(vim_words.get(name, set()) - words)}")

# TextMate: one scope per token class
grammar_path = src / "editors/textmate/pgmc.tmLanguage.json"
try:
    grammar = json.loads(grammar_path.read_text())
except json.JSONDecodeError as e:
    sys.exit(f"FAIL: {grammar_path} is not valid JSON: {e}")
check(grammar.get("scopeName") == "source.pgmc", "scopeName")
scopes = {
    "Keyword": "keyword.control.pgmc",
    "Type": "support.type.pgmc",
    "Constant": "constant.language.pgmc",
    "Function": "support.function.pgmc",
    "Procedure": "support.function.procedure.pgmc",
    "Number": "constant.numeric.",
    "String": "string.quoted.single.pgmc",
    "Comment": "comment.block.braces.pgmc",
    "Directive": "meta.preprocessor.directive.pgmc",
    "AfterInclude": "comment.line.after-include.pgmc",
    "Todo": "keyword.other.todo.pgmc",
}
check(vim_groups == set(scopes), f"vim groups {sorted(vim_groups)} are not the token classes {sorted(scopes)}")


def rule_name(rule):
    """The scope a rule gives its text: its name, or that of its content."""
    return rule.get("name") or rule.get("contentName")


def rules(node):
    """Every rule with a name in the grammar, nested ones too."""
    if isinstance(node, dict):
        if rule_name(node) and ("match" in node or "begin" in node):
            yield node
        for v in node.values():
            yield from rules(v)
    elif isinstance(node, list):
        for v in node:
            yield from rules(v)


named = list(rules(grammar["repository"]))


def names(node):
    """Every scope the grammar gives, those of captures too."""
    if isinstance(node, dict):
        for k, v in node.items():
            if k in ("name", "contentName") and isinstance(v, str):
                yield v
            else:
                yield from names(v)
    elif isinstance(node, list):
        for v in node:
            yield from names(v)


given = set(names(grammar["repository"]))
for cls, scope in scopes.items():
    check(any(n.startswith(scope) for n in given), f"no scope for {cls} ({scope})")
# A word rule: the words with "_*" between their letters, standing alone as
# a name; those of nine letters, the significant ones, in a group of their
# own that takes the rest of the name.
word_rule = re.compile(r"\(\?i\)\(\?<!\[A-Za-z0-9_\]\)\(\?:(?:\(\?:([A-Z0-9_*|]*)\)_\*\(\?!\[A-Za-z0-9_\]\))?"
                       r"\|?(?:\(\?:([A-Z0-9_*|]*)\)\[A-Za-z0-9_\]\*)?\)")
for cls, words in classes.items():
    rule = [r for r in named if rule_name(r) == scopes[cls]]
    m = word_rule.fullmatch(rule[0].get("match", "")) if rule else None
    short = [w.replace("_*", "") for w in m.group(1).split("|")] if m and m.group(1) else []
    long = [w.replace("_*", "") for w in m.group(2).split("|")] if m and m.group(2) else []
    check(m and all(w.replace("_*", "").count("_") == 0 and "_*".join(w.replace("_*", "")) == w
                    for g in (m.group(1), m.group(2)) if g for w in g.split("|")),
          f"grammar {cls}: a word without _* between each two letters")
    check(all(len(w) < 9 for w in short) and all(len(w) == 9 for w in long),
          f"grammar {cls}: nine-letter words {long}, shorter ones {short}")
    got = set(short) | set(long)
    check(got == words, f"grammar {cls}: missing {sorted(words - got)}, extra {sorted(got - words)}")


# A small tokenizer with TextMate's rules: at each place the earliest match
# wins, the end of the open rule before its inner patterns at the same
# place, then the patterns in their order.
def resolve(patterns):
    out = []
    for p in patterns:
        if "include" in p:
            out += resolve([grammar["repository"][p["include"][1:]]])
        elif "match" in p or "begin" in p:
            out.append(p)
        else:
            out += resolve(p.get("patterns", []))
    return out


def tokenize(lines):
    stack = []   # open begin/end rules
    scopes_at = []
    for line in lines:
        at = [[] for _ in range(len(line) + 1)]
        pos = 0
        while True:
            inner = resolve(stack[-1].get("patterns", [])) if stack else resolve(grammar["patterns"])
            best = None
            if stack:
                m = re.compile(stack[-1]["end"]).search(line, pos)
                if m:
                    best = (m.start(), 0, "end", stack[-1], m)
            for i, r in enumerate(inner):
                m = re.compile(r.get("match") or r["begin"]).search(line, pos)
                if m and (best is None or m.start() < best[0]):
                    best = (m.start(), i + 1, "begin" if "begin" in r else "match", r, m)
            outer = [rule_name(r) for r in stack]
            if best is None:
                for c in range(pos, len(line)):
                    at[c] = outer
                break
            start, _, kind, rule, m = best
            for c in range(pos, start):
                at[c] = outer
            if kind == "end":
                stack.pop()
            for c in range(start, m.end()):
                at[c] = outer + ([rule_name(rule)] if kind != "end" else [])
            if kind == "begin":
                stack.append(rule)
            pos = m.end()
            if kind != "end" and m.end() == start:
                sys.exit(f"FAIL: the rule {rule_name(rule)} matches nothing")
        scopes_at.append(at)
    return scopes_at


lines = (src / "tests/editors/tokens.src").read_text().split("\n")
at = tokenize(lines)
rows = [r.split("\t") for r in (src / "tests/editors/tokens.txt").read_text().splitlines()
        if r and not r.startswith("#")]
check(len(rows) > 20, "tokens.txt read")
for lnum, text, cls in rows:
    col = lines[int(lnum) - 1].find(text)
    check(col >= 0, f"line {lnum} holds {text}")
    stack = at[int(lnum) - 1][col]
    if cls == "-":
        check(stack == [], f"line {lnum} {text!r}: {stack}, expected no scope")
    else:
        check(any(s.startswith(scopes[cls]) for s in stack),
              f"line {lnum} {text!r}: {stack}, expected {scopes[cls]}")
first = re.compile(grammar["firstLineMatch"])
check(first.search("PROGRAM DEMO;") and first.search("{ x } program P;") and
      not first.search("PROGRAMS: notes"), "firstLineMatch")

# VS Code: the extension's problem matchers on pgmc's batch reports
ext = json.loads((src / "editors/vscode/package.json").read_text())
matchers = ext["contributes"]["problemMatchers"]
check([m["name"] for m in matchers] == ["pgmc", "pgmc-file"], "problem matcher names")

# (the matchers on every form of batch line: vscode/matchers_test.js, with
# node's regular expressions, as the editor reads them)

# the VS Code extension: the grammar where its build puts it, the brace
# comment, brackets and quotes
ext_grammar = ext["contributes"]["grammars"][0]
check(ext_grammar["scopeName"] == grammar["scopeName"], "extension scopeName")
check(ext_grammar["path"] == "./syntaxes/pgmc.tmLanguage.json", "extension grammar path")
build = (src / "editors/vscode/make_vsix.sh").read_text()
check('"$src/editors/textmate/pgmc.tmLanguage.json" "$stage/syntaxes/pgmc.tmLanguage.json"' in build,
      "the build puts the grammar where the extension reads it")
ext_first = re.compile(ext["contributes"]["languages"][0]["firstLine"])
check(ext_first.search("PROGRAM DEMO;") and ext_first.search("{ x } program P;") and
      not ext_first.search("PROGRAMS: notes"), "extension firstLine")
conf = json.loads((src / "editors/vscode/language-configuration.json").read_text())
check(conf["comments"] == {"blockComment": ["{", "}"]}, "block comment")
check(["(", ")"] in conf["brackets"] and ["[", "]"] in conf["brackets"], "brackets")
check({"open": "'", "close": "'", "notIn": ["string", "comment"]} in conf["autoClosingPairs"],
      "quotes close themselves")
settings = ext["contributes"]["configuration"]["properties"]
check(settings["pgmc.server.path"]["default"] == "pgmc-lsp", "server path setting")
check(settings.get("pgmc.compiler.path", {}).get("default") == "pgmc", "compiler path setting")
# the client library reads CLIENT_ID.trace.server: declared, so that Settings shows it
check(settings.get("pgmc.trace.server", {}).get("enum") == ["off", "messages", "verbose"],
      "pgmc.trace.server declared")
ext_js = (src / "editors/vscode/src/extension.js").read_text()
check("new LanguageClient(\n    'pgmc'," in ext_js, "the client's id is pgmc, as the trace setting's name")
check("extensions" not in ext["contributes"]["languages"][0], "no file name claims every .inc")
check(ext["license"] == "MIT" and ext["main"] == "./dist/extension.js", "licence, main")

# the README's build task takes the reports with the matcher's name alone
readme = (src / "README.md").read_text()
m = re.search(r"\n(      \{\n(?:      .*\n|\n)*?      \})\n", readme[readme.find("pgmc_vsix"):])
try:
    task = json.loads(m.group(1)) if m else {}
except json.JSONDecodeError as e:
    task = {}
    check(False, f"README.md: the task is not JSON: {e}")
check(task.get("tasks", [{}])[0].get("problemMatcher") == "$pgmc" and
      task["tasks"][0].get("type") == "pgmc" and
      task["tasks"][0].get("type") in [d["type"] for d in ext["contributes"]["taskDefinitions"]],
      f"README.md: the task {task}")
check('"problemMatcher": "$pgmc"' in readme and "pgmc_vsix" in readme and
      "code --install-extension build/editors/vscode/pgmc-" + ext["version"] + ".vsix" in readme,
      "README.md: the task with $pgmc, the .vsix target and its installation")

# the README's neovim and Helix recipes name the file patterns of the other
# editors: .src, and include files in both letter cases
m = re.search(r"pattern = \{ ([^}]*) \}", readme)
check(m and sorted(re.findall(r"'([^']*)'", m.group(1))) == ["*.INC", "*.inc", "*.src"],
      f"README.md: the neovim recipe's patterns {m and m.group(1)}")
m = re.search(r"file-types = (\[[^]]*\])", readme)
check(m and sorted(json.loads(m.group(1))) == ["INC", "inc", "src"],
      f"README.md: the Helix recipe's file types {m and m.group(1)}")

# every batch line the README shows is a row of the editors' table of forms
batch = readme[readme.find("## Batch mode"):readme.find("## The language reference")]
shown = re.findall(r"^    (\S+?(?::\d+)*: (?:error|warning)\b.*)$", batch, re.M)
forms = [line.split("\t")[0] for line in (src / "tests/editors/batch_forms.txt").read_text().splitlines()
         if line and not line.startswith("#")]
check(len(shown) >= 8, f"README.md: the batch lines {shown}")
for line in shown:
    check(line in forms, f"tests/editors/batch_forms.txt lacks the README's {line!r}")

for f in failures:
    print("FAIL:", f, file=sys.stderr)
print(f"editors: {len(rows)} tokens, {sum(map(len, classes.values()))} words; "
      f"{'FAILED' if failures else 'all checks passed'}")
sys.exit(1 if failures else 0)
