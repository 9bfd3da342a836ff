// The playground page: the editor with its tabs, the compiler's worker, the
// errors, the console, the disassembly and the listing, the links between
// source lines and the bytes they compiled to, downloads, share links and
// the user's work kept in the browser.
import { EditorState, StateEffect, StateField, RangeSetBuilder } from '@codemirror/state';
import { EditorView, Decoration, keymap, lineNumbers, highlightActiveLine, drawSelection } from '@codemirror/view';
import { defaultKeymap, history as undoHistory, historyKeymap, isolateHistory } from '@codemirror/commands';
import { setDiagnostics, lintGutter } from '@codemirror/lint';
import { bracketMatching, indentOnInput } from '@codemirror/language';
import { search, searchKeymap } from '@codemirror/search';
import { pgmcLanguage, pgmcHighlight } from './language.js';
import { badNames, decodeShared, encodeShared, LinkError, longestLink } from './share.js';
import { LinePane, bytesSource, cutLine, lineElement, noLines, shownText, textSource } from './panes.js';
import { markEnd, offsetOfByteColumn } from './places.js';
import demo from '../../examples/DEMO.src';
import traps from './examples/TRAPS.src';
import graphics from './examples/GRAPHICS.src';
import sound from './examples/SOUND.src';

const $ = (id) => document.getElementById(id);

// The examples menu: DEMO and short programs, each compiling cleanly.
export const examples = [
  { title: 'DEMO: the demonstration program', files: [{ name: 'DEMO.src', text: demo }] },
  { title: "TRAPS: the dialect's surprises", files: [{ name: 'TRAPS.src', text: traps }] },
  { title: 'GRAPHICS: lines, boxes, circles', files: [{ name: 'GRAPHICS.src', text: graphics }] },
  { title: 'SOUND: a scale of notes', files: [{ name: 'SOUND.src', text: sound }] },
];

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
  origin: 'example',  // 'own', 'shared' or 'example': where the tabs came from
  stash: [],          // the user's programs set aside for others, the latest last
  edited: false,      // changed since they came: then they are the user's own
  examples,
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
      bracketMatching(),
      indentOnInput(),
      search({ top: true }),
      keymap.of([{ key: 'Shift-Alt-f', run: () => { formatActive(); return true; } }, ...searchKeymap,
        ...defaultKeymap, ...historyKeymap]),
      pgmcLanguage,
      pgmcHighlight,
      lintGutter(),
      markedLines,
      EditorView.updateListener.of(onEditorUpdate),
    ],
  });
}

// The text of each document, made once: a document of a million lines
// takes tens of milliseconds to join, so a change makes the new text from
// the old one and the change (strings cut and joined share their parts).
const docTexts = new WeakMap();
function textOf(doc) {
  let text = docTexts.get(doc);
  if (text === undefined) {
    text = doc.toString();
    docTexts.set(doc, text);
  }
  return text;
}

function followText(update) {
  const before = docTexts.get(update.startState.doc);
  if (before === undefined) return;
  let after = '';
  let at = 0;
  update.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
    after += before.slice(at, fromA) + inserted.toString();
    at = toA;
  });
  docTexts.set(update.state.doc, after + before.slice(at));
}

function fileTexts() {
  const activeState = page.view ? page.view.state : null;
  return page.files.map((f, i) => ({
    name: f.name,
    text: textOf((i === page.active && activeState ? activeState : f.state).doc),
  }));
}

function showTab(i, focus = false) {
  if (page.view) page.files[page.active].state = page.view.state;
  page.active = i;
  page.view.setState(page.files[i].state);
  renderTabs();
  page.diagnosed = null;
  showDiagnostics();
  markFromSelection(false);
  if (focus) $('tabs').children[i].focus();
}

function renameTab(i) {
  const f = page.files[i];
  const name = (window.prompt(i === 0 ? 'New name of the program (NAME.src):' : 'New name, as {$I NAME} names it:', f.name) || '').trim();
  if (!name || name === f.name) return;
  const bad = badNames(page.files.map((g, k) => (k === i ? name : g.name)));
  if (bad) {
    notify('The tab keeps its name: ' + bad + '.');
    return;
  }
  f.name = name;
  renderTabs();
  $('tabs').children[i].focus();
  workChanged();
  scheduleCompile();
}

// Removing an include file can be taken back from the message it leaves.
function removeTab(i) {
  if (i === 0) return;
  const removed = { file: page.files[i], at: i };
  if (page.active === i) showTab(0);
  removed.file.state = removed.file.state || page.view.state;
  page.files.splice(i, 1);
  if (page.active > i) page.active -= 1;
  renderTabs();
  workChanged();
  scheduleCompile();
  notify(`The include file ${removed.file.name} is removed.`, [['Undo', () => {
    if (page.files.some((f) => f.name === removed.file.name)) return;
    page.files.splice(Math.min(removed.at, page.files.length), 0, removed.file);
    showTab(removed.at);
    workChanged();
    scheduleCompile();
  }]]);
}

