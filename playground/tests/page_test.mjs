// The playground in a real browser: Debian's chromium, headless, driven by
// playwright-core over the built page served on 127.0.0.1.
//
//   node page_test.mjs --site DIR --chromium PATH --pgmc PATH --pgmdis PATH
//                      --demo DEMO.src --root SOURCE-DIR --out DIR
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateRawSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { decodePng, serve } from './support.mjs';

const args = process.argv.slice(2);
const option = (name) => {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) throw new Error(`page_test: ${name} missing`);
  return args[i + 1];
};
const site = option('--site');
const out = option('--out');
mkdirSync(out, { recursive: true });
const demoText = readFileSync(option('--demo'), 'utf8');

// What the native commands give for DEMO.
const work = mkdtempSync(join(tmpdir(), 'pgmc-playground-'));
copyFileSync(option('--demo'), join(work, 'DEMO.src'));
execFileSync(option('--pgmc'), ['--batch', 'DEMO', 'LIST'], { cwd: work });
const nativePgm = readFileSync(join(work, 'DEMO.pgm'));
const nativeLst = readFileSync(join(work, 'DEMO.lst'));
const nativeDis = execFileSync(option('--pgmdis'), ['DEMO.pgm'], { cwd: work, encoding: 'utf8' });
rmSync(work, { recursive: true, force: true });

const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: option('--chromium'),
  // no traffic of the browser's own: updates, safe browsing, metrics
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-default-apps', '--no-first-run', '--disable-domain-reliability', '--metrics-recording-only'],
});

const failures = [];
async function check(name, body) {
  try {
    await body();
    console.log(`ok   ${name}`);
  } catch (e) {
    failures.push(name);
    console.log(`FAIL ${name}\n${e.stack || e}`);
  }
}

async function openPage(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log('page error:', e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.playground && window.playground.compiles >= 1, null, { timeout: 20000 });
  return page;
}

// Waits until a compilation after `after` compilations has been shown.
async function compiled(page, after) {
  await page.waitForFunction((n) => window.playground.compiles > n, after, { timeout: 5000 });
}

const compiles = (page) => page.evaluate(() => window.playground.compiles);
const editorText = (page) => page.evaluate(() => window.playground.view.state.doc.toString());
const paneText = (page, id) => page.evaluate((pane) =>
  [...document.getElementById(pane).children].map((d) => d.textContent.replace(/\u200b/g, '') + '\n').join(''), id);
const problems = (page) => page.evaluate(() => window.playground.last.result.problems);

// Puts the cursor at the end of line n of the active tab, as a click there would.
async function cursorToLineEnd(page, n) {
  await page.evaluate((line) => {
    const view = window.playground.view;
    view.dispatch({ selection: { anchor: view.state.doc.line(line).to } });
    view.focus();
  }, n);
}

let screenshotBoxes = null;
const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1400, height: 900 } });
const page = await openPage(context, base);

await check('the page opens with DEMO.src, which compiles without errors', async () => {
  assert.equal(await editorText(page), demoText);
  const r = await page.evaluate(() => window.playground.last.result);
  assert.equal(r.status, 0);
  assert.deepEqual(r.problems, []);
  assert.equal(r.console, 'Compiling DEMO.src\n (EOF)\n');
  // coloured by the project's grammar: a keyword, a type, a comment and a
  // plain name each in a colour of its own
  const colours = await page.evaluate(() => {
    const colourOf = (text) => {
      for (const el of document.querySelectorAll('.cm-line span'))
        if (el.textContent === text) return getComputedStyle(el).color;
      return null;
    };
    const plain = [...document.querySelectorAll('.cm-line')].find((l) => l.textContent === 'PROGRAM DEMO(INPUT, OUTPUT);');
    return [colourOf('PROGRAM'), colourOf('INTEGER'), colourOf('{ stored in the code: above 255 }'), getComputedStyle(plain).color];
  });
  assert.ok(colours.every((c) => c), JSON.stringify(colours));
  assert.equal(new Set(colours).size, 4, JSON.stringify(colours));
});

