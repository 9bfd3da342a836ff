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
// --only REGEX runs the checks whose names match (the first ones, which
// later ones build on, always run)
const only = args.includes('--only') ? new RegExp(option('--only')) : null;
let always = 11;
async function check(name, body) {
  if (only && always <= 0 && !only.test(name)) return;
  always -= 1;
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
const paneText = (page, id) => page.evaluate((pane) => window.playground.panes[pane].text(), id);
const problems = (page) => page.evaluate(() => window.playground.problems());
const problemCount = () => window.playground.problems().length;
// the text of the listing's lines marked, without the hexadecimal address beside them
const markedListing = () => [...document.querySelectorAll('#listing .line.marked .text')].map((d) => d.textContent);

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
  assert.deepEqual(await problems(page), []);
  assert.equal(await paneText(page, 'console'), 'Compiling DEMO.src\n (EOF)\n');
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
  const listed = await page.evaluate(markedListing);
  assert.deepEqual(listed.map((l) => l.slice(8)), ['    X := X + DX;']);
  // and back: the bytes of the addition's line mark line 102 in the editor
  const first = await page.getAttribute('#disassembly .line.marked', 'data-i');
  // with the editor at its top, far from line 102, hovering the bytes brings
  // the line they came from into view, marked
  await cursorToLineEnd(page, 1);
  await page.evaluate(() => { window.playground.view.scrollDOM.scrollTop = 0; });
  await page.waitForFunction(() => window.playground.view.viewport.to < window.playground.view.state.doc.line(102).from);
  await page.evaluate((i) => window.playground.panes.disassembly.reveal(Number(i)), first);
  await page.hover(`#disassembly .line[data-i="${first}"]`);
  assert.deepEqual(await page.evaluate(() => window.playground.markedSource), [102]);
  await page.waitForFunction(() => document.querySelector('.cm-line.cm-marked'), null, { timeout: 2000 });
  assert.ok(await page.evaluate(() => {
    const view = window.playground.view;
    const box = view.scrollDOM.getBoundingClientRect();
    const line = document.querySelector('.cm-line.cm-marked').getBoundingClientRect();
    return line.top >= box.top && line.bottom <= box.bottom;
  }), 'line 102 is not in view');
  // and so does hovering its entry in the listing
  await page.evaluate(() => { window.playground.view.scrollDOM.scrollTop = 0; });
  await page.waitForFunction(() => window.playground.view.viewport.to < window.playground.view.state.doc.line(102).from);
  const entry = await page.evaluate(() => {
    const pane = window.playground.panes.listing;
    for (let i = 0; i < pane.count; i++) if (pane.source.full(i).endsWith('    X := X + DX;')) return pane.reveal(i) || i;
    return -1;
  });
  await page.hover(`#listing .line[data-i="${entry}"]`);
  await page.waitForFunction(() => window.playground.view.viewport.from <= window.playground.view.state.doc.line(102).from &&
    window.playground.view.viewport.to >= window.playground.view.state.doc.line(102).to, null, { timeout: 2000 });
  assert.deepEqual(await page.evaluate(() => window.playground.markedSource), [102]);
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
  await page.waitForFunction(() => window.playground.problems().length > 0, null, { timeout: 1000 });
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
  // where the compiler carries its error index, the entry explains the
  // report, with a link to the entry in the index served with the page
  if (existsSync(join(option('--root'), 'driver/explain.h'))) {
    await page.click('#problems .problem >> nth=0');
    const text = await page.textContent('#explanation .explanation');
    assert.match(text, /^error 29: Error in factor/);
    assert.ok(text.length > 40, 'no explanation of error 29');
    assert.equal(await page.getAttribute('#explanation a', 'href'), 'errors.html#error-29');
    const index = await page.evaluate(async () => (await fetch('errors.html')).text());
    assert.match(index, /<h3 id="error-29">/);
    await cursorToLineEnd(page, 52);
  }
  assert.equal(await page.getAttribute('#download-pgm', 'href'), null);
  await page.screenshot({ path: join(out, 'playground-error.png') });
  screenshotBoxes = {};
  for (const id of ['editor', 'problems', 'disassembly']) screenshotBoxes[id] = await page.locator('#' + id).boundingBox();

  n = await compiles(page);
  for (let i = 0; i < 4; i++) await page.keyboard.press('Backspace');
  await page.keyboard.type(';');
  const mended = Date.now();
  await page.waitForFunction(() => window.playground.problems().length === 0, null, { timeout: 1000 });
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
  assert.deepEqual((await problems(p)).map((q) => [q.number, q.file, q.line]), [[29, 'MORE.INC', 4]]);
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
    listed: [...document.querySelectorAll('#listing .line.marked .text')].map((d) => d.textContent.slice(8)),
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
  await p.waitForFunction(() => document.querySelector('#listing .line.marked .text')?.textContent.endsWith('X := 7;'));
  const line8 = await marked(p);
  // the scanner looks one character past the ";" of line 7, which has no
  // line end left, so line 8 is read before line 7's store (76) is emitted
  assert.deepEqual(line8.bytes, [76, 79, 8, 0, 116, 7, 76]);
  assert.equal(line8.listed.length, 1);
  assert.match(line8.listed[0], /^  X := 6; +\d+    X := 7;$/);
  await p.click('.tab >> nth=1');
  await cursorToLineEnd(p, 3);
  await p.waitForFunction(() => document.querySelector('#listing .line.marked .text')?.textContent.endsWith('X := 4;'));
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
    listed: [...document.querySelectorAll('#listing .line.marked')].map((d) => [d.dataset.i, d.querySelector('.text').textContent.slice(8)]),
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
  const all = await problems(p);
  const last = all[all.length - 1];
  assert.equal(last.kind, 'fatal');
  assert.match(last.message, /^Levels table is too small/);
  await p.close();
});