function renderTabs() {
  const bar = $('tabs');
  bar.textContent = '';
  page.files.forEach((f, i) => {
    const tab = document.createElement('button');
    tab.className = 'tab' + (i === page.active ? ' active' : '');
    tab.setAttribute('role', 'tab');
    tab.setAttribute('aria-selected', String(i === page.active));
    tab.textContent = f.name;
    tab.title = (i === 0 ? 'the program' : 'an include file, read by {$I ' + f.name + '}') +
      '; double click or F2 to rename' + (i > 0 ? ', Delete to remove' : '');
    tab.onclick = () => showTab(i);
    // a double click renames: the program NAME.src, an include file as its directive names it
    tab.ondblclick = () => renameTab(i);
    tab.onkeydown = (e) => {
      if (e.key === 'F2') renameTab(i);
      else if (e.key === 'Delete' && i > 0) removeTab(i);
      else if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
        const n = page.files.length;
        showTab((i + (e.key === 'ArrowRight' ? 1 : n - 1)) % n, true);
      } else return;
      e.preventDefault();
    };
    if (i > 0) {
      const close = document.createElement('span');
      close.className = 'close';
      close.textContent = '×';
      close.title = 'remove this include file';
      close.onclick = (e) => {
        e.stopPropagation();
        removeTab(i);
      };
      tab.appendChild(close);
    }
    bar.appendChild(tab);
  });
  const add = document.createElement('button');
  add.className = 'tab add';
  add.textContent = '+';
  add.title = 'add an include file';
  add.setAttribute('aria-label', 'add an include file');
  add.onclick = () => {
    const name = (window.prompt('Name of the include file, as {$I NAME} names it:', 'INC.src') || '').trim();
    if (!name) return;
    const bad = badNames([...page.files.map((f) => f.name), name]);
    if (bad) {
      notify('No tab is added: ' + bad + '.');
      return;
    }
    page.files.push({ name, state: newState('') });
    showTab(page.files.length - 1);
    workChanged();
    scheduleCompile();
  };
  bar.appendChild(add);
}

// ---- messages that stay until dismissed

function notify(text, actions = []) {
  const box = $('notice');
  box.hidden = false;
  box.textContent = '';
  const span = document.createElement('span');
  span.textContent = text;
  box.appendChild(span);
  for (const [label, act] of actions) {
    const b = document.createElement('button');
    b.className = 'button';
    b.textContent = label;
    b.onclick = () => {
      box.hidden = true;
      act();
    };
    box.append(' ', b);
  }
  const close = document.createElement('button');
  close.className = 'dismiss';
  close.textContent = '×';
  close.title = 'dismiss';
  close.setAttribute('aria-label', 'dismiss this message');
  close.onclick = () => {
    box.hidden = true;
  };
  box.append(' ', close);
}

// ---- the user's work, kept in the browser's storage as it is typed

const storageKey = 'pgmc-playground';
// localStorage holds some megabytes; a larger program is not kept (and not
// written out on every key)
const largestKept = 2 * 1024 * 1024;
let saveTimer = 0;

function stored() {
  try {
    return JSON.parse(localStorage.getItem(storageKey)) || {};
  } catch {
    return {};
  }
}

function workOf(files, origin, edited, active = 0) {
  return { files: files.map((f) => [f.name, f.text]), origin, edited, active };
}

function isOwn(work) {
  return work && (work.origin === 'own' || work.edited);
}

function sameFiles(work, files) {
  return work && work.files.length === files.length &&
    work.files.every(([name, text], i) => name === files[i].name && text === files[i].text);
}

// Another open page of the playground saves under the same key: the user's
// own work it saved last is kept aside in what this page saves, so that
// neither page's save loses what was typed in the other.
let elsewhere = null;
window.addEventListener('storage', (e) => {
  if (e.key !== storageKey || e.storageArea !== localStorage) return;
  try {
    const work = JSON.parse(e.newValue).work;
    elsewhere = isOwn(work) && Array.isArray(work.files) ? work : null;
  } catch {
    elsewhere = null;
  }
});