await check('the downloaded DEMO.pgm and DEMO.lst are the native pgmc\'s, byte for byte', async () => {
  for (const [id, expected, name] of [['download-pgm', nativePgm, 'DEMO.pgm'], ['download-lst', nativeLst, 'DEMO.lst']]) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#' + id)]);
    assert.equal(download.suggestedFilename(), name);
    const saved = join(out, name);
    await download.saveAs(saved);
    assert.ok(readFileSync(saved).equals(expected), `${name} differs from the native one`);
  }
});

await check('the disassembly pane is pgmdis DEMO.pgm\'s output', async () => {
  assert.equal(await paneText(page, 'disassembly'), nativeDis);
});

// Line 102, X := X + DX: read while the REPEAT before it had emitted
// nothing, and left when the IF of line 103 was read, so its bytes are the
// address of X (79 8 0), X's value (91 8 0), DX's value (91 12 0: X, Y, DX
// are the first INTEGER variables at 8, 10, 12), the addition (36) and the
// store (76).
const line102 = [79, 8, 0, 91, 8, 0, 91, 12, 0, 36, 76];
const markedBytes = (page) => page.evaluate(() =>
  [...document.querySelectorAll('#disassembly .line.marked')].flatMap((d) =>
    d.textContent.slice(6, 29).trim().split(/\s+/).filter((x) => x).map((x) => parseInt(x, 16))));

await check('selecting a source line marks its bytes in the disassembly and its entry in the listing', async () => {
  assert.equal(demoText.split('\n')[101], '    X := X + DX;');
  await cursorToLineEnd(page, 102);
  await page.waitForFunction(() => document.querySelector('#disassembly .line.marked'));
  assert.deepEqual(await markedBytes(page), line102);
  const listed = await page.evaluate(() =>
    [...document.querySelectorAll('#listing .line.marked')].map((d) => d.textContent));
  assert.deepEqual(listed.map((l) => l.slice(8)), ['    X := X + DX;']);
  // and back: the bytes of the addition's line mark line 102 in the editor
  const first = await page.$('#disassembly .line.marked');
  await cursorToLineEnd(page, 40);
  await first.hover();
  assert.deepEqual(await page.evaluate(() => window.playground.markedSource), [102]);
  // the editor draws only the lines in view: scrolled to line 102, it shows the mark
  await page.evaluate(() => {
    const view = window.playground.view;
    view.scrollDOM.scrollTop = view.lineBlockAt(view.state.doc.line(102).from).top;
  });
  await page.waitForFunction(() => document.querySelector('.cm-line.cm-marked'));
  const marked = await page.evaluate(() =>
    [...document.querySelectorAll('.cm-line.cm-marked')].map((l) => l.textContent));
  assert.deepEqual(marked, ['    X := X + DX;']);
  // hovering line 102 in the editor marks its bytes as selecting it did
  // (away from the panes the marks are the selected line 40's again)
  await page.mouse.move(0, 0);
  assert.notDeepEqual(await markedBytes(page), line102);
  const at = await page.evaluate(() => {
    const view = window.playground.view;
    const c = view.coordsAtPos(view.state.doc.line(102).from + 6);
    return { x: c.left + 2, y: (c.top + c.bottom) / 2 };
  });
  await page.mouse.move(at.x, at.y);
  assert.deepEqual(await markedBytes(page), line102);
});