await check('the page works offline once loaded, each file downloaded once, the documents too', async () => {
  const offline = await browser.newContext();
  const from = server.requests.length;
  const failed = [];
  offline.on('response', (r) => { if (r.status() >= 400) failed.push(`${r.status()} ${r.url()}`); });
  const first = await openPage(offline, base);
  await first.evaluate(() => navigator.serviceWorker.ready);
  await first.waitForFunction(async () => (await caches.keys()).length === 1 &&
    (await (await caches.open((await caches.keys())[0])).keys()).length >= 8);
  // the service worker's cache is filled from what the page loaded: no
  // file is asked for twice (the documents, which the page only links to,
  // once by the service worker); no 404, the icon included
  const asked = server.requests.slice(from);
  const counts = {};
  for (const path of asked) counts[path] = (counts[path] || 0) + 1;
  assert.deepEqual(Object.entries(counts).filter(([, n]) => n > 1), [], JSON.stringify(counts));
  for (const f of ['/', '/app.js', '/worker.js', '/pgmc.wasm', '/favicon.svg', '/errors.html', '/language.html'])
    assert.equal(counts[f], 1, `${f} asked for ${counts[f] || 0} times`);
  assert.deepEqual(failed, []);
  assert.equal(await first.getAttribute('link[rel=icon]', 'href'), 'favicon.svg');
  await first.close();
  await offline.setOffline(true);
  const again = await openPage(offline, base);
  assert.equal(await editorText(again), demoText);
  assert.equal(await paneText(again, 'disassembly'), nativeDis);
  // the error index and the language reference, linked from the page
  const docs = await again.evaluate(async () => Promise.all(['errors.html', 'language.html']
    .map(async (f) => (await fetch(f)).text())));
  assert.match(docs[0], /<h3 id="error-59">59: Include file not found<\/h3>/);
  assert.match(docs[1], /<h1 id="[^"]*">pgmc-language/);
  assert.equal(await again.getAttribute('#about a[href="language.html"]', 'href'), 'language.html');
  await offline.close();
});

// the files of a link, as the page makes them (deflate, URL-safe base64)
const linkTo = (files) => base + '#code=' + deflateRawSync(Buffer.from(JSON.stringify({ v: 1, files }))).toString('base64url');
// pgmc --batch NAME on a program: its exit status and its report lines
function nativeBatch(name, text) {
  const dir = mkdtempSync(join(tmpdir(), 'pgmc-playground-'));
  writeFileSync(join(dir, name + '.src'), text);
  const r = spawnSync(option('--pgmc'), ['--batch', name], { cwd: dir, encoding: 'utf8', maxBuffer: 1 << 30 });
  rmSync(dir, { recursive: true, force: true });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr, reports: r.stderr.split('\n').filter((l) => / error \d+: /.test(l)) };
}
const cursor = (q) => q.evaluate(() => {
  const s = window.playground.view.state;
  const head = s.selection.main.head;
  const line = s.doc.lineAt(head);
  return [window.playground.files[window.playground.active].name, line.number, head - line.from];
});

