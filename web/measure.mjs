// Measures the page against its targets: the size of its files compressed,
// the time to the prompt, the loop benchmarks of bench/ in the page beside
// build/basic, and the memory of the tab with the 100,000-line program run.
// Needs the page (./build.sh --web), build/basic and Chromium, as the browser
// tests do; the page is served by web/serve.
//
//   node web/measure.mjs [--page FOLDER] [--runs N] [--against FOLDER]
//
// --against FOLDER also runs the benchmarks in the page built in FOLDER (one
// built from another commit), in the same rounds, alternating.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const argument = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const PAGE = path.resolve(argument('--page', path.join(ROOT, 'build-web/page')));
const RUNS = Number(argument('--runs', '5'));
const AGAINST = argument('--against', null);
const { chromium } = await import(path.join(ROOT, 'web/node_modules/playwright-core/index.mjs'));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// ---- Sizes ---------------------------------------------------------------

console.log('Files of a first visit (bytes):');
let totalGzip = 0;
let totalBrotli = 0;
for (const name of fs.readdirSync(PAGE).sort()) {
  if (!/\.(wasm|js|css|html|json)$/.test(name)) continue;
  const bytes = fs.readFileSync(path.join(PAGE, name));
  const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
  const brotli = zlib.brotliCompressSync(bytes).length;
  totalGzip += gzip;
  totalBrotli += brotli;
  console.log(`  ${name.padEnd(14)} ${String(bytes.length).padStart(8)}  gzip ${String(gzip).padStart(7)}  brotli ${String(brotli).padStart(7)}`);
}
console.log(`  ${'all'.padEnd(14)} ${''.padStart(8)}  gzip ${String(totalGzip).padStart(7)}  brotli ${String(totalBrotli).padStart(7)}`);

// ---- The browser ---------------------------------------------------------

// Serves `folder` with the isolation headers on a free port.
function serve(folder) {
  const port = 20000 + Math.floor(Math.random() * 20000);
  const server = spawn('python3', ['-c', `
import functools, http.server, sys
class H(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm", ".js": "text/javascript"}
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()
    def log_message(self, *a): pass
http.server.ThreadingHTTPServer(("127.0.0.1", ${port}), functools.partial(H, directory=sys.argv[1])).serve_forever()
`, folder], { stdio: 'ignore' });
  return { server, url: `http://localhost:${port}/` };
}
async function ready(url) {
  for (let i = 0; i < 100; ++i) {
    try {
      if ((await fetch(url)).ok) return;
    } catch {}
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
const { server, url } = serve(PAGE);
await ready(url);
const against = AGAINST ? serve(path.resolve(AGAINST)) : null;
if (against) await ready(against.url);

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--enable-blink-features=ForceEagerMeasureMemory'],
});

async function idle(page, timeout = 600000) {
  await page.waitForFunction(() => {
    const { session, editor } = window.basicPage;
    return session.reading && editor.active && session.atPrompt && session.pending.length === 0;
  }, null, { timeout, polling: 20 });
}

// ---- Time to the prompt --------------------------------------------------

const readyTimes = [];
for (let i = 0; i < RUNS; ++i) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  await idle(page);
  readyTimes.push(await page.evaluate(() => window.basicPage.session.readAt));
  await context.close();
}
console.log(`\nPrompt ready after the page's navigation began (ms, ${RUNS} fresh visits): ` +
  `median ${median(readyTimes).toFixed(0)}, all ${readyTimes.map((t) => t.toFixed(0)).join(' ')}`);

// ---- Loop benchmarks -----------------------------------------------------

// A program's run in the page: from RUN handed to the worker to the next
// prompt, with its output.
async function runInPage(page, source) {
  await page.evaluate(() => window.basicPage.session.restart(true));
  await idle(page);
  const program = source.split('\n').filter((line) => /^\d/.test(line)).join('\n') + '\n';
  await page.evaluate((text) => window.basicPage.session.loadFile('bench', new TextEncoder().encode(text)), program);
  await idle(page);
  const start = await page.evaluate(() => window.basicPage.session.output.length);
  await page.evaluate(() => window.basicPage.session.typeLine('RUN'));
  await idle(page);
  return page.evaluate((from) => {
    const { session } = window.basicPage;
    return { ms: session.readAt - session.sentAt, output: session.output.slice(from) };
  }, start);
}

// The same program run by build/basic as a script (the way bench/run runs
// it), less the median time of a script that does nothing.
const emptyScript = path.join(os.tmpdir(), 'basic-empty.bas');
fs.writeFileSync(emptyScript, '10 END\n');
function timeNative(file) {
  const start = process.hrtime.bigint();
  const run = spawnSync(path.join(ROOT, 'build/basic'), [file]);
  return { ms: Number(process.hrtime.bigint() - start) / 1e6, output: run.stdout.toString() };
}
const nativeStart = median(Array.from({ length: 2 * RUNS + 1 }, () => timeNative(emptyScript).ms));
function runNative(name) {
  const run = timeNative(path.join(ROOT, `bench/${name}.bas`));
  return { ms: run.ms - nativeStart, output: run.output };
}