// The storage holds the work shown and the programs kept aside (the latest
// last); what does not fit is kept for this visit only, the latest first.
const keptAside = 5;
function persist(work) {
  $('back-own').hidden = page.stash.length === 0;
  const other = elsewhere && !sameFiles(work, filesOf(elsewhere)) &&
    !page.stash.some((w) => sameFiles(w, filesOf(elsewhere))) ? [elsewhere] : [];
  const stash = [...page.stash, ...other];
  for (let aside = stash.length; aside >= 0; aside--) {
    try {
      localStorage.setItem(storageKey, JSON.stringify({ work, stash: stash.slice(stash.length - aside) }));
      return aside === stash.length ? 'kept in this browser' : 'kept in this browser (not the programs set aside)';
    } catch { /* too large for the storage: with fewer set aside */ }
  }
  return 'not kept: the browser refuses to store it';
}

function saveNow() {
  clearTimeout(saveTimer);
  savePending = false;
  const note = $('kept');
  const size = page.files.reduce((n, f, i) =>
    n + f.name.length + (i === page.active && page.view ? page.view.state : f.state).doc.length, 0);
  if (size > largestKept) {
    note.textContent = 'too large to keep in this browser';
    return;
  }
  note.textContent = persist(workOf(fileTexts(), page.origin, page.edited, page.active));
}

// Saved when typing pauses, in a moment the page is idle (writing out a
// large program takes some milliseconds), and at once when the page is
// left or hidden.
let savePending = false;
function workChanged() {
  page.edited = true;   // changed by the user: the user's own from now on
  savePending = true;
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    const save = () => {
      if (savePending) saveNow();
    };
    if (window.requestIdleCallback) requestIdleCallback(save, { timeout: 2000 });
    else save();
  }, 300);
}

const liveWork = () => workOf(fileTexts(), page.origin, page.edited, page.active);
const filesOf = (work) => work.files.map(([name, text]) => ({ name, text }));

// Shows other files than the user's (a shared link, an example): the
// user's own work is set aside, with a way back to it.
function openFiles(files, origin, what) {
  const current = liveWork();
  if (isOwn(current) && !sameFiles(current, files)) {
    page.stash.push(current);
    if (page.stash.length > keptAside) page.stash.shift();
  }
  setFiles(files, origin, false, 0);
  saveNow();
  if (page.stash.length) notify(`This is ${what}. Your own program is kept.`, [['Back to my program', backToOwn]]);
}

// The program set aside last comes back; the one shown, if the user's own,
// is set aside in its place.
function backToOwn() {
  const own = page.stash.pop();
  if (!own) return;
  const current = liveWork();
  if (isOwn(current) && !sameFiles(current, filesOf(own))) page.stash.push(current);
  setFiles(filesOf(own), own.origin, own.edited, own.active || 0);
  saveNow();
  if (page.stash.length) notify('Your program is back; the one shown before is kept.', [['Back to it', backToOwn]]);
}

function setFiles(files, origin, edited, active) {
  page.origin = origin;
  page.edited = edited;
  page.files = files.map((f) => ({ name: f.name, state: newState(f.text) }));
  page.active = Math.min(active, page.files.length - 1);
  if (page.view) {
    page.view.setState(page.files[page.active].state);
    renderTabs();
    page.diagnosed = null;
    scheduleCompile();
  }
}

// ---- compiling in the worker

let worker = null;
let busy = false;
let pending = false;
let sequence = 0;
let watchdog = 0;
let debounce = 0;
let slow = 0;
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
    if (m.id === sequence && !pending) showResult(m);
    if (pending) compileNow();
  };
}

function compileNow() {
  clearTimeout(debounce);   // what it was waiting for is compiled now
  pending = false;
  busy = true;
  sequence += 1;
  worker.postMessage({ type: 'compile', id: sequence, main: page.files[0].name, files: fileTexts() });
  // a compilation that takes a while is said to run, what is shown is old
  clearTimeout(slow);
  slow = setTimeout(() => {
    if (!busy) return;
    document.body.classList.add('compiling');
    $('status').textContent = 'compiling… (what is shown is of an earlier version)';
    $('status').className = 'busy';
  }, 300);
  // a compilation never takes long; one that does has hung the worker
  clearTimeout(watchdog);
  watchdog = setTimeout(() => {
    worker.terminate();
    startWorker();
    busy = false;
    showResult({ id: sequence, failure: 'the compiler did not answer within 20 seconds and was restarted' });
  }, 20000);
}

function scheduleCompile() {
  clearTimeout(debounce);
  debounce = setTimeout(() => {
    if (busy) pending = true;
    else compileNow();
  }, 60);
}

// The active tab's text replaced as one change the user can undo (for a
// button that rewrites the program, such as a formatter's).
page.setText = (text) => {
  const view = page.view;
  if (text === view.state.doc.toString()) return;
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
};
page.activeText = () => page.view.state.doc.toString();