await check('a report after non-ASCII text is marked, listed and reached at its character', async () => {
  const line4 = "  S := 'ÄÖÜ é'; X := 1;";
  const text = `PROGRAM U;\nVAR S: STRING[20];\nBEGIN\n${line4}\nEND.\n`;
  // X is undeclared; batch mode counts its column in bytes: the four
  // letters of two bytes each put it at 21, the 17th character
  const byteColumn = Buffer.byteLength(line4.slice(0, line4.indexOf('X'))) + 1;
  assert.equal(byteColumn, 21);
  const native = nativeBatch('U', text);
  assert.equal(native.reports[0], `U.src:4:${byteColumn}: error 33: Undeclared identifier`);
  const p = await openPage(context, linkTo([['U.src', text]]));
  assert.deepEqual((await problems(p)).map((q) => `U.src:${q.line}:${q.column}: error ${q.number}: ${q.message}`), native.reports);
  await p.waitForSelector('.cm-lintRange-error');
  assert.equal(await p.textContent('.cm-lintRange-error >> nth=0'), 'X');
  assert.equal(await p.textContent('#problems .problem >> nth=0'), 'U.src:4:17 error 33: Undeclared identifier');
  await p.click('#problems .problem >> nth=0');
  assert.deepEqual(await cursor(p), ['U.src', 4, 16]);
  await p.close();
});

await check('the edits are kept over a reload; a shared link shows its program with a way back; DEMO from the menu', async () => {
  const c = await browser.newContext();
  const p = await openPage(c, base);
  await cursorToLineEnd(p, 137);
  await p.keyboard.type('\n{ mine }');
  const mine = demoText + '{ mine }\n';
  // reloaded at once, before typing has paused long enough for a save
  await p.reload();
  await p.waitForFunction(() => window.playground && window.playground.compiles >= 1);
  assert.equal(await editorText(p), mine);
  assert.equal(await p.textContent('#kept'), 'kept in this browser');
  // a shared link opened later shows the shared program
  const shared = [['S.src', 'PROGRAM S;\nBEGIN END.\n']];
  await p.goto(linkTo(shared));
  await p.waitForFunction(() => window.playground && window.playground.compiles >= 1);
  assert.equal(await editorText(p), shared[0][1]);
  assert.equal(new URL(p.url()).hash, '', 'the link stays in the address bar');
  assert.match(await p.textContent('#notice'), /shared link\. Your own program is kept/);
  await p.click('#notice button:text("Back to my program")');
  assert.equal(await editorText(p), mine);
  // DEMO from the examples menu, and back again
  await p.selectOption('#examples', { label: 'DEMO: the demonstration program' });
  assert.equal(await editorText(p), demoText);
  await p.click('#notice button:text("Back to my program")');
  assert.equal(await editorText(p), mine);
  assert.ok(!(await p.isVisible('#back-own')));
  // a shared program edited is the user's too: set aside, not lost, and the
  // way back stays over a reload
  await p.goto(linkTo(shared));
  await p.waitForFunction(() => window.playground && window.playground.compiles >= 1);
  await cursorToLineEnd(p, 1);
  await p.keyboard.type(' { edited }');
  await p.selectOption('#examples', { label: 'DEMO: the demonstration program' });
  await p.reload();
  await p.waitForFunction(() => window.playground && window.playground.compiles >= 1);
  assert.equal(await editorText(p), demoText);
  await p.click('#back-own');
  assert.equal(await editorText(p), shared[0][1].replace('PROGRAM S;', 'PROGRAM S; { edited }'));
  await p.click('#back-own');
  assert.equal(await editorText(p), mine);
  await c.close();
});

await check('two open pages of the playground keep each other\'s work: the next visit shows the last, the other a way back', async () => {
  const c = await browser.newContext();
  const a = await openPage(c, base);
  const b = await openPage(c, base);
  await cursorToLineEnd(a, 137);
  await a.keyboard.type('\n{ in a }');
  await a.waitForFunction(() => document.getElementById('kept').textContent !== '');
  await cursorToLineEnd(b, 137);
  await b.keyboard.type('\n{ in b }');
  await b.waitForFunction(() => document.getElementById('kept').textContent !== '');
  await b.close({ runBeforeUnload: true });
  await a.close({ runBeforeUnload: true });
  const next = await openPage(c, base);
  assert.equal(await editorText(next), demoText + '{ in b }\n');
  assert.ok(await next.isVisible('#back-own'), 'the work typed in the other page has a way back');
  await next.click('#back-own');
  assert.equal(await editorText(next), demoText + '{ in a }\n');
  await c.close();
});

