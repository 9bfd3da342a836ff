// Bundles the page: the editor and the page's script, the compiler's worker,
// the WebAssembly module and a service worker that keeps every file for
// offline use, into one folder of static files.
//
//   node build.mjs --wasm DIR --out DIR [--docs DIR]
import * as esbuild from 'esbuild';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name) => {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) throw new Error(`build.mjs: ${name} DIR missing`);
  return args[i + 1];
};
const wasmDir = option('--wasm');
const out = option('--out');
mkdirSync(out, { recursive: true });

const common = {
  bundle: true,
  minify: true,
  target: 'es2020',
  loader: { '.src': 'text' },
  logLevel: 'warning',
  legalComments: 'none',
};
await esbuild.build({ ...common, entryPoints: [join(here, 'src/main.js')], outfile: join(out, 'app.js'), format: 'esm' });
await esbuild.build({ ...common, entryPoints: [join(here, 'src/worker.js')], outfile: join(out, 'worker.js'), format: 'iife' });
copyFileSync(join(wasmDir, 'pgmc.js'), join(out, 'pgmc.js'));
copyFileSync(join(wasmDir, 'pgmc.wasm'), join(out, 'pgmc.wasm'));
copyFileSync(join(here, 'src/index.html'), join(out, 'index.html'));
copyFileSync(join(here, 'src/style.css'), join(out, 'style.css'));
copyFileSync(join(here, 'src/favicon.svg'), join(out, 'favicon.svg'));
// the language reference and the error index, as docgen made them from the
// Markdown the manual pages come from; the page links to both
const docs = args.includes('--docs') ? option('--docs') : null;
const documents = [];
for (const d of ['language.html', 'errors.html']) {
  if (docs && existsSync(join(docs, d))) {
    copyFileSync(join(docs, d), join(out, d));
    documents.push(d);
  }
}

// The service worker's cache is named by the files' contents, so that a new
// build replaces what an older one left; it knows each file's hash, so that
// it takes a file from the browser's cache only when it is this build's.
const files = ['index.html', 'style.css', 'favicon.svg', 'app.js', 'worker.js', 'pgmc.js', 'pgmc.wasm', ...documents];
const hash = createHash('sha256');
const hashes = {};
for (const f of files) {
  const data = readFileSync(join(out, f));
  hash.update(data);
  hashes[f === 'index.html' ? './' : './' + f] = createHash('sha256').update(data).digest('hex');
}
const version = hash.digest('hex').slice(0, 16);
const sw = readFileSync(join(here, 'src/sw.js'), 'utf8')
  .replace('__VERSION__', version)
  .replace('__FILES__', JSON.stringify(hashes));
writeFileSync(join(out, 'sw.js'), sw);

let total = 0;
const sizes = [];
for (const f of [...files, 'sw.js']) {
  const data = readFileSync(join(out, f));
  const gz = gzipSync(data, { level: 9 }).length;
  total += gz;
  sizes.push(`${f} ${data.length} (${gz} gzipped)`);
}
writeFileSync(join(out, 'SIZES'), sizes.join('\n') + `\ntotal gzipped ${total}\n`);
console.log(`playground: ${out}, ${total} bytes gzipped in all`);
