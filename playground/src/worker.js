// The compiler's worker: pgmc and pgmdis in WebAssembly, one run for each
// message, so that typing never waits for a compilation. What a run gives
// goes to the page in forms it can show without working through them
// again: texts with the offsets of their lines, the reports and the
// listing's entries as typed arrays (moved, not copied), so that even
// hundreds of thousands of them cost the page's thread next to nothing.
/* global importScripts, createPgmc */
importScripts('pgmc.js');

const encoder = new TextEncoder();
let modulePromise = null;

function compiler() {
  if (!modulePromise) modulePromise = createPgmc({ locateFile: (name) => name });
  return modulePromise;
}

function withString(M, text, use) {
  const n = M.lengthBytesUTF8(text) + 1;
  const p = M._malloc(n);
  M.stringToUTF8(text, p, n);
  try {
    return use(p);
  } finally {
    M._free(p);
  }
}

function setFiles(M, files) {
  M._pgClearFiles();
  for (const f of files) {
    const bytes = encoder.encode(f.text);
    const p = M._malloc(bytes.length + 1);
    M.HEAPU8.set(bytes, p);
    withString(M, f.name, (name) => M._pgSetFile(name, p, bytes.length));
    M._free(p);
  }
}

function output(M, name) {
  return withString(M, name, (p) => {
    const size = M._pgOutputSize(p);
    if (size < 0) return null;
    const data = M._pgOutputData(p);
    return M.HEAPU8.slice(data, data + size);
  });
}

// A text and where each of its lines starts: starts[i] for line i, and one
// more for the end (past a last line end), so that line i is
// text.slice(starts[i], starts[i + 1] - 1) for every line that ends.
function lineStarts(text) {
  const starts = [0];
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) starts.push(at + 1);
  if (starts[starts.length - 1] !== text.length) starts.push(text.length + 1);
  return Uint32Array.from(starts);
}

// The same for UTF-8 bytes: the offsets of the bytes that begin lines.
function byteLineStarts(bytes) {
  const starts = [0];
  for (let at = bytes.indexOf(10); at >= 0; at = bytes.indexOf(10, at + 1)) starts.push(at + 1);
  if (starts[starts.length - 1] !== bytes.length) starts.push(bytes.length + 1);
  return Uint32Array.from(starts);
}

// The disassembly's lines with the address each begins with (-1 for the
// lines of no instruction).
function disassemblyOf(text) {
  const starts = lineStarts(text);
  const count = starts.length - 1;
  const at = new Int32Array(count);
  for (let i = 0; i < count; i++) {
    const m = /^([0-9a-f]{4}) {2}/.exec(text.slice(starts[i], starts[i] + 6));
    at[i] = m ? parseInt(m[1], 16) : -1;
  }
  return { text, starts, at };
}

// The reports, six numbers each (number, kind, message, file, line,
// column); "Buffer full" at the buffer's last byte and the stop at the byte
// after it are one report: the stop.
function problemsOf(result) {
  const flat = result.problems;
  const full = result.messages.indexOf('Buffer full');
  const stopped = full >= 0 && flat.some((x, i) => i % 6 === 2 && x === full && flat[i - 1] === 2);
  if (!stopped) return Int32Array.from(flat);
  const kept = [];
  for (let i = 0; i < flat.length; i += 6)
    if (!(flat[i + 1] === 1 && flat[i + 2] === full)) kept.push(i);
  const problems = new Int32Array(kept.length * 6);
  kept.forEach((from, k) => problems.set(flat.slice(from, from + 6), k * 6));
  return problems;
}

// The reports of each file by their places (line, then column): `order`
// holds the reports' indices, those of file f from fileStarts[f] up to
// fileStarts[f + 1]. Within a file the reports come mostly in order, as the
// compiler reads it once; the few that do not are sorted.
function placesOf(problems, fileCount) {
  const n = problems.length / 6;
  const fileStarts = new Int32Array(fileCount + 1);
  for (let i = 0; i < n; i++) fileStarts[problems[i * 6 + 3] + 1] += 1;
  for (let f = 0; f < fileCount; f++) fileStarts[f + 1] += fileStarts[f];
  const next = fileStarts.slice(0, fileCount);
  const order = new Int32Array(n);
  for (let i = 0; i < n; i++) order[next[problems[i * 6 + 3]]++] = i;
  const before = (a, b) => problems[a * 6 + 4] - problems[b * 6 + 4] || problems[a * 6 + 5] - problems[b * 6 + 5] || a - b;
  for (let f = 0; f < fileCount; f++) {
    const part = order.subarray(fileStarts[f], fileStarts[f + 1]);
    for (let k = 1; k < part.length; k++)
      if (before(part[k - 1], part[k]) > 0) {
        part.sort(before);
        break;
      }
  }
  return { order, fileStarts };
}

self.onmessage = async (event) => {
  const request = event.data;
  try {
    const M = await compiler();
    setFiles(M, request.files);
    if (request.type === 'format') {
      const formatted = JSON.parse(withString(M, request.main, (p) => M.UTF8ToString(M._pgFormat(p))));
      self.postMessage({ id: request.id, formatted });
      return;
    }
    if (request.type === 'time') {
      const ms = withString(M, request.main, (p) => M._pgTimeCompile(p, request.times));
      self.postMessage({ id: request.id, milliseconds: ms / request.times });
      return;
    }
    const result = JSON.parse(withString(M, request.main, (p) => M.UTF8ToString(M._pgCompile(p))));
    const object = result.hasObject ? output(M, result.objectName) : null;
    const listing = result.hasListing ? output(M, result.listName) : null;
    const problems = problemsOf(result);
    result.problems = undefined;
    const places = placesOf(problems, result.problemFiles.length);
    const lines = Int32Array.from(result.lines.flat());
    result.lines = undefined;
    // the console and the listing as UTF-8 (moved, where a text would be
    // copied), with the offsets of their lines' bytes
    const consoleBytes = encoder.encode(result.console);
    result.console = undefined;
    const listingBytes = listing || new Uint8Array(0);
    const panes = {
      console: { bytes: consoleBytes, starts: byteLineStarts(consoleBytes) },
      listing: { bytes: listingBytes, starts: byteLineStarts(listingBytes) },
      disassembly: result.disassembly === undefined ? null : disassemblyOf(result.disassembly),
    };
    const transfer = [object, listingBytes, consoleBytes, problems, places.order, places.fileStarts, lines,
      panes.console.starts, panes.listing.starts]
      .concat(panes.disassembly ? [panes.disassembly.starts, panes.disassembly.at] : [])
      .filter((x) => x).map((x) => x.buffer);
    self.postMessage({ id: request.id, result, object, listing, problems, places, lines, panes }, transfer);
  } catch (e) {
    self.postMessage({ id: request.id, failure: String(e && e.message ? e.message : e) });
  }
};