await check('a share link pasted into the address bar of the open page is opened', async () => {
  const p = await openPage(context, base);
  const text = 'PROGRAM PASTED;\nBEGIN END.\n';
  const n = await compiles(p);
  await p.evaluate((hash) => { location.hash = hash; }, new URL(linkTo([['PASTED.src', text]])).hash);
  await p.waitForFunction((t) => window.playground.view.state.doc.toString() === t, text);
  await compiled(p, n);
  assert.deepEqual(await p.evaluate(() => window.playground.files.map((f) => f.name)), ['PASTED.src']);
  await p.close();
});

await check('a malformed, cut-off or wrongly named link says what is wrong until dismissed', async () => {
  const good = new URL(linkTo([['P.src', 'PROGRAM P;\n{ ' + 'a comment of some length '.repeat(20) + '}\nBEGIN END.\n']])).hash;
  const cases = [
    [good.slice(0, Math.floor(good.length / 2)), /cut off or damaged/],
    ['#code=abc$def', /holds "\$" at character 4/],
    ['#code=', /"code=" part is empty/],
    [new URL(linkTo([['', 'PROGRAM P; BEGIN END.']])).hash, /not NAME\.src/],
    [new URL(linkTo([['P.src', 'PROGRAM P; BEGIN END.'], ['', 'X']])).hash, /a tab has an empty name/],
    [new URL(linkTo([['P.src', 'PROGRAM P; BEGIN END.'], ['A.INC', ''], ['A.INC', '']])).hash, /two tabs are named "A\.INC"/],
  ];
  for (const [hash, why] of cases) {
    const p = await openPage(context, base + hash);
    await p.waitForTimeout(300);
    assert.ok(await p.isVisible('#notice'), `${hash}: no message`);
    const said = await p.textContent('#notice');
    assert.match(said, /^This link does not hold a program: /, said);
    assert.match(said, why, said);
    assert.doesNotMatch(said, /Failed to fetch|usage:/);
    assert.match(said, /\. (Your own program|DEMO\.src) is shown instead\. ×$/, said);
    // it stays over the compiles that follow
    const n = await compiles(p);
    await p.evaluate(() => window.playground.setText(window.playground.activeText() + ' '));
    await compiled(p, n);
    assert.ok(await p.isVisible('#notice'), `${hash}: the message went`);
    await p.click('#notice .dismiss');
    assert.ok(!(await p.isVisible('#notice')));
    await p.close();
  }
});

await check('a link too long to open is refused with a message; a text that repeats is deflated twice', async () => {
  const c = await browser.newContext();
  const p = await openPage(c, base);
  // 3 MB of letters chosen at random: no compression makes a link of less
  // than 2 MB of them
  let seed = 1;
  const random = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 16;
  const letters = Array.from({ length: 3 << 20 }, () => 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'[random() % 62]).join('');
  await p.evaluate((t) => {
    const view = window.playground.view;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: t } });
  }, 'PROGRAM R;\n{' + letters + '}\nBEGIN END.\n');
  await p.click('#share');
  await p.waitForFunction(() => !document.getElementById('notice').hidden);
  assert.match(await p.textContent('#notice'), /^No link: it would be \d+\.\d MB long, and browsers open links of up to 2 MB/);
  assert.ok(!(await p.isVisible('#share-link')));
  assert.equal(await p.textContent('#status'), 'the link would be too long to open');
  // 8 MB of one statement: deflate gives about 1 to 1000, twice much more
  const repeated = 'PROGRAM T;\nVAR X: INTEGER;\nBEGIN\n' + '  X := 1;\n'.repeat(800000) + 'END.\n';
  await p.evaluate((t) => {
    const view = window.playground.view;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: t } });
  }, repeated);
  await p.click('#share');
  await p.waitForFunction(() => !document.getElementById('share-link').hidden);
  const link = await p.inputValue('#share-link');
  assert.match(link, /#code2=/);
  assert.ok(link.length < 3000, `${link.length} characters`);
  const other = await openPage(context, link);
  assert.equal(await editorText(other), repeated);
  await other.close();
  await c.close();
});

