// A share link holds the program's files in its fragment: their names and
// texts as JSON, compressed with deflate and written in URL-safe base64.
const version = 1;

async function pipe(bytes, stream) {
  const out = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(out).arrayBuffer());
}

function toBase64Url(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
  return bytes;
}

export async function encodeShared(files) {
  const json = JSON.stringify({ v: version, files: files.map((f) => [f.name, f.text]) });
  return toBase64Url(await pipe(new TextEncoder().encode(json), new CompressionStream('deflate-raw')));
}

// The files of a link, the program first; throws when the text is no link
// of this page.
export async function decodeShared(text) {
  const json = new TextDecoder().decode(await pipe(fromBase64Url(text), new DecompressionStream('deflate-raw')));
  const data = JSON.parse(json);
  if (data.v !== version || !Array.isArray(data.files) || data.files.length === 0) throw new Error('unknown form');
  return data.files.map(([name, text]) => {
    if (typeof name !== 'string' || typeof text !== 'string') throw new Error('unknown form');
    return { name, text };
  });
}
