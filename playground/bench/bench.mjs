// The playground's benchmark (not a test): DEMO.src and the benchmark's
// generated programs compiled inside the page's worker, in headless
// chromium, beside the native build of the same entry in process.
//
//   node bench.mjs --site DIR --chromium PATH --native PATH --gen PATH --demo DEMO.src [--times N]
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../tests/support.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) {
    if (fallback !== undefined) return fallback;
    throw new Error(`bench.mjs: ${name} missing`);
  }
  return args[i + 1];
};
const times = Number(option('--times', '20'));

const work = mkdtempSync(join(tmpdir(), 'pgmc-playground-bench-'));
execFileSync(option('--gen'), [work], { stdio: 'ignore' });
copyFileSync(option('--demo'), join(work, 'DEMO.src'));
const programs = ['DEMO.src', ...readdirSync(work).filter((f) => f !== 'DEMO.src' && f.endsWith('.src')).sort()];

const native = new Map();
const lines = execFileSync(option('--native'), [String(times), ...programs.map((p) => join(work, p))], { encoding: 'utf8' });
for (const l of lines.trim().split('\n')) {
  const [name, ms] = l.split(' ');
  native.set(name, Number(ms));
}

const server = await serve(option('--site'));
const browser = await chromium.launch({
  executablePath: option('--chromium'),
  args: ['--disable-background-networking', '--disable-component-update', '--no-first-run'],
});
const page = await browser.newPage();
await page.goto(`http://127.0.0.1:${server.address().port}/`);
await page.waitForFunction(() => window.playground && window.playground.compiles >= 1);

console.log('program        bytes    native ms   page ms   ratio');
for (const name of programs) {
  const text = readFileSync(join(work, name), 'utf8');
  const files = [{ name, text }];
  await page.evaluate(([f, n]) => window.playground.timeCompile(f, n, 1), [files, name]);
  const ms = await page.evaluate(([f, n, t]) => window.playground.timeCompile(f, n, t), [files, name, times]);
  const n = native.get(name);
  if (!(ms > 0 && n > 0)) throw new Error(`${name} did not compile cleanly`);
  console.log(`${name.padEnd(12)} ${String(text.length).padStart(8)} ${n.toFixed(3).padStart(11)} ${ms.toFixed(3).padStart(9)} ${(ms / n).toFixed(2).padStart(7)}`);
}
await browser.close();
server.close();
rmSync(work, { recursive: true, force: true });