await check('tabs are renamed and removed from the keyboard; a removal can be undone', async () => {
  const files = [['P.src', 'PROGRAM P;\n{$I A.INC}\nBEGIN END.\n'], ['A.INC', 'CONST C = 1;\n']];
  const p = await openPage(context, linkTo(files));
  const tabs = () => p.evaluate(() => window.playground.files.map((f) => f.name));
  await p.focus('.tab >> nth=0');
  await p.keyboard.press('ArrowRight');
  assert.equal(await p.evaluate(() => document.activeElement.firstChild.textContent), 'A.INC');
  // a name another tab has is refused
  p.once('dialog', (d) => d.accept('P.src'));
  await p.keyboard.press('F2');
  assert.deepEqual(await tabs(), ['P.src', 'A.INC']);
  assert.match(await p.textContent('#notice'), /two tabs are named "P\.src"/);
  p.once('dialog', (d) => d.accept('B.INC'));
  await p.keyboard.press('F2');
  assert.deepEqual(await tabs(), ['P.src', 'B.INC']);
  await p.keyboard.press('Delete');
  assert.deepEqual(await tabs(), ['P.src']);
  assert.match(await p.textContent('#notice'), /B\.INC is removed/);
  await p.click('#notice button:text("Undo")');
  assert.deepEqual(await tabs(), ['P.src', 'B.INC']);
  assert.equal(await editorText(p), files[1][1]);
  await p.close();
});

// The longest frame from now until `until` resolves and the page has drawn
// twice more: the long animation frames the browser reports (those of 50
// ms and more), 0 when there were none.
async function longestFrame(p, until) {
  await p.evaluate(() => {
    window.frames_ = [];
    window.frameObserver = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.frames_.push(e.duration);
    });
    window.frameObserver.observe({ type: 'long-animation-frame' });
  });
  await until();
  await p.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 100)))));
  return p.evaluate(() => {
    window.frameObserver.disconnect();
    return Math.max(0, ...window.frames_);
  });
}

const scrollPanes = (p, where) => p.evaluate((at) => {
  for (const id of ['problems', 'console', 'listing', 'disassembly']) {
    const el = document.getElementById(id);
    el.scrollTop = at * (el.scrollHeight - el.clientHeight);
  }
}, where);

await check('an error on each of 200000 lines: every report counted, no frame of 100 ms, the compile said to run', async () => {
  // among the declarations, where they give no code (as statements, the
  // code buffer would be full after 20000 of them)
  const text = 'PROGRAM E;\nVAR X: INTEGER;\n' + 'X := ;\n'.repeat(200000) + 'BEGIN END.\n';
  const native = nativeBatch('E', text);
  const c = await browser.newContext();
  const p = await openPage(c, base);
  const n = await compiles(p);
  await p.evaluate((t) => {
    const view = window.playground.view;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: t } });
  }, text);
  await p.waitForFunction((k) => window.playground.compiles > k, n, { timeout: 30000 });
  const count = native.reports.length;
  assert.ok(count >= 400000, `${count} reports`);
  assert.equal(await p.textContent('#status'), `${count} errors`);
  assert.equal(await p.textContent('#problem-count'), `(${count})`);
  assert.equal(await p.evaluate(() => window.playground.panes.console.count), native.stdout.split('\n').length - 1 + count);
  // a key typed: the status says the compile runs while it does, the old
  // results marked; the longest frame until the new ones are drawn and
  // the panes scrolled to their middles and ends
  const frame = await longestFrame(p, async () => {
    const k = await compiles(p);
    await cursorToLineEnd(p, 100000);
    await p.keyboard.type(' ');
    await p.waitForFunction(() => document.body.classList.contains('compiling'), null, { timeout: 2000 });
    assert.match(await p.textContent('#status'), /^compiling… \(what is shown is of an earlier version\)$/);
    assert.equal(await p.evaluate(() => getComputedStyle(document.querySelector('#problems-heading'), '::after').content), '" (old)"');
    await p.waitForFunction((j) => window.playground.compiles > j, k, { timeout: 30000 });
    assert.ok(!(await p.evaluate(() => document.body.classList.contains('compiling'))));
    await scrollPanes(p, 0.5);
    await p.waitForTimeout(100);
    await scrollPanes(p, 1);
    await p.waitForTimeout(100);
  });
  console.log(`     the longest frame: ${frame ? frame.toFixed(0) + ' ms' : 'under 50 ms (none reported)'}`);
  assert.ok(frame < 100, `a frame of ${frame} ms`);
  // the last report is in the list, at the last line of X := ;
  const lastShown = await p.evaluate(() => [...document.querySelectorAll('#problems .problem')].pop().textContent);
  assert.equal(lastShown.replace(/^\S+?\.src:/, ''), native.reports[count - 1].replace(/^E\.src:/, '').replace(/: error/, ' error'));
  await c.close();
});