// A page of the build, and what a RUN costs it around the program: the way
// to the worker and back, measured with a program that does nothing.
async function benchPage(address) {
  const opened = await (await browser.newContext()).newPage();
  await opened.goto(address);
  await idle(opened);
  const overheads = [];
  for (let i = 0; i < RUNS; ++i) overheads.push((await runInPage(opened, '10 END\n')).ms);
  return { page: opened, overhead: median(overheads) };
}
const { page, overhead } = await benchPage(url);
const other = against ? await benchPage(against.url) : null;
console.log(`\nBenchmarks (median ms of the RUN over ${RUNS} runs; the page's ${overhead.toFixed(1)} ms ` +
  `from RUN typed to the next prompt with an empty program taken off, and build/basic's ${nativeStart.toFixed(1)} ms ` +
  'for a script that does nothing):');
const againstColumns = other ? ` ${'against'.padStart(9)} ${'ratio'.padStart(7)}` : '';
console.log(`  ${'program'.padEnd(12)} ${'page'.padStart(9)} ${'native'.padStart(9)} ${'ratio'.padStart(7)}${againstColumns}`);
for (const name of ['count', 'series', 'gosub', 'count500m', 'series15m', 'gosub25m']) {
  const source = fs.readFileSync(path.join(ROOT, `bench/${name}.bas`), 'utf8');
  const pageTimes = [];
  const otherTimes = [];
  const nativeTimes = [];
  let pageResult = '';
  let nativeResult = '';
  for (let i = 0; i < RUNS; ++i) {
    const inPage = await runInPage(page, source);
    pageTimes.push(inPage.ms - overhead);
    pageResult = inPage.output.replace(/> $/, '').trim();
    if (other) otherTimes.push((await runInPage(other.page, source)).ms - other.overhead);
    const native = runNative(name);
    nativeTimes.push(native.ms);
    nativeResult = native.output.trim();
  }
  const same = nativeResult === pageResult ? '' : '  (results differ!)';
  const p = median(pageTimes);
  const n = median(nativeTimes);
  const o = other ? median(otherTimes) : 0;
  const otherText = other ? ` ${o.toFixed(1).padStart(9)} ${(o / n).toFixed(2).padStart(7)}` : '';
  console.log(`  ${name.padEnd(12)} ${p.toFixed(1).padStart(9)} ${n.toFixed(1).padStart(9)} ${(p / n).toFixed(2).padStart(7)}${otherText}${same}`);
}
if (other) await other.page.close();

// ---- Memory with the 100,000-line program --------------------------------

// The resident memory (MB) of each renderer process of the browser, by pid.
function rendererMemory() {
  const sizes = new Map();
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      sizes.set(pid, Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024);
    } catch {}
  }
  return sizes;
}

{
  await page.evaluate(() => window.basicPage.session.restart(true));
  await idle(page);
  const before = rendererMemory();
  let program = '';
  for (let n = 1; n <= 100000; ++n) program += `${n} LET A = A + 1\n`;
  program += '100001 PRINTLN "A=", A\n';
  await page.evaluate((text) => window.basicPage.session.loadFile('lines', new TextEncoder().encode(text)), program);
  await idle(page);
  await page.evaluate(() => window.basicPage.session.typeLine('LET A = 0'));
  await idle(page);
  const start = await page.evaluate(() => window.basicPage.session.output.length);
  await page.evaluate(() => window.basicPage.session.typeLine('RUN'));
  await idle(page);
  const result = await page.evaluate((from) => {
    const { session } = window.basicPage;
    return { ms: session.readAt - session.sentAt, output: session.output.slice(from), memory: session.memory };
  }, start);
  const after = rendererMemory();
  // The tab's renderer is the one that grew most.
  let tab = null;
  for (const [pid, size] of after) {
    const growth = size - (before.get(pid) || 0);
    if (!tab || growth > tab.growth) tab = { size, growth };
  }
  const measured = await page.evaluate(async () => (await performance.measureUserAgentSpecificMemory()).bytes);
  console.log(`\nThe 100,000-line program (LOADed, then RUN): ${result.output.trim().split('\n')[0]} in ${result.ms.toFixed(0)} ms;` +
    ` WebAssembly memory ${(result.memory / 1048576).toFixed(1)} MB; the tab's memory (measureUserAgentSpecificMemory) ` +
    `${(measured / 1048576).toFixed(1)} MB; the tab's renderer process ${tab.size.toFixed(0)} MB resident after the RUN, ` +
    `${tab.growth.toFixed(0)} MB more than before the LOAD`);
}

await browser.close();
server.kill();
if (against) against.server.kill();