await check('an error typed appears at its line within a second and goes when mended', async () => {
  // line 52 "  S := 0;" becomes "  S := 0 + ;": error 29 at the ";", the
  // 12th character, as the symbol begins one blank after its predecessor
  assert.equal(demoText.split('\n')[51], '  S := 0;');
  let n = await compiles(page);
  await cursorToLineEnd(page, 52);
  await page.keyboard.press('Backspace');
  await page.keyboard.type(' + ;');
  const typed = Date.now();
  await page.waitForFunction(() => window.playground.last.result.problems.length > 0, null, { timeout: 1000 });
  assert.ok(Date.now() - typed <= 1000);
  const found = await problems(page);
  assert.deepEqual([found[0].number, found[0].message, found[0].file, found[0].line, found[0].column],
    [29, 'Error in factor (bad expression)', 'DEMO.src', 52, 12]);
  assert.ok(found.every((p) => p.file === 'DEMO.src' && p.line === 52), 'a report off line 52');
  // marked in the text at the ";"
  await page.waitForSelector('.cm-lintRange-error');
  const at = await page.evaluate(() => {
    const range = document.querySelector('.cm-lintRange-error');
    return [range.textContent, range.closest('.cm-line').textContent];
  });
  assert.deepEqual(at, [';', '  S := 0 + ;']);
  assert.match(await page.textContent('#problems'), /DEMO\.src:52:12 error 29: Error in factor \(bad expression\)/);
  // where the compiler carries its error index, the entry explains the report
  if (existsSync(join(option('--root'), 'driver/explain.h'))) {
    assert.ok(found[0].explanation.length > 20, 'no explanation of error 29');
    assert.equal(await page.textContent('#problems li .explanation'), found[0].explanation);
  }
  assert.equal(await page.getAttribute('#download-pgm', 'href'), null);
  await page.screenshot({ path: join(out, 'playground-error.png') });
  screenshotBoxes = {};
  for (const id of ['editor', 'problems', 'disassembly']) screenshotBoxes[id] = await page.locator('#' + id).boundingBox();

  n = await compiles(page);
  for (let i = 0; i < 4; i++) await page.keyboard.press('Backspace');
  await page.keyboard.type(';');
  const mended = Date.now();
  await page.waitForFunction(() => window.playground.last.result.problems.length === 0, null, { timeout: 1000 });
  assert.ok(Date.now() - mended <= 1000);
  assert.ok((await compiles(page)) > n);
  assert.equal(await editorText(page), demoText);
  assert.equal(await page.locator('.cm-lintRange-error').count(), 0);
  assert.equal(await paneText(page, 'disassembly'), nativeDis);
});

await check('the screenshot shows the editor, the errors and the disassembly', async () => {
  const png = decodePng(readFileSync(join(out, 'playground-error.png')));
  assert.ok(screenshotBoxes, 'no screenshot was taken');
  for (const [name, box] of Object.entries(screenshotBoxes)) {
    assert.ok(box && box.width > 100 && box.height > 20, `${name} is not in view`);
    const counts = new Map();
    const pixels = [];
    for (let y = Math.floor(box.y); y < box.y + box.height; y++)
      for (let x = Math.floor(box.x); x < box.x + box.width; x++) {
        const [r, g, b] = png.pixel(x, y);
        pixels.push([r, g, b]);
        const key = (r << 16) | (g << 8) | b;
        counts.set(key, (counts.get(key) || 0) + 1);
      }
    // text is drawn on the pane's background: many shades, and many pixels
    // of letters far from the most common colour
    const background = [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0];
    const [br, bg, bb] = [background >> 16, (background >> 8) & 255, background & 255];
    const ink = pixels.filter(([r, g, b]) => Math.abs(r - br) + Math.abs(g - bg) + Math.abs(b - bb) > 150).length;
    assert.ok(counts.size >= 8, `${name}: ${counts.size} colours`);
    assert.ok(ink >= 500, `${name}: ${ink} pixels of text`);
  }
});