await check('a line of 50 MB in a comment: no frame of 100 ms, the listing shows its start', async () => {
  const text = 'PROGRAM H;\nBEGIN\n{' + 'x'.repeat(50 << 20) + '}\nEND.\n';
  const c = await browser.newContext();
  const p = await openPage(c, base);
  const n = await compiles(p);
  await p.evaluate((t) => {
    const view = window.playground.view;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: t } });
  }, text);
  await p.waitForFunction((k) => window.playground.compiles > k, n, { timeout: 60000 });
  assert.equal(await p.evaluate(() => window.playground.last.result.status), 0);
  const frame = await longestFrame(p, async () => {
    const k = await compiles(p);
    await cursorToLineEnd(p, 1);
    await p.keyboard.type(' ');
    await p.waitForFunction((j) => window.playground.compiles > j, k, { timeout: 60000 });
    await scrollPanes(p, 1);
    await p.waitForTimeout(100);
  });
  console.log(`     the longest frame: ${frame ? frame.toFixed(0) + ' ms' : 'under 50 ms (none reported)'}`);
  assert.ok(frame < 100, `a frame of ${frame} ms`);
  const long = await p.evaluate(() => {
    const pane = window.playground.panes.listing;
    for (let i = 0; i < pane.count; i++)
      if (pane.source.line(i)[0].includes('{xxx')) {
        pane.reveal(i);
        return document.querySelector(`#listing .line[data-i="${i}"]`).textContent;
      }
    return null;
  });
  assert.match(long, /^0003 +3 {2}\{x{200}[x 3]* … \(\d+ bytes in all\)$/);
  await c.close();
});

await check("the editor's search panel finds a word far down a long program", async () => {
  const text = 'PROGRAM F;\nVAR X: INTEGER;\nBEGIN\n' + '  X := 1;\n'.repeat(5000) + '  { NEEDLE }\nEND.\n';
  const p = await openPage(context, linkTo([['F.src', text]]));
  await cursorToLineEnd(p, 1);
  await p.keyboard.press('Control+f');
  await p.waitForSelector('.cm-search input[name=search]');
  await p.keyboard.type('needle');
  await p.keyboard.press('Enter');
  const [, line] = await cursor(p);
  assert.equal(line, 5004);
  await p.close();
});

await check('F8 goes through the errors; the list is used from the keyboard; the status is announced', async () => {
  const files = [['K.src', 'PROGRAM K;\nVAR X: INTEGER;\nBEGIN\n  X := ;\n  X := 1;\n  X := ;\n  {$I M.INC}\nEND.\n'],
    ['M.INC', '  X := ;\n']];
  const p = await openPage(context, linkTo(files));
  const found = await problems(p);
  assert.deepEqual(found.map((q) => [q.file, q.line]), [['K.src', 4], ['K.src', 6], ['M.INC', 1]]);
  await cursorToLineEnd(p, 1);
  const visits = [];
  for (let i = 0; i < 4; i++) {
    await p.keyboard.press('F8');
    visits.push((await cursor(p)).slice(0, 2));
  }
  assert.deepEqual(visits, [['K.src', 4], ['K.src', 6], ['M.INC', 1], ['K.src', 4]]);
  await p.keyboard.press('Shift+F8');
  assert.deepEqual((await cursor(p)).slice(0, 2), ['M.INC', 1]);
  // the list: focused, moved with the arrows, followed with Enter
  await p.click('.tab >> nth=0');
  await p.focus('#problems');
  await p.keyboard.press('Home');
  await p.keyboard.press('ArrowDown');
  await p.keyboard.press('Enter');
  assert.deepEqual((await cursor(p)).slice(0, 2), ['K.src', 6]);
  assert.equal(await p.evaluate(() => document.activeElement.classList.contains('cm-content')), true);
  assert.equal(await p.getAttribute('#problems', 'role'), 'listbox');
  assert.equal(await p.getAttribute('#status', 'aria-live'), 'polite');
  await p.close();
});

