// The playground page: the editor with its tabs, the compiler's worker, the
// errors, the disassembly and the listing, the links between source lines
// and the bytes they compiled to, downloads and share links.
import { EditorState, StateEffect, StateField, RangeSetBuilder } from '@codemirror/state';
import { EditorView, Decoration, keymap, lineNumbers, highlightActiveLine, drawSelection } from '@codemirror/view';
import { defaultKeymap, history as undoHistory, historyKeymap, isolateHistory } from '@codemirror/commands';
import { setDiagnostics, lintGutter } from '@codemirror/lint';
import { pgmcLanguage, pgmcHighlight } from './language.js';
import { decodeShared, encodeShared } from './share.js';
import demo from '../../examples/DEMO.src';

const $ = (id) => document.getElementById(id);

// ---- source lines highlighted in the editor

const setMarked = StateEffect.define();
const markedLines = StateField.define({
  create: () => Decoration.none,
  update(marks, tr) {
    marks = marks.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(setMarked)) continue;
      const builder = new RangeSetBuilder();
      for (const n of e.value) {
        if (n < 1 || n > tr.state.doc.lines) continue;
        const from = tr.state.doc.line(n).from;
        builder.add(from, from, Decoration.line({ class: 'cm-marked' }));
      }
      marks = builder.finish();
    }
    return marks;
  },
  provide: (f) => EditorView.decorations.from(f),
});

// ---- the files: the program first, include files after it

const page = {
  files: [],          // { name, state }
  active: 0,
  view: null,
  last: null,         // the last compilation's message from the worker
  map: null,          // what the listing says about source lines and code
  compiles: 0,
};
window.playground = page;

function newState(text) {
  return EditorState.create({
    doc: text,
    extensions: [
      lineNumbers(),
      undoHistory(),
      drawSelection(),
      highlightActiveLine(),
      keymap.of([{ key: 'Shift-Alt-f', run: () => { formatActive(); return true; } }, ...defaultKeymap,
        ...historyKeymap]),
      pgmcLanguage,
      pgmcHighlight,
      lintGutter(),
      markedLines,
      EditorView.updateListener.of(onEditorUpdate),
    ],
  });
}

function fileTexts() {
  const activeState = page.view ? page.view.state : null;
  return page.files.map((f, i) => ({
    name: f.name,
    text: (i === page.active && activeState ? activeState : f.state).doc.toString(),
  }));
}

function showTab(i) {
  if (page.view) page.files[page.active].state = page.view.state;
  page.active = i;
  page.view.setState(page.files[i].state);
  renderTabs();
  showDiagnostics();
  markFromSelection(false);
}

function renderTabs() {
  const bar = $('tabs');
  bar.textContent = '';
  page.files.forEach((f, i) => {
    const tab = document.createElement('button');
    tab.className = 'tab' + (i === page.active ? ' active' : '');
    tab.textContent = f.name;
    tab.title = (i === 0 ? 'the program' : 'an include file, read by {$I ' + f.name + '}') + '; double click to rename';
    tab.onclick = () => showTab(i);
    // a double click renames: the program NAME.src, an include file as its directive names it
    tab.ondblclick = () => {
      const name = (window.prompt('New name:', f.name) || '').trim();
      if (!name || page.files.some((g) => g.name === name)) return;
      if (i === 0 && !name.toLowerCase().endsWith('.src')) return;
      f.name = name;
      renderTabs();
      scheduleCompile();
    };
    if (i > 0) {
      const close = document.createElement('span');
      close.className = 'close';
      close.textContent = '×';
      close.title = 'remove this include file';
      close.onclick = (e) => {
        e.stopPropagation();
        if (page.active === i) showTab(0);
        page.files.splice(i, 1);
        if (page.active > i) page.active -= 1;
        renderTabs();
        scheduleCompile();
      };
      tab.appendChild(close);
    }
    bar.appendChild(tab);
  });
  const add = document.createElement('button');
  add.className = 'tab add';
  add.textContent = '+';
  add.title = 'add an include file';
  add.onclick = () => {
    const name = (window.prompt('Name of the include file, as {$I NAME} names it:', 'INC.src') || '').trim();
    if (!name || page.files.some((f) => f.name === name)) return;
    page.files.push({ name, state: newState('') });
    showTab(page.files.length - 1);
    scheduleCompile();
  };
  bar.appendChild(add);
}

// ---- compiling in the worker

