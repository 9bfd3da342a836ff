// The extension's problem matchers, as package.json declares them, on every
// form of batch line (batch_forms.txt), read as the editor reads them: each
// pattern a JavaScript regular expression, both matchers ($pgmc, and
// $pgmc-file for the warning without a line) tried on each line, a location matcher
// taking a line only when its line group matched. Each line must give one
// problem, at the table's file, line and column, of its type, number and
// message; "Compiling NAME.src" and " (EOF)" none. Also the snippets of
// the extension, their placeholders filled with their defaults, as one
// program that pgmc compiles without a report (pgmc on the PATH).
// usage: node matchers_test.js SOURCE_DIR WORK_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [src, work] = process.argv.slice(2);
const manifest = JSON.parse(fs.readFileSync(path.join(src, 'editors/vscode/package.json'), 'utf8'));
const matchers = manifest.contributes.problemMatchers;
const failures = [];
const check = (ok, message) => { if (!ok) failures.push(message); };

function problems(line) {
  const found = [];
  for (const m of matchers) {
    const p = m.pattern;
    const r = new RegExp(p.regexp).exec(line);
    if (!r) continue;
    const group = (k) => (p[k] === undefined ? undefined : r[p[k]]);
    if (p.kind !== 'file' && group('line') === undefined) continue;
    found.push({
      matcher: m.name, file: group('file'), line: Number(group('line') || 0), column: Number(group('column') || 0),
      severity: group('severity'), code: Number(group('code') || 0), message: group('message'),
    });
  }
  return found;
}

const rows = fs.readFileSync(path.join(src, 'tests/editors/batch_forms.txt'), 'latin1')
  .split('\n').filter((l) => l !== '' && !l.startsWith('#'));
check(rows.length > 10, 'batch_forms.txt has its rows');
for (const row of rows) {
  const [line, file, lnum, col, type, nr, message] = row.split('\t');
  const expected = [{
    file, line: Number(lnum), column: Number(col), severity: type, code: Number(nr), message,
  }];
  const got = problems(line).map(({ matcher, ...rest }) => rest);
  check(JSON.stringify(got) === JSON.stringify(expected), `${line}: ${JSON.stringify(got)}, expected ${JSON.stringify(expected)}`);
  // a line without a line number is the file's, taken by $pgmc-file alone
  if (Number(lnum) === 0) check(problems(line).every((p) => p.matcher === 'pgmc-file'), `${line}: not $pgmc-file's`);
}
for (const line of ['Compiling DEMO.src', ' (EOF)', 'usage: pgmc [--batch] NAME [LIST]']) {
  check(problems(line).length === 0, `${line}: ${JSON.stringify(problems(line))}`);
}

// the snippets: a placeholder ${N:TEXT} is TEXT (with $M in it the text of
// placeholder M), $N the text of placeholder N, $0 nothing
function expand(body) {
  const values = {};
  let text = body.join('\n');
  for (let changed = true; changed;) {
    changed = false;
    text = text.replace(/\$\{(\d+):([^${}]*)\}/g, (_, n, t) => { values[n] = t; changed = true; return t; });
    text = text.replace(/\$(\d+)/g, (all, n) => {
      if (n === '0') { changed = true; return ''; }
      if (values[n] !== undefined) { changed = true; return values[n]; }
      return all;
    });
  }
  return text;
}
const snippets = JSON.parse(fs.readFileSync(path.join(src, 'editors/vscode/snippets/pgmc.json'), 'utf8'));
check(['program', 'procedure', 'function', 'for', 'case', 'record'].every((k) => snippets[k]), 'the six snippets');
const s = Object.fromEntries(Object.entries(snippets).map(([k, v]) => [k, expand(v.body)]));
check(!Object.values(s).some((t) => t.includes('$')), `a placeholder left: ${JSON.stringify(s)}`);
const program = s.program
  .replace('VAR', `TYPE\n${s.record}\n\nVAR`)
  .replace('\nBEGIN\n', `\n${s.procedure}\n\n${s.function}\n\nBEGIN\n  ${s.for}\n  ${s.case}\n  SHOW(I);\n  I := TWICE(I);\n`);
fs.writeFileSync(path.join(work, 'NAME.src'), program);
try {
  execFileSync('pgmc', ['--batch', 'NAME'], { cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
} catch (e) {
  failures.push(`the snippets' program does not compile:\n${program}\n${e.stderr}`);
}

for (const f of failures) console.error('FAIL:', f);
console.log(`matchers: ${rows.length} forms; ${failures.length ? 'FAILED' : 'all checks passed'}`);
process.exit(failures.length ? 1 : 0);