// the contrast of two CSS colours, as WCAG works it out
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c.match(/[\d.]+/g).slice(0, 3).map(Number).map((v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [lum(a), lum(b)].sort((m, n) => n - m);
  return (x + 0.05) / (y + 0.05);
}

await check('the greyed old disassembly is readable, light and dark; the dark theme follows the system', async () => {
  for (const scheme of ['light', 'dark']) {
    const c = await browser.newContext({ colorScheme: scheme });
    const p = await openPage(c, base);
    const n = await compiles(p);
    await cursorToLineEnd(p, 52);
    await p.keyboard.type(' + ');
    await compiled(p, n);
    await p.waitForSelector('#disassembly.stale');
    const colours = await p.evaluate(() => {
      const style = (sel, what) => getComputedStyle(document.querySelector(sel))[what];
      return { stale: style('#disassembly .line', 'color'), pane: style('#disassembly', 'backgroundColor'),
        page: style('body', 'backgroundColor'), editor: style('.cm-editor', 'backgroundColor'), text: style('.cm-content', 'color') };
    });
    assert.ok(contrast(colours.stale, colours.pane) >= 4.5, `${scheme}: ${JSON.stringify(colours)}`);
    assert.ok(contrast(colours.text, colours.editor) >= 4.5, `${scheme}: ${JSON.stringify(colours)}`);
    const dark = contrast(colours.editor, 'rgb(0, 0, 0)') < contrast(colours.editor, 'rgb(255, 255, 255)');
    assert.equal(dark, scheme === 'dark', `${scheme}: ${JSON.stringify(colours)}`);
    await p.screenshot({ path: join(out, `playground-${scheme}.png`) });
    await c.close();
  }
});

await check('at 400 pixels the page is one column: the editor, then the outputs', async () => {
  const c = await browser.newContext({ viewport: { width: 400, height: 800 } });
  const p = await openPage(c, base);
  const box = {};
  for (const id of ['editor', 'problems', 'disassembly', 'listing']) box[id] = await p.locator('#' + id).boundingBox();
  assert.ok(box.editor.width >= 360, JSON.stringify(box));
  assert.ok(box.disassembly.width >= 360 && box.disassembly.y >= box.editor.y + box.editor.height, JSON.stringify(box));
  assert.ok(box.listing.y > box.disassembly.y, JSON.stringify(box));
  // a line of the disassembly is not cut before its mnemonic's end
  const fits = await p.evaluate(() => {
    const pane = document.getElementById('disassembly');
    const line = [...pane.querySelectorAll('.line')].find((l) => /^[0-9a-f]{4} {2}/.test(l.textContent));
    const range = document.createRange();
    range.setStart(line.firstChild, 0);
    range.setEnd(line.firstChild, Math.min(line.textContent.length, 40));
    return range.getBoundingClientRect().right <= pane.getBoundingClientRect().right;
  });
  assert.ok(fits, 'the mnemonic column is cut');
  await p.screenshot({ path: join(out, 'playground-400px.png'), fullPage: true });
  await c.close();
});

await check('brackets are matched; END goes back to its block as it is typed', async () => {
  const p = await openPage(context, linkTo([['B.src', 'PROGRAM B(INPUT);\nVAR X: INTEGER;\nBEGIN']]));
  await p.evaluate(() => window.playground.view.dispatch({ selection: { anchor: 10 } }));
  await p.waitForFunction(() => document.querySelectorAll('.cm-matchingBracket').length === 2);
  await cursorToLineEnd(p, 3);
  await p.keyboard.press('Enter');
  await p.keyboard.type('X := 1;');
  await p.keyboard.press('Enter');
  await p.keyboard.type('END.');
  assert.equal(await editorText(p), 'PROGRAM B(INPUT);\nVAR X: INTEGER;\nBEGIN\n  X := 1;\nEND.');
  await p.close();
});

await check('the page says what it is; each example compiles cleanly, natively and in the page', async () => {
  const c = await browser.newContext();
  const p = await openPage(c, base);
  assert.match(await p.textContent('#about'), /run-time interpreter, which is not\s+part of this project/);
  const examples = await p.evaluate(() => window.playground.examples);
  assert.ok(examples.length >= 4 && examples[0].files[0].name === 'DEMO.src');
  assert.equal(examples[0].files[0].text, demoText);
  for (const [i, ex] of examples.entries()) {
    const [{ name, text }] = ex.files;
    const native = nativeBatch(name.replace(/\.src$/, ''), text);
    assert.deepEqual([native.status, native.stderr], [0, ''], name);
    const n = await compiles(p);
    await p.selectOption('#examples', String(i));
    await compiled(p, n);
    assert.equal(await editorText(p), text);
    assert.deepEqual([await p.evaluate(() => window.playground.last.result.status), await problems(p)], [0, []], name);
  }
  // the graphics and the sound routines are what they show
  assert.match(examples.map((e) => e.files[0].text).join(''), /\bLNABS\b[\s\S]*\bNOTE\(/);
  await c.close();
});

await check('error 59 in the page says to name a tab as the directive does; Buffer full is listed once, with its limit', async () => {
  const p = await openPage(context, linkTo([['P.src', 'PROGRAM P;\n{$I More.inc}\nBEGIN END.\n'], ['MORE.INC', '\n']]));
  assert.deepEqual((await problems(p)).map((q) => q.number), [59]);
  await p.click('#problems .problem >> nth=0');
  assert.match(await p.textContent('#explanation .page-note'),
    /a tab: add one with \+ named exactly as the directive names it \("More\.inc"\); names are case-sensitive, so the tab "MORE\.INC" is not "More\.inc"/);
  assert.match(await p.textContent('#explanation .explanation'), /^error 59: Include file not found/);
  await p.close();
  // 10001 stores of 6 bytes each and the enter's 5: past the 60000 bytes
  // of the code buffer
  const text = 'PROGRAM F;\nVAR X: INTEGER;\nBEGIN\n' + '  X := 5;\n'.repeat(10001) + 'END.\n';
  const native = nativeBatch('F', text);
  assert.equal(native.status, 1);
  assert.match(native.stdout + native.stderr, /Buffer full/);
  const q = await openPage(context, linkTo([['F.src', text]]));
  const r = await q.evaluate(() => window.playground.last.result);
  assert.equal(r.status, 1);
  assert.equal(r.stderr, native.stderr);
  assert.equal(r.stdout, native.stdout);
  const listed = await q.evaluate(() => [...document.querySelectorAll('#problems .problem')].map((d) => d.textContent));
  const full = listed.filter((l) => /Buffer full/.test(l));
  assert.equal(full.length, 1, JSON.stringify(listed));
  assert.match(full[0], /Buffer full: the code reached the 60000 bytes the code buffer holds$/);
  await q.close();
});

await check("the listing shows the disassembly's hexadecimal address beside each line, its own text unchanged", async () => {
  const c = await browser.newContext();
  const p = await openPage(c, base);
  await cursorToLineEnd(p, 102);
  await p.waitForFunction(() => document.querySelector('#listing .line.marked'));
  const [hex, text, dis] = await p.evaluate(() => [document.querySelector('#listing .line.marked .hex').textContent,
    document.querySelector('#listing .line.marked .text').textContent,
    document.querySelector('#disassembly .line.marked').textContent]);
  assert.match(hex, /^[0-9a-f]{4}$/);
  assert.equal(dis.slice(0, 4), hex);
  assert.equal(parseInt(text.slice(0, 6), 10), parseInt(hex, 16));
  assert.equal(await paneText(p, 'listing'), nativeLst.toString('utf8'));
  await c.close();
});

await check("the README's sizes are the build's; the page and all it serves fit 1 MB gzipped", async () => {
  const sizes = Object.fromEntries(readFileSync(join(site, 'SIZES'), 'utf8').trim().split('\n')
    .map((l) => /^(\S+) (\d+) \((\d+) gzipped\)$/.exec(l)).filter((m) => m).map((m) => [m[1], [+m[2], +m[3]]]));
  const total = Number(/total gzipped (\d+)/.exec(readFileSync(join(site, 'SIZES'), 'utf8'))[1]);
  assert.ok(total < 1 << 20, `${total} bytes gzipped`);
  const readme = readFileSync(join(option('--root'), 'README.md'), 'utf8');
  const said = (what) => Number(new RegExp(what + ' (\\d+) KB').exec(readme)[1]);
  const near = (kb, bytes, name) => assert.ok(Math.abs(kb * 1024 - bytes) <= 0.05 * bytes, `${name}: README ${kb} KB, built ${(bytes / 1024).toFixed(0)} KB`);
  near(said('`pgmc.wasm`'), sizes['pgmc.wasm'][0], 'pgmc.wasm');
  near(said('`pgmc.js`'), sizes['pgmc.js'][0], 'pgmc.js');
  near(said('the page\'s script with the editor'), sizes['app.js'][0], 'app.js');
  near(Number(/(\d+) KB gzipped in all/.exec(readme)[1]), total, 'all gzipped');
  // the service worker keeps every file the site serves
  const sw = readFileSync(join(site, 'sw.js'), 'utf8');
  for (const f of Object.keys(sizes).filter((f) => f !== 'sw.js'))
    assert.ok(sw.includes(f === 'index.html' ? '"./"' : `"./${f}"`), `${f} is not kept offline`);
});

await check('Format and Shift+Alt+F lay the file out with pgmfmt, as one change that undo takes back', async () => {
  const c = await browser.newContext();
  const p = await openPage(c, base);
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
  await c.close();
});

await browser.close();
server.close();
if (failures.length) {
  console.log(`${failures.length} failed: ${failures.join('; ')}`);
  process.exit(1);
}
console.log('all passed');