let worker = null;
let busy = false;
let pending = false;
let sequence = 0;
let watchdog = 0;
let debounce = 0;
const waiting = new Map();   // benchmark requests by id

function startWorker() {
  worker = new Worker('worker.js');
  worker.onmessage = (event) => {
    const m = event.data;
    if (waiting.has(m.id)) {
      waiting.get(m.id)(m);
      waiting.delete(m.id);
      return;
    }
    clearTimeout(watchdog);
    busy = false;
    if (m.id === sequence) showResult(m);
    if (pending) compileNow();
  };
}

function compileNow() {
  pending = false;
  busy = true;
  sequence += 1;
  worker.postMessage({ type: 'compile', id: sequence, main: page.files[0].name, files: fileTexts() });
  // a compilation never takes long; one that does has hung the worker
  watchdog = setTimeout(() => {
    worker.terminate();
    startWorker();
    busy = false;
    showResult({ id: sequence, failure: 'the compiler did not answer within 10 seconds and was restarted' });
  }, 10000);
}

function scheduleCompile() {
  clearTimeout(debounce);
  debounce = setTimeout(() => {
    if (busy) pending = true;
    else compileNow();
  }, 60);
}

// For the benchmark: the milliseconds of one compilation inside the worker.
page.timeCompile = (files, main, times) => new Promise((resolve) => {
  const id = 'time' + Math.random();
  waiting.set(id, (m) => resolve(m.milliseconds));
  worker.postMessage({ type: 'time', id, main, files, times });
});

// ---- results

function parseDisassembly(text) {
  const lines = text.split('\n');
  if (lines.length && lines[lines.length - 1] === '') lines.pop();
  const at = lines.map((l) => {
    const m = /^([0-9a-f]{4})  /.exec(l);
    return m ? parseInt(m[1], 16) : -1;
  });
  return { lines, at };
}

// Each entry of the listing covers the code from its address to the next
// entry's: what was emitted while that line was the one being read.
function buildMap(result, object) {
  const end = object ? object.length : result.codeSize;
  const entries = result.lines.map(([file, line, address, listLine], k) => ({ file, line, address, listLine, k }));
  entries.forEach((e, k) => {
    e.end = k + 1 < entries.length ? entries[k + 1].address : end;
    if (e.end < e.address) e.end = e.address;
  });
  const dis = parseDisassembly(result.disassembly || '');
  dis.end = dis.at.map((a, i) => {
    if (a < 0) return -1;
    for (let j = i + 1; j < dis.at.length; j++) if (dis.at[j] >= 0) return dis.at[j];
    return end;
  });
  return { entries, dis, files: result.files };
}

// A pane of lines. Up to paneLimit lines are all drawn; a longer listing
// (a program of many thousand lines) draws only the lines in view, each
// paneLineHeight pixels high, so that showing it never holds up typing.
const paneLimit = 5000;
const paneLineHeight = 16;
const panes = new Map();   // by element id: { lines, marked, virtual }

function renderLines(pre, lines) {
  pre.textContent = '';
  const pane = { lines, marked: new Set(), virtual: lines.length > paneLimit };
  panes.set(pre.id, pane);
  if (pane.virtual) {
    const spacer = document.createElement('div');
    spacer.className = 'spacer';
    spacer.style.height = lines.length * paneLineHeight + 'px';
    pane.window = document.createElement('div');
    pane.window.className = 'window';
    spacer.appendChild(pane.window);
    pre.appendChild(spacer);
    if (!pre.dataset.scrolls) {
      pre.dataset.scrolls = '1';
      pre.addEventListener('scroll', () => requestAnimationFrame(() => drawWindow(pre)));
    }
    drawWindow(pre);
    return;
  }
  const fragment = document.createDocumentFragment();
  lines.forEach((l, i) => fragment.appendChild(lineElement(l, i, false)));
  pre.appendChild(fragment);
}

function lineElement(text, i, marked) {
  const div = document.createElement('div');
  div.className = marked ? 'line marked' : 'line';
  div.dataset.i = i;
  div.textContent = text === '' ? '\u200b' : text;
  return div;
}

