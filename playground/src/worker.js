// The compiler's worker: pgmc and pgmdis in WebAssembly, one run for each
// message, so that typing never waits for a compilation.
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
    const transfer = [object, listing].filter((x) => x).map((x) => x.buffer);
    self.postMessage({ id: request.id, result, object, listing }, transfer);
  } catch (e) {
    self.postMessage({ id: request.id, failure: String(e && e.message ? e.message : e) });
  }
};