// For the benchmark: the milliseconds of one compilation inside the worker.
page.timeCompile = (files, main, times) => new Promise((resolve) => {
  const id = 'time' + Math.random();
  waiting.set(id, (m) => resolve(m.milliseconds));
  worker.postMessage({ type: 'time', id, main, files, times });
});

// ---- the reports

const kinds = ['error', 'warning', 'fatal'];

// Report i of the last compilation.
function problemAt(i) {
  const m = page.last;
  const p = m.problems;
  const o = i * 6;
  const r = m.result;
  return {
    number: p[o], kind: kinds[p[o + 1]], message: r.messages[p[o + 2]], file: r.problemFiles[p[o + 3]],
    line: p[o + 4], column: p[o + 5], messageIndex: p[o + 2],
  };
}
const problemCount = () => (page.last && page.last.problems ? page.last.problems.length / 6 : 0);
page.problems = () => Array.from({ length: problemCount() }, (_, i) => problemAt(i));

// The index's entry of a report: { anchor, text }, or undefined.
function entryOf(p) {
  return page.entries.get(p.number > 0 ? String(p.number) : 'm' + p.messageIndex);
}

function problemText(p) {
  if (p.message === 'Buffer full')
    return `Buffer full: the code reached the ${page.last.result.codeLimit} bytes the code buffer holds`;
  return p.number ? `error ${p.number}: ${p.message}` : `${p.kind}: ${p.message}`;
}

// The report's place in the editor's terms: the line, and the column in
// characters (the compiler counts bytes of UTF-8).
function charColumn(p) {
  const f = page.files.findIndex((x) => x.name === p.file);
  if (f < 0) return p.column;
  const doc = (f === page.active ? page.view.state : page.files[f].state).doc;
  if (p.line < 1 || p.line > doc.lines) return p.column;
  return offsetOfByteColumn(doc.line(p.line).text, p.column) + 1;
}

// What the page adds to the index's explanation: here an include file is a tab.
function pageNote(p) {
  if (p.number !== 59) return '';
  const f = page.files.findIndex((x) => x.name === p.file);
  let named = '';
  if (f >= 0) {
    const doc = (f === page.active ? page.view.state : page.files[f].state).doc;
    if (p.line >= 1 && p.line <= doc.lines) {
      const m = /\{\$I\s*([^}]*)\}?/.exec(doc.line(p.line).text);
      if (m) named = m[1].replace(/\s+/g, '');
    }
  }
  const near = named && page.files.find((x) => x.name.toLowerCase() === named.toLowerCase() && x.name !== named);
  return 'In the playground an include file is a tab: add one with + named exactly as the directive names it' +
    (named ? ` ("${named}")` : '') + '; names are case-sensitive' +
    (near ? `, so the tab "${near.name}" is not "${named}": rename it (double click or F2).` : '.');
}

let problemPane = null;
let consolePane = null;
let disassemblyPane = null;
let listingPane = null;
let activeProblem = -1;

function drawProblem(i) {
  const p = problemAt(i);
  const div = document.createElement('div');
  div.className = 'line problem ' + p.kind + (i === activeProblem ? ' active' : '');
  div.id = 'problem-' + i;
  div.dataset.i = i;
  div.setAttribute('role', 'option');
  div.setAttribute('aria-selected', String(i === activeProblem));
  const where = document.createElement('span');
  where.className = 'where';
  const column = charColumn(p);
  where.textContent = `${p.file}:${p.line}:${column}`;
  if (column !== p.column) where.title = `column ${p.column} in bytes, as pgmc --batch counts it`;
  const what = document.createElement('span');
  what.className = 'what';
  const [text] = cutLine(problemText(p));
  what.textContent = text;
  div.append(where, ' ', what);
  return div;
}

// Makes report i the list's current one: its explanation shows, and with
// `go` the editor goes to its place.
function selectProblem(i, go) {
  const n = problemCount();
  if (n === 0) return;
  i = Math.max(0, Math.min(n - 1, i));
  const before = problemPane.elementOf(activeProblem);
  if (before) {
    before.classList.remove('active');
    before.setAttribute('aria-selected', 'false');
  }
  activeProblem = i;
  problemPane.reveal(i);
  const el = problemPane.elementOf(i);
  if (el) {
    el.classList.add('active');
    el.setAttribute('aria-selected', 'true');
  }
  $('problems').setAttribute('aria-activedescendant', 'problem-' + i);
  showExplanation(problemAt(i));
  if (go) {
    const p = problemAt(i);
    goTo(p.file, p.line, p.column, false);
  }
}