// The lines in view of a long pane, and some above and below.
function drawWindow(pre) {
  const pane = panes.get(pre.id);
  if (!pane || !pane.virtual) return;
  const first = Math.max(0, Math.floor(pre.scrollTop / paneLineHeight) - 40);
  const last = Math.min(pane.lines.length, first + Math.ceil(pre.clientHeight / paneLineHeight) + 80);
  pane.window.style.top = first * paneLineHeight + 'px';
  const fragment = document.createDocumentFragment();
  for (let i = first; i < last; i++) fragment.appendChild(lineElement(pane.lines[i], i, pane.marked.has(i)));
  pane.window.textContent = '';
  pane.window.appendChild(fragment);
}

function setDownload(id, data, name, type) {
  const a = $(id);
  if (a.href && a.href.startsWith('blob:')) URL.revokeObjectURL(a.href);
  if (data) {
    a.href = URL.createObjectURL(new Blob([data], { type }));
    a.download = name;
    a.textContent = 'Download ' + name;
    a.classList.remove('disabled');
  } else {
    a.removeAttribute('href');
    a.textContent = 'Download ' + name;
    a.classList.add('disabled');
  }
}

function showResult(m) {
  page.compiles += 1;
  page.last = m;
  document.body.dataset.compiles = String(page.compiles);
  const fatal = $('fatal');
  if (m.failure) {
    fatal.hidden = false;
    fatal.textContent = 'The playground failed: ' + m.failure;
    return;
  }
  const r = m.result;
  page.map = buildMap(r, m.object);

  // a fatal stop: the message as batch mode writes it to standard error
  if (r.status === 1) {
    const lines = r.stderr.split('\n').filter((l) => l !== '');
    fatal.hidden = false;
    fatal.textContent = '';
    const head = document.createElement('b');
    head.textContent = 'pgmc stopped (exit status 1): ';
    const text = document.createElement('code');
    text.textContent = lines.length ? lines[lines.length - 1] : 'no message';
    fatal.append(head, text);
  } else {
    fatal.hidden = true;
  }

  const problems = $('problems');
  problems.textContent = '';
  for (const p of r.problems) {
    const li = document.createElement('li');
    li.className = p.kind;
    const where = document.createElement('span');
    where.className = 'where';
    where.textContent = `${p.file}:${p.line}:${p.column}`;
    const what = document.createElement('span');
    what.className = 'what';
    what.textContent = p.number ? `error ${p.number}: ${p.message}` : `${p.kind}: ${p.message}`;
    li.append(where, ' ', what);
    if (p.explanation) {
      const more = document.createElement('details');
      const summary = document.createElement('summary');
      summary.textContent = 'what it means';
      const text = document.createElement('pre');
      text.className = 'explanation';
      text.textContent = p.explanation;
      more.append(summary, text);
      more.onclick = (e) => e.stopPropagation();
      li.appendChild(more);
    }
    li.onclick = () => goTo(p.file, p.line, p.column);
    problems.appendChild(li);
  }
  $('problem-count').textContent = r.problems.length ? `(${r.problems.length})` : '(none)';
  $('console').textContent = r.console;

  // Without an object file the last one that compiled stays in view,
  // greyed, and its bytes are not linked to the changed source.
  const dis = $('disassembly');
  const stale = r.disassembly === undefined;
  dis.classList.toggle('stale', stale);
  $('disassembly-note').textContent = stale
    ? (page.shownDisassembly ? '(pgmdis, of the last program that compiled: this one has no object file)' : '(no object file)')
    : '(pgmdis)';
  if (!stale) {
    renderLines(dis, page.map.dis.lines);
    if (r.disassemblyErrors) dis.appendChild(document.createTextNode(r.disassemblyErrors));
    page.shownDisassembly = true;
  } else {
    page.map.dis = { lines: [], at: [], end: [] };
    const pane = panes.get('disassembly');
    if (pane) pane.marked.clear();
  }
  const listingText = m.listing ? new TextDecoder().decode(m.listing) : '';
  renderLines($('listing'), listingText.split('\n'));
  setDownload('download-pgm', m.object, r.objectName, 'application/octet-stream');
  setDownload('download-lst', m.listing, r.listName, 'text/plain');
  const ok = r.status === 0;
  $('status').textContent = ok
    ? `compiled: ${m.object ? m.object.length : 0} bytes of code in ${r.milliseconds.toFixed(1)} ms`
    : r.status === 2 ? `${r.problems.length} error${r.problems.length === 1 ? '' : 's'}` : 'stopped';
  $('status').className = ok ? 'ok' : 'bad';
  showDiagnostics();
  markFromSelection(false);
}

