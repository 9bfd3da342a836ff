// A share link holds the program's files in its fragment: their names and
// texts as JSON, compressed with deflate and written in URL-safe base64,
// after "#code=". A program deflate leaves long (a text repeated over
// megabytes: deflate's back references reach 32 KB and give at most about
// 1000 to 1) is deflated twice, after "#code2=", when that is shorter.
const version = 1;
// Browsers open URLs up to 2 MB; a longer link would be copied but never open.
export const longestLink = 2 * 1024 * 1024;
// A link never unpacks to more than this many bytes (a small link of a
// twice deflated text could otherwise fill the memory).
const largestProgram = 128 * 1024 * 1024;

// The reason a link cannot be opened, said to the user as it stands.
export class LinkError extends Error {}

async function compress(bytes) {
  const out = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(out).arrayBuffer());
}

async function decompress(bytes) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > largestProgram) {
        reader.cancel();
        throw new LinkError(`it unpacks to more than ${largestProgram / 1024 / 1024} MB`);
      }
      parts.push(value);
    }
  } catch (e) {
    if (e instanceof LinkError) throw e;
    throw new LinkError('its compressed text is cut off or damaged (was the whole link copied?)');
  }
  const all = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    all.set(p, at);
    at += p.length;
  }
  return all;
}

function toBase64Url(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const bad = /[^A-Za-z0-9_-]/.exec(text);
  if (bad) throw new LinkError(`it holds "${bad[0]}" at character ${bad.index + 1}, which a link of this page never does`);
  if (text.length % 4 === 1) throw new LinkError('it is cut off (its last character is a part of a byte)');
  const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
  return bytes;
}

// The fragment of a link to these files: "code=..." or "code2=...".
export async function encodeShared(files) {
  const json = JSON.stringify({ v: version, files: files.map((f) => [f.name, f.text]) });
  const once = await compress(new TextEncoder().encode(json));
  const twice = once.length > 4096 ? await compress(once) : null;
  return twice && twice.length < once.length * 0.9 ? 'code2=' + toBase64Url(twice) : 'code=' + toBase64Url(once);
}

// The names a page's tabs may have: the program NAME.src first, every name
// given once (as the compiler opens files by name, case-sensitive), none
// empty or with a blank or a brace in it (a directive could not name it).
export function badNames(names) {
  if (!names[0].toLowerCase().endsWith('.src') || names[0].length < 5)
    return `the program's tab is named "${names[0]}", not NAME.src`;
  const seen = new Set();
  for (const name of names) {
    if (name.trim() === '') return 'a tab has an empty name';
    if (/[\s{}]/.test(name)) return `the tab name "${name}" cannot be named by a directive`;
    if (seen.has(name)) return `two tabs are named "${name}"`;
    seen.add(name);
  }
  return null;
}

// The files of a link's fragment ("code=..."), the program first; throws a
// LinkError saying what is wrong when it holds none.
export async function decodeShared(fragment) {
  const m = /^(code2?)=(.*)$/s.exec(fragment);
  if (!m) throw new LinkError('it has no "code=" part');
  if (m[2] === '') throw new LinkError('its "code=" part is empty');
  let bytes = await decompress(fromBase64Url(m[2]));
  if (m[1] === 'code2') bytes = await decompress(bytes);
  let data;
  try {
    data = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    throw new LinkError('it unpacks to no list of files (a damaged link?)');
  }
  if (!data || data.v !== version) throw new LinkError('it is of a form this page does not know (another version?)');
  if (!Array.isArray(data.files) || data.files.length === 0) throw new LinkError('it holds no files');
  const files = data.files.map((f) => {
    if (!Array.isArray(f) || typeof f[0] !== 'string' || typeof f[1] !== 'string') throw new LinkError('a file in it has no name or no text');
    return { name: f[0], text: f[1] };
  });
  const bad = badNames(files.map((f) => f.name));
  if (bad) throw new LinkError(bad);
  return files;
}