await check('a shared link opens the same program', async () => {
  await cursorToLineEnd(page, 137);
  const n = await compiles(page);
  await page.keyboard.type('\n{ shared }');
  await compiled(page, n);
  await page.click('#share');
  const link = await page.inputValue('#share-link');
  assert.match(link, /#code=[A-Za-z0-9_-]+$/);
  const other = await openPage(context, link);
  assert.equal(await editorText(other), demoText.replace(/END\.\n$/, 'END.\n{ shared }\n'));
  assert.equal(await paneText(other, 'disassembly'), await paneText(page, 'disassembly'));
  await other.close();
});

await check('include files are tabs; their errors are listed at their own lines', async () => {
  // a link made here, the way the page makes them: deflate, URL-safe base64
  const files = [['P.src', 'PROGRAM P;\nVAR X: INTEGER;\n{$I MORE.INC}\nBEGIN\n  X := 1\nEND.\n'],
    ['MORE.INC', 'PROCEDURE Q;\nBEGIN\n  X := \nEND;\n']];
  const code = deflateRawSync(Buffer.from(JSON.stringify({ v: 1, files }))).toString('base64url');
  const p = await openPage(context, base + '#code=' + code);
  assert.deepEqual(await p.evaluate(() => [...document.querySelectorAll('.tab')].map((t) => t.firstChild.textContent)),
    ['P.src', 'MORE.INC', '+']);
  // "X := " with END on the next line: error 29, reported while END's
  // line, the include file's fourth, is the one being read
  const r = await p.evaluate(() => window.playground.last.result);
  assert.deepEqual(r.problems.map((q) => [q.number, q.file, q.line]), [[29, 'MORE.INC', 4]]);
  assert.equal(r.status, 2);
  // marked on END's line, where the report stands (a column beyond the
  // line's end is marked as a point at its end)
  await p.click('.tab >> nth=1');
  const mark = '.cm-lintRange-error, .cm-lintPoint-error';
  await p.waitForSelector(mark, { state: 'attached' });
  assert.equal(await p.evaluate((m) => document.querySelector(m).closest('.cm-line').textContent, mark), 'END;');
  assert.equal(await editorText(p), files[1][1]);
  // mended in its tab; then a new tab, which the program includes for the
  // value it assigns
  let n = await compiles(p);
  await cursorToLineEnd(p, 3);
  await p.keyboard.type('1');
  await p.waitForFunction((k) => window.playground.compiles > k && window.playground.last.result.status === 0, n);
  p.once('dialog', (d) => d.accept('FIX.INC'));
  await p.click('.tab.add');
  assert.deepEqual(await p.evaluate(() => [...document.querySelectorAll('.tab')].map((t) => t.firstChild.textContent)),
    ['P.src', 'MORE.INC', 'FIX.INC', '+']);
  // with its line end: a number at the very end of an include file would
  // run on into the line after the directive
  await cursorToLineEnd(p, 1);
  await p.keyboard.type('2\n');
  await p.click('.tab >> nth=0');
  await cursorToLineEnd(p, 5);
  await p.keyboard.press('Backspace');
  await p.keyboard.type('{$I FIX.INC}');
  await p.waitForFunction(() => window.playground.last.result.files.includes('FIX.INC') &&
    window.playground.last.result.status === 0 && window.playground.view.state.doc.line(5).text.endsWith('}'), null, { timeout: 5000 });
  const last = await p.evaluate(() => window.playground.last.result);
  assert.deepEqual([last.status, last.files], [0, ['P.src', 'MORE.INC', 'FIX.INC']]);
  // the share link holds every tab
  const texts = (q) => q.evaluate(() => window.playground.files.map((f, i) => [f.name,
    (i === window.playground.active ? window.playground.view.state : f.state).doc.toString()]));
  await p.click('#share');
  const other = await openPage(context, await p.inputValue('#share-link'));
  assert.deepEqual(await texts(other), await texts(p));
  assert.equal((await texts(p))[2][1], '2\n');
  await other.close();
  await p.close();
});

await check('lines of an include file and the pieces of a long line mark their own bytes', async () => {
  // X at offset 8 of level 1, from the main program and from Q alike:
  // address 79 8 0, the constant as 116 N, the store 76. Line 6 is longer
  // than a read takes (239 characters): X := 3 stands in its second piece,
  // which the listing continues on the same line.
  const long = '  X := 2;' + ' '.repeat(240) + 'X := 3;';
  // Line 7 holds a NUL: the reader takes the line up to it, so its listing
  // entry has no line end and line 8's entry goes on on the same line.
  const files = [['P.src', `PROGRAM P;\nVAR X: INTEGER;\n{$I SET.INC}\nBEGIN\n  X := 1;\n${long}\n  X := 6;\0 (dropped)\n  X := 7;\nEND.\n`],
    ['SET.INC', 'PROCEDURE Q;\nBEGIN\n  X := 4;\nEND;\n']];
  const code = deflateRawSync(Buffer.from(JSON.stringify({ v: 1, files }))).toString('base64url');
  const p = await openPage(context, base + '#code=' + code);
  assert.equal((await p.evaluate(() => window.playground.last.result)).status, 0);
  const marked = (q) => q.evaluate(() => ({
    bytes: [...document.querySelectorAll('#disassembly .line.marked')].flatMap((d) =>
      d.textContent.slice(6, 29).trim().split(/\s+/).filter((x) => x).map((x) => parseInt(x, 16))),
    listed: [...document.querySelectorAll('#listing .line.marked')].map((d) => d.textContent.slice(8)),
  }));
  await cursorToLineEnd(p, 6);
  await p.waitForFunction(() => document.querySelectorAll('#disassembly .line.marked').length >= 2);
  const line6 = await marked(p);
  assert.deepEqual(line6.bytes, [79, 8, 0, 116, 2, 76, 79, 8, 0, 116, 3, 76]);
  // both entries stand on one listing line: the second's address and text
  // follow the first piece's text
  const listed = line6.listed;
  assert.equal(listed.length, 1);
  assert.ok(listed[0].startsWith(long.slice(0, 239)) && listed[0].endsWith(long.slice(239)), listed[0]);
  await cursorToLineEnd(p, 8);
  await p.waitForFunction(() => document.querySelector('#listing .line.marked')?.textContent.endsWith('X := 7;'));
  const line8 = await marked(p);
  // the scanner looks one character past the ";" of line 7, which has no
  // line end left, so line 8 is read before line 7's store (76) is emitted
  assert.deepEqual(line8.bytes, [76, 79, 8, 0, 116, 7, 76]);
  assert.equal(line8.listed.length, 1);
  assert.match(line8.listed[0], /^  X := 6; +\d+    X := 7;$/);
  await p.click('.tab >> nth=1');
  await cursorToLineEnd(p, 3);
  await p.waitForFunction(() => document.querySelector('#listing .line.marked')?.textContent.endsWith('X := 4;'));
  // Q's enter (level 2: 111 + 2, params 8, vars 0) is emitted once BEGIN
  // is taken and the symbol after it read, so it is line 3's too
  assert.deepEqual(await marked(p), { bytes: [113, 8, 0, 0, 0, 79, 8, 0, 116, 4, 76], listed: ['  X := 4;'] });
  await p.close();
});

await check('a long program\'s panes draw the lines in view, with the marks of a line far down', async () => {
  // 6000 assignments of 6 bytes each: 6000 listing lines and about as many
  // of disassembly, more than the panes draw at once
  const text = 'PROGRAM L;\nVAR X: INTEGER;\nBEGIN\n' + '  X := 5;\n'.repeat(6000) + 'END.\n';
  const code = deflateRawSync(Buffer.from(JSON.stringify({ v: 1, files: [['L.src', text]] }))).toString('base64url');
  const p = await openPage(context, base + '#code=' + code);
  assert.equal((await p.evaluate(() => window.playground.last.result)).status, 0);
  await cursorToLineEnd(p, 3000);
  await p.waitForFunction(() => document.querySelector('#disassembly .line.marked') && document.querySelector('#listing .line.marked'));
  const seen = await p.evaluate(() => ({
    drawn: document.querySelectorAll('#disassembly .line').length + document.querySelectorAll('#listing .line').length,
    bytes: [...document.querySelectorAll('#disassembly .line.marked')].flatMap((d) =>
      d.textContent.slice(6, 29).trim().split(/\s+/).map((x) => parseInt(x, 16))),
    listed: [...document.querySelectorAll('#listing .line.marked')].map((d) => [d.dataset.i, d.textContent.slice(8)]),
  }));
  assert.ok(seen.drawn < 1000, `${seen.drawn} lines drawn`);
  assert.deepEqual(seen.bytes, [79, 8, 0, 116, 5, 76]);
  assert.deepEqual(seen.listed, [['2999', '  X := 5;']]);
  await p.close();
});

await check('a fatal stop shows its message as batch mode writes it', async () => {
  // the main program at level 1, A at 2 ... H at 8: one level more than the
  // display holds, so the Levels table is full
  const names = ['A', 'B', 'C', 'D', 'E', 'G', 'H'];
  const text = 'PROGRAM F;\n' + names.map((x) => `PROCEDURE ${x};\n`).join('') + 'BEGIN END;\nBEGIN END.\n';
  const dir = mkdtempSync(join(tmpdir(), 'pgmc-playground-'));
  writeFileSync(join(dir, 'F.src'), text);
  const native = spawnSync(option('--pgmc'), ['--batch', 'F'], { cwd: dir, encoding: 'utf8' });
  rmSync(dir, { recursive: true, force: true });
  assert.equal(native.status, 1);
  const code = deflateRawSync(Buffer.from(JSON.stringify({ v: 1, files: [['F.src', text]] }))).toString('base64url');
  const p = await openPage(context, base + '#code=' + code);
  const r = await p.evaluate(() => window.playground.last.result);
  assert.equal(r.status, 1);
  assert.equal(r.stderr, native.stderr);
  const lastLine = native.stderr.trimEnd().split('\n').pop();
  assert.match(lastLine, /Levels table is too small/);
  assert.equal(r.hasObject, false);
  assert.equal(await p.textContent('#fatal'), 'pgmc stopped (exit status 1): ' + lastLine);
  assert.ok(await p.isVisible('#fatal'));
  const last = r.problems[r.problems.length - 1];
  assert.equal(last.kind, 'fatal');
  assert.match(last.message, /^Levels table is too small/);
  await p.close();
});

await check('the page works offline once loaded', async () => {
  const offline = await browser.newContext();
  const first = await openPage(offline, base);
  await first.evaluate(() => navigator.serviceWorker.ready);
  await first.close();
  await offline.setOffline(true);
  const again = await openPage(offline, base);
  assert.equal(await editorText(again), demoText);
  assert.equal(await paneText(again, 'disassembly'), nativeDis);
  await offline.close();
});

await check('Format and Shift+Alt+F lay the file out with pgmfmt, as one change that undo takes back', async () => {
  const p = await openPage(context, base);
  // the shipped example is formatted already: nothing changes
  await p.click('#format');
  assert.equal(await editorText(p), demoText);
  const messy = 'program p;var x:integer;\nbegin x:=1 end.\n';
  const formatted = 'PROGRAM p;\nVAR\n  x: integer;\nBEGIN\n  x := 1\nEND.\n';
  const setText = (text) => p.evaluate((t) => {
    const v = window.playground.view;
    v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: t } });
  }, text);
  await setText(messy);
  await p.click('#format');
  await p.waitForFunction((t) => window.playground.view.state.doc.toString() === t, formatted, { timeout: 5000 });
  await p.click('.cm-content');
  await p.keyboard.press('Control+z');
  assert.equal(await editorText(p), messy);
  await p.keyboard.press('Shift+Alt+F');
  await p.waitForFunction((t) => window.playground.view.state.doc.toString() === t, formatted, { timeout: 5000 });
  // a string run past its line: the text stays, and the status says why
  const open = "program p;\nbegin write('a\n') end.\n";
  await setText(open);
  await p.click('#format');
  await p.waitForFunction(() => /left as it is/.test(document.querySelector('#status').textContent), null,
    { timeout: 5000 });
  assert.match(await p.textContent('#status'), /DEMO\.src:2:13: a string runs past its line; left as it is/);
  assert.equal(await editorText(p), open);
  await p.close();
});

await browser.close();
server.close();
if (failures.length) {
  console.log(`${failures.length} failed: ${failures.join('; ')}`);
  process.exit(1);
}
console.log('all passed');