function showDiagnostics() {
  if (!page.last || !page.last.result) return;
  const name = page.files[page.active].name;
  const doc = page.view.state.doc;
  const diagnostics = [];
  for (const p of page.last.result.problems) {
    if (p.file !== name) continue;
    const line = doc.line(Math.min(Math.max(p.line, 1), doc.lines));
    const from = Math.min(line.from + Math.max(p.column - 1, 0), line.to);
    const to = Math.min(from + 1, line.to);
    diagnostics.push({
      from,
      to: Math.max(to, from),
      severity: p.kind === 'warning' ? 'warning' : 'error',
      message: (p.number ? `${p.number}: ` : '') + p.message + (p.explanation ? '\n' + p.explanation : ''),
    });
  }
  page.view.dispatch(setDiagnostics(page.view.state, diagnostics));
}

function goTo(file, line, column) {
  const i = page.files.findIndex((f) => f.name === file);
  if (i < 0) return;
  if (i !== page.active) showTab(i);
  const doc = page.view.state.doc;
  const l = doc.line(Math.min(Math.max(line, 1), doc.lines));
  page.view.dispatch({ selection: { anchor: Math.min(l.from + column - 1, l.to) }, scrollIntoView: true });
  page.view.focus();
}

// ---- source lines and bytes, both ways

function activeFileIndex() {
  return page.map ? page.map.files.indexOf(page.files[page.active].name) : -1;
}

// Marks the bytes of the active file's lines first..last in the
// disassembly and their entries in the listing.
function markSource(first, last, scroll) {
  const map = page.map;
  clearMarks();
  if (!map) return;
  const file = activeFileIndex();
  const entries = map.entries.filter((e) => e.file === file && e.line >= first && e.line <= last);
  const ranges = entries.filter((e) => e.end > e.address).map((e) => [e.address, e.end]);
  const disLines = [];
  map.dis.at.forEach((a, i) => {
    if (a < 0) return;
    const b = map.dis.end[i];
    if (ranges.some(([from, to]) => a < to && b > from)) disLines.push(i);
  });
  markLines($('disassembly'), disLines, scroll);
  markLines($('listing'), entries.map((e) => e.listLine), scroll);
  const lines = [];
  for (let n = first; n <= last; n++) lines.push(n);
  page.markedSource = lines;
  page.markedBytes = ranges;
}

// Marks the source lines whose code holds bytes from..to (exclusive).
function markBytes(from, to, disLine) {
  const map = page.map;
  clearMarks();
  const file = activeFileIndex();
  const entries = map.entries.filter((e) => e.file === file && e.end > e.address && e.address < to && e.end > from);
  const lines = [...new Set(entries.map((e) => e.line))];
  page.view.dispatch({ effects: setMarked.of(lines) });
  if (disLine !== undefined) markLines($('disassembly'), [disLine], false);
  markLines($('listing'), entries.map((e) => e.listLine), false);
  page.markedSource = lines;
}

function clearMarks() {
  for (const pre of [$('disassembly'), $('listing')]) {
    const pane = panes.get(pre.id);
    if (pane) pane.marked.clear();
    for (const el of pre.querySelectorAll('.marked')) el.classList.remove('marked');
  }
}

function markLines(pre, indices, scroll) {
  const pane = panes.get(pre.id);
  if (!pane) return;
  for (const i of indices) pane.marked.add(i);
  if (pane.virtual) {
    if (scroll && indices.length) {
      const top = Math.min(...indices) * paneLineHeight;
      if (top < pre.scrollTop || top + paneLineHeight > pre.scrollTop + pre.clientHeight)
        pre.scrollTop = Math.max(0, top - 2 * paneLineHeight);
    }
    drawWindow(pre);
    return;
  }
  let first = null;
  for (const i of indices) {
    const el = pre.children[i];
    if (!el) continue;
    el.classList.add('marked');
    if (!first || el.offsetTop < first.offsetTop) first = el;
  }
  // the first marked line near the pane's top when it is out of view; only
  // the pane scrolls, never the page
  if (scroll && first) {
    const top = first.offsetTop - pre.offsetTop;
    if (top < pre.scrollTop || top + first.offsetHeight > pre.scrollTop + pre.clientHeight)
      pre.scrollTop = Math.max(0, top - 2 * first.offsetHeight);
  }
}