function showExplanation(p) {
  const box = $('explanation');
  box.textContent = '';
  const entry = entryOf(p);
  const note = pageNote(p);
  if (!entry && !note) {
    box.hidden = true;
    return;
  }
  box.hidden = false;
  if (note) {
    const here = document.createElement('p');
    here.className = 'page-note';
    here.textContent = note;
    box.appendChild(here);
  }
  if (entry) {
    const text = document.createElement('pre');
    text.className = 'explanation';
    text.textContent = entry.text;
    const link = document.createElement('a');
    link.href = 'errors.html#' + entry.anchor;
    link.target = '_blank';
    link.textContent = p.number ? `error ${p.number} in the error index` : 'this stop in the error index';
    box.append(text, link);
  }
}

// The reports of file `name` by their places, line and then column (a
// byte column orders as a character one): indices into the reports.
function reportsOf(name) {
  const m = page.last;
  if (!m || !m.places) return new Int32Array(0);
  const f = m.result.problemFiles.indexOf(name);
  return f < 0 ? new Int32Array(0) : m.places.order.subarray(m.places.fileStarts[f], m.places.fileStarts[f + 1]);
}

// The first of the sorted reports whose place (line, byte column) is after
// the given one (or, with `atOrAfter`, not before it).
function firstAfter(order, line, column, atOrAfter) {
  const p = page.last.problems;
  let lo = 0;
  let hi = order.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const o = order[mid] * 6;
    const d = p[o + 4] - line || p[o + 5] - column;
    if (d > 0 || (atOrAfter && d === 0)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// Goes to the report after (or with `back` before) the cursor in the
// active tab, on to the other tabs' reports, and round.
function nextProblem(back) {
  const n = problemCount();
  if (n === 0) return false;
  const name = page.files[page.active].name;
  const order = reportsOf(name);
  const state = page.view.state;
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  const column = new TextEncoder().encode(line.text.slice(0, head - line.from)).length + 1;
  let k = firstAfter(order, line.number, column, back);
  // reports at one place are visited one after the other
  const current = activeProblem >= 0 ? order.indexOf(activeProblem) : -1;
  const p0 = page.last.problems;
  if (current >= 0 && p0[activeProblem * 6 + 4] === line.number && p0[activeProblem * 6 + 5] === column)
    k = back ? current : current + 1;
  let pick = back ? (k > 0 ? order[k - 1] : -1) : (k < order.length ? order[k] : -1);
  if (pick < 0) {
    // on to the reports of the other tabs, in the list's order, and round
    const p = page.last.problems;
    const file = page.last.result.problemFiles.indexOf(name);
    if (back) {
      for (let i = n - 1; i >= 0 && pick < 0; i--) if (p[i * 6 + 3] !== file) pick = i;
    } else {
      for (let i = 0; i < n && pick < 0; i++) if (p[i * 6 + 3] !== file) pick = i;
    }
    if (pick < 0 && order.length) pick = back ? order[order.length - 1] : order[0];
  }
  if (pick >= 0) selectProblem(pick, true);
  return true;
}

function editorPlace(doc, line, column) {
  const l = doc.line(Math.min(Math.max(line, 1), doc.lines));
  return l.from + offsetOfByteColumn(l.text, column);
}

// The reports of the active tab as the editor's marks: those of the lines
// in view and some around them (a program with an error on every line has
// hundreds of thousands; the marks follow the scrolling).
const markedAround = 150;
function showDiagnostics() {
  if (!page.last || !page.last.result || !page.view) return;
  const view = page.view;
  const doc = view.state.doc;
  const top = doc.lineAt(view.viewport.from).number;
  const bottom = doc.lineAt(view.viewport.to).number;
  const d = page.diagnosed;
  if (d && d.result === page.last && d.doc === doc && d.top <= top && d.bottom >= bottom) return;
  const first = Math.max(1, top - markedAround);
  const last = bottom + markedAround;
  const diagnostics = [];
  const order = reportsOf(page.files[page.active].name);
  const p = page.last.problems;
  for (let k = firstAfter(order, first, 0, true); k < order.length && p[order[k] * 6 + 4] <= last; k++) {
    const q = problemAt(order[k]);
    const line = doc.line(Math.min(Math.max(q.line, 1), doc.lines));
    const at = offsetOfByteColumn(line.text, q.column);
    const entry = entryOf(q);
    const note = pageNote(q);
    diagnostics.push({
      from: line.from + at,
      to: line.from + markEnd(line.text, at),
      severity: q.kind === 'warning' ? 'warning' : 'error',
      message: (q.number ? `${q.number}: ` : '') + problemText(q).replace(/^error \d+: /, '') +
        (note ? '\n' + note : '') + (entry ? '\n' + entry.text : ''),
    });
  }
  page.diagnosed = { result: page.last, doc, top: first, bottom: last };
  view.dispatch(setDiagnostics(view.state, diagnostics));
}

function goTo(file, line, column, focus = true) {
  const i = page.files.findIndex((f) => f.name === file);
  if (i < 0) return;
  if (i !== page.active) showTab(i);
  const at = editorPlace(page.view.state.doc, line, column);
  page.view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
  if (focus) page.view.focus();
}

// ---- results

// Each entry of the listing covers the code from its address to the next
// entry's: what was emitted while that line was the one being read. The
// entries are four numbers each: file, line, address, line of the listing.
function buildMap(m) {
  const r = m.result;
  const end = m.object ? m.object.length : r.codeSize;
  const entries = m.lines;
  const n = entries.length / 4;
  const ends = new Int32Array(n);
  for (let k = 0; k < n; k++) {
    const e = k + 1 < n ? entries[(k + 1) * 4 + 2] : end;
    ends[k] = Math.max(e, entries[k * 4 + 2]);
  }
  // the address of each listing line's first entry
  const listed = m.panes.listing.starts.length - 1;
  const listAddress = new Int32Array(Math.max(listed, 0)).fill(-1);
  for (let k = n - 1; k >= 0; k--) listAddress[entries[k * 4 + 3]] = entries[k * 4 + 2];
  const map = { entries, ends, n, files: r.files, listAddress, dis: { at: new Int32Array(0), end: new Int32Array(0) } };
  if (m.panes.disassembly) {
    const at = m.panes.disassembly.at;
    const disEnd = new Int32Array(at.length).fill(-1);
    let next = end;
    for (let i = at.length - 1; i >= 0; i--) {
      if (at[i] < 0) continue;
      disEnd[i] = next;
      next = at[i];
    }
    map.dis = { at, end: disEnd };
  }
  return map;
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
  clearTimeout(slow);
  document.body.classList.remove('compiling');
  document.body.dataset.compiles = String(page.compiles);
  const fatal = $('fatal');
  if (m.failure) {
    fatal.hidden = false;
    fatal.textContent = 'The playground failed: ' + m.failure;
    $('status').textContent = 'failed';
    $('status').className = 'bad';
    return;
  }
  page.last = m;
  const r = m.result;
  page.entries = new Map(r.explanations.map(([number, message, anchor, text]) =>
    [number > 0 ? String(number) : 'm' + message, { anchor, text }]));
  page.map = buildMap(m);

  // a fatal stop: the message as batch mode writes it to standard error
  if (r.status === 1) {
    const lines = r.stderr.slice(-2000).split('\n').filter((l) => l !== '');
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

  const count = problemCount();
  activeProblem = -1;
  problemPane.set({ ...noLines, count });
  $('problems').removeAttribute('aria-activedescendant');
  $('explanation').hidden = true;
  $('problem-count').textContent = count ? `(${count})` : '(none)';
  consolePane.set(bytesSource(m.panes.console.bytes, m.panes.console.starts));

  // Without an object file the last one that compiled stays in view,
  // greyed, and its bytes are not linked to the changed source.
  const dis = $('disassembly');
  const stale = !m.panes.disassembly;
  dis.classList.toggle('stale', stale);
  $('disassembly-note').textContent = stale
    ? (page.shownDisassembly ? '(pgmdis, of the last program that compiled: this one has no object file)' : '(no object file)')
    : '(pgmdis)';
  if (!stale) {
    const d = m.panes.disassembly;
    disassemblyPane.set(textSource(d.text, d.starts), r.disassemblyErrors || '');
    page.shownDisassembly = true;
  } else {
    disassemblyPane.clearMarks();
  }
  listingPane.set(bytesSource(m.panes.listing.bytes, m.panes.listing.starts));
  setDownload('download-pgm', m.object, r.objectName, 'application/octet-stream');
  setDownload('download-lst', m.listing, r.listName, 'text/plain');
  const ok = r.status === 0;
  const errors = (n) => `${n} error${n === 1 ? '' : 's'}`;
  $('status').textContent = ok
    ? `compiled: ${m.object ? m.object.length : 0} bytes of code in ${r.milliseconds.toFixed(1)} ms`
    : r.status === 2 ? errors(count) : `stopped${count > 1 ? ' after ' + errors(count - 1) : ''}`;
  $('status').className = ok ? 'ok' : 'bad';
  // the marks in the editor and the panes in a task of their own, so that
  // no frame takes both
  page.diagnosed = null;
  const shown = page.last;
  setTimeout(() => {
    if (page.last !== shown) return;
    showDiagnostics();
    markFromSelection(false);
  }, 0);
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
  const e = map.entries;
  const listLines = [];
  let size = 0;
  for (let k = 0; k < map.n; k++) size = Math.max(size, map.ends[k]);
  const covered = new Uint8Array(size + 1);
  const ranges = [];
  for (let k = 0; k < map.n; k++) {
    if (e[k * 4] !== file || e[k * 4 + 1] < first || e[k * 4 + 1] > last) continue;
    listLines.push(e[k * 4 + 3]);
    const from = e[k * 4 + 2];
    if (map.ends[k] > from) {
      ranges.push([from, map.ends[k]]);
      covered.fill(1, from, map.ends[k]);
    }
  }
  const disLines = [];
  if (ranges.length) {
    const { at, end } = map.dis;
    for (let i = 0; i < at.length; i++) {
      if (at[i] < 0) continue;
      for (let b = at[i]; b < end[i] && b < covered.length; b++)
        if (covered[b]) {
          disLines.push(i);
          break;
        }
    }
  }
  disassemblyPane.mark(disLines, scroll);
  listingPane.mark(listLines, scroll);
  const lines = [];
  for (let n = first; n <= last && lines.length < 10000; n++) lines.push(n);
  page.markedSource = lines;
  page.markedBytes = ranges;
}

// Marks the source lines whose code holds bytes from..to (exclusive), and
// brings the first of them into the editor's view.
function markBytes(from, to, disLine) {
  const map = page.map;
  clearMarks();
  const file = activeFileIndex();
  const e = map.entries;
  const lines = new Set();
  const listLines = [];
  for (let k = 0; k < map.n; k++) {
    if (e[k * 4] !== file || map.ends[k] <= e[k * 4 + 2] || e[k * 4 + 2] >= to || map.ends[k] <= from) continue;
    lines.add(e[k * 4 + 1]);
    listLines.push(e[k * 4 + 3]);
  }
  showSourceLines([...lines]);
  if (disLine !== undefined) disassemblyPane.mark([disLine], false);
  listingPane.mark(listLines, false);
}

// Marks source lines in the editor and scrolls the first into view.
function showSourceLines(lines) {
  page.markedSource = lines;
  const effects = [setMarked.of(lines)];
  const doc = page.view.state.doc;
  if (lines.length) {
    const first = Math.min(...lines);
    if (first >= 1 && first <= doc.lines) effects.push(EditorView.scrollIntoView(doc.line(first).from, { y: 'nearest' }));
  }
  page.view.dispatch({ effects });
}

function clearMarks() {
  disassemblyPane.clearMarks();
  listingPane.clearMarks();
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
  if (update.docChanged) {
    followText(update);
    workChanged();
    scheduleCompile();
  } else if (update.selectionSet) {
    // the marks are dispatched after this update, never inside it
    queueMicrotask(() => markFromSelection(true));
  }
  if (update.viewportChanged || update.docChanged) queueMicrotask(showDiagnostics);
}

function drawListingLine(i, [shown, more]) {
  return lineElement(i, more, (div) => {
    const hex = document.createElement('span');
    hex.className = 'hex';
    const address = page.map && i < page.map.listAddress.length ? page.map.listAddress[i] : -1;
    hex.textContent = address >= 0 ? address.toString(16).padStart(4, '0') : '';
    if (address >= 0) hex.title = `address ${address}: ${hex.textContent} in the disassembly`;
    const body = document.createElement('span');
    body.className = 'text';
    body.textContent = shownText(shown);
    div.append(hex, body);
  });
}

function hookPanes() {
  problemPane = new LinePane($('problems'), { lineHeight: 18, draw: drawProblem });
  consolePane = new LinePane($('console'));
  disassemblyPane = new LinePane($('disassembly'));
  listingPane = new LinePane($('listing'), { draw: drawListingLine });
  page.panes = { problems: problemPane, console: consolePane, disassembly: disassemblyPane, listing: listingPane };

  const list = $('problems');
  list.addEventListener('click', (e) => {
    const el = e.target.closest('.problem');
    if (el) selectProblem(Number(el.dataset.i), true);
  });
  list.addEventListener('keydown', (e) => {
    const n = problemCount();
    if (!n) return;
    const rows = Math.max(1, Math.floor(list.clientHeight / problemPane.lineHeight) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: rows, PageUp: -rows, Home: -Infinity, End: Infinity };
    if (e.key in moves) {
      const from = activeProblem < 0 ? (moves[e.key] > 0 ? -1 : n) : activeProblem;
      const to = Math.max(0, Math.min(n - 1, from + moves[e.key]));
      selectProblem(to, false);
    } else if (e.key === 'Enter' || e.key === ' ') {
      selectProblem(activeProblem < 0 ? 0 : activeProblem, true);
      if (e.key === 'Enter') page.view.focus();
    } else return;
    e.preventDefault();
  });
  list.addEventListener('focus', () => {
    if (activeProblem < 0 && problemCount()) selectProblem(0, false);
  });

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
    const map = page.map;
    const file = activeFileIndex();
    const lines = new Set();
    for (let k = 0; k < map.n; k++)
      if (map.entries[k * 4 + 3] === i && map.entries[k * 4] === file) lines.add(map.entries[k * 4 + 1]);
    const found = [...lines];
    if (found.length) markSource(Math.min(...found), Math.max(...found), false);
    else clearMarks();
    showSourceLines(found);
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
  // F8 and Shift+F8: the next and the previous report, wherever the focus is
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'F8') return;
    if (nextProblem(e.shiftKey)) e.preventDefault();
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
  const fragment = await encodeShared(fileTexts());
  const link = location.href.replace(/#.*$/, '') + '#' + fragment;
  const field = $('share-link');
  if (link.length > longestLink) {
    field.hidden = true;
    field.value = '';
    notify(`No link: it would be ${(link.length / 1024 / 1024).toFixed(1)} MB long, and browsers open links of up to ` +
      `${longestLink / 1024 / 1024} MB. Download the files instead.`);
    $('status').textContent = 'the link would be too long to open';
    return;
  }
  field.hidden = false;
  field.value = link;
  field.select();
  try {
    await navigator.clipboard.writeText(link);
    $('status').textContent = 'link copied';
  } catch {
    // the link stands in the field
  }
}

// Opens the program of a link's fragment ("#code=..."); what is wrong with
// a link that holds none stays said until dismissed.
async function openLink(hash) {
  const fragment = hash.replace(/^#/, '');
  // the address goes back to the page's own, so that a reload shows the
  // user's work as it is then, not the link's again
  history.replaceState(null, '', location.href.replace(/#.*$/, ''));
  try {
    return await decodeShared(fragment);
  } catch (e) {
    const why = e instanceof LinkError ? e.message : 'it cannot be read (' + e.message + ')';
    const instead = page.view || stored().work ? 'Your own program is' : 'DEMO.src is';
    notify(`This link does not hold a program: ${why}. ${instead} shown instead.`);
    return null;
  }
}

function restoreWork() {
  const work = stored().work;
  if (work && Array.isArray(work.files) && work.files.length && !badNames(work.files.map(([n]) => n)))
    return { files: work.files.map(([name, text]) => ({ name, text })), origin: work.origin, edited: work.edited, active: work.active || 0 };
  return { files: examples[0].files, origin: 'example', edited: false, active: 0 };
}

function hookMenu() {
  const menu = $('examples');
  examples.forEach((ex, i) => {
    const o = document.createElement('option');
    o.value = String(i);
    o.textContent = ex.title;
    menu.appendChild(o);
  });
  menu.onchange = () => {
    const ex = examples[Number(menu.value)];
    menu.value = '';
    if (ex) openFiles(ex.files, 'example', `the example ${ex.files[0].name}`);
  };
}

async function start() {
  const own = restoreWork();
  const kept = stored();
  if (kept.work) $('kept').textContent = 'kept in this browser';
  page.stash = (Array.isArray(kept.stash) ? kept.stash : []).filter((w) => w && Array.isArray(w.files) && w.files.length);
  $('back-own').hidden = page.stash.length === 0;
  $('back-own').onclick = () => {
    $('notice').hidden = true;
    backToOwn();
  };
  setFiles(own.files, own.origin, own.edited, own.active);
  const linked = /^#code2?=/.test(location.hash) ? await openLink(location.hash) : null;
  page.view = new EditorView({ state: page.files[page.active].state, parent: $('editor') });
  if (linked) openFiles(linked, 'shared', 'the program of a shared link');
  page.view.setState(page.files[page.active].state);
  renderTabs();
  hookPanes();
  hookMenu();
  $('share').onclick = share;
  $('format').onclick = formatActive;
  const leaving = () => {
    if (savePending) saveNow();
  };
  window.addEventListener('pagehide', leaving);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') leaving();
  });
  window.addEventListener('hashchange', async () => {
    if (!/^#code2?=/.test(location.hash)) return;
    const files = await openLink(location.hash);
    if (files) openFiles(files, 'shared', 'the program of a shared link');
  });
  startWorker();
  compileNow();
  // once the first result is shown the page has loaded every file, so the
  // service worker finds them in the browser's cache
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    const register = () => {
      if (!page.compiles) return setTimeout(register, 100);
      navigator.serviceWorker.register('sw.js').catch(() => {});
    };
    register();
  }
}

start();