function selectedLines() {
  const state = page.view.state;
  const sel = state.selection.main;
  return [state.doc.lineAt(sel.from).number, state.doc.lineAt(sel.to).number];
}

function markFromSelection(scroll) {
  if (!page.view) return;
  const [first, last] = selectedLines();
  page.view.dispatch({ effects: setMarked.of([]) });
  markSource(first, last, scroll);
}

function onEditorUpdate(update) {
  if (update.docChanged) scheduleCompile();
  // the marks are dispatched after this update, never inside it
  else if (update.selectionSet) queueMicrotask(() => markFromSelection(true));
}

function hookPanes() {
  $('disassembly').addEventListener('mouseover', (e) => {
    const el = e.target.closest('.line');
    if (!el || !page.map) return;
    const i = Number(el.dataset.i);
    const a = page.map.dis.at[i];
    if (a >= 0) markBytes(a, page.map.dis.end[i], i);
  });
  $('listing').addEventListener('mouseover', (e) => {
    const el = e.target.closest('.line');
    if (!el || !page.map) return;
    const i = Number(el.dataset.i);
    // the source lines listed on this line of the listing, and their bytes
    const entries = page.map.entries.filter((x) => x.listLine === i && x.file === activeFileIndex());
    const lines = [...new Set(entries.map((x) => x.line))];
    if (lines.length) markSource(Math.min(...lines), Math.max(...lines), false);
    else clearMarks();
    page.markedSource = lines;
    page.view.dispatch({ effects: setMarked.of(lines) });
  });
  for (const pre of [$('disassembly'), $('listing')]) {
    pre.addEventListener('mouseleave', () => markFromSelection(false));
    // a click goes to the first source line of the bytes or entry
    pre.addEventListener('click', (e) => {
      if (!e.target.closest('.line') || !page.markedSource || !page.markedSource.length) return;
      goTo(page.files[page.active].name, Math.min(...page.markedSource), 1);
    });
  }
  page.view.contentDOM.addEventListener('mousemove', (e) => {
    const pos = page.view.posAtCoords({ x: e.clientX, y: e.clientY });
    if (pos === null) return;
    const n = page.view.state.doc.lineAt(pos).number;
    if (page.hoverLine === n) return;
    page.hoverLine = n;
    markSource(n, n, false);
  });
  page.view.contentDOM.addEventListener('mouseleave', () => {
    page.hoverLine = 0;
    markFromSelection(false);
  });
}

// ---- formatting: pgmfmt in the worker; the file's text replaced as one
// change that undo takes back, unless it was edited meanwhile

function formatActive() {
  if (!worker || !page.view) return;
  const id = 'format' + Math.random();
  const before = page.view.state.doc.toString();
  waiting.set(id, (m) => {
    const r = m.formatted;
    if (!r || !r.formatted) {
      $('status').textContent = r ? r.message : 'pgmfmt failed: ' + m.failure;
      $('status').className = 'bad';
      return;
    }
    if (!r.changed || page.view.state.doc.toString() !== before) return;
    page.view.dispatch({ changes: { from: 0, to: page.view.state.doc.length, insert: r.text },
      annotations: isolateHistory.of('full') });
  });
  worker.postMessage({ type: 'format', id, main: page.files[page.active].name, files: fileTexts() });
}
page.format = formatActive;

// ---- share links

async function share() {
  const link = location.href.replace(/#.*$/, '') + '#code=' + (await encodeShared(fileTexts()));
  history.replaceState(null, '', link);
  const field = $('share-link');
  field.hidden = false;
  field.value = link;
  field.select();
  try {
    await navigator.clipboard.writeText(link);
    $('status').textContent = 'link copied';
  } catch {
    // the link stands in the field and in the address bar
  }
}

async function start() {
  let files = [{ name: 'DEMO.src', text: demo }];
  const m = /^#code=(.+)$/.exec(location.hash);
  if (m) {
    try {
      files = await decodeShared(m[1]);
    } catch (e) {
      $('fatal').hidden = false;
      $('fatal').textContent = 'The link does not hold a program (' + e.message + '); DEMO.src is shown instead.';
    }
  }
  page.files = files.map((f) => ({ name: f.name, state: newState(f.text) }));
  page.view = new EditorView({ state: page.files[0].state, parent: $('editor') });
  renderTabs();
  hookPanes();
  $('share').onclick = share;
  $('format').onclick = formatActive;
  startWorker();
  compileNow();
  if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch(() => {});
}

start();
