// Measures the page against its targets: the size of its files compressed,
// the time to the prompt, the loop benchmarks of bench/ in the page beside
// build/basic, and the memory of the tab with the 100,000-line program run.
// Needs the page (./build.sh --web), build/basic and Chromium, as the browser
// tests do. Each of the interpreter's two builds is measured: basic.js in
// the page served with the isolation headers, basic-async.js in the page
// served without them, in a frame of a page of another site.
//
//   node web/measure.mjs [--page FOLDER] [--runs N] [--against FOLDER] [--prompt-only]
//
// --prompt-only stops after the sizes and the times to the prompt.
// --against FOLDER also measures the page built in FOLDER (one built from
// another commit, isolated): its time to the prompt, and the benchmarks in
// the same rounds, alternating.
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

// The two builds of the interpreter, and their files: a visit loads one.
const BUILDS = [
  { label: 'basic.js', files: ['basic.js', 'basic.wasm'], isolated: true },
  { label: 'basic-async.js', files: ['basic-async.js', 'basic-async.wasm'], isolated: false },
];

console.log('The page\'s files (bytes):');
const sizes = [];
for (const name of fs.readdirSync(PAGE).sort()) {
  if (!/\.(wasm|js|css|html|json|png|md)$/.test(name)) continue;
  const bytes = fs.readFileSync(path.join(PAGE, name));
  const size = { name, gzip: zlib.gzipSync(bytes, { level: 9 }).length, brotli: zlib.brotliCompressSync(bytes).length };
  sizes.push(size);
  console.log(`  ${name.padEnd(18)} ${String(bytes.length).padStart(8)}  gzip ${String(size.gzip).padStart(7)}  brotli ${String(size.brotli).padStart(7)}`);
}
const total = (label, files) => console.log(`  ${label.padEnd(27)}  gzip ${String(files.reduce((sum, f) => sum + f.gzip, 0)).padStart(7)}` +
  `  brotli ${String(files.reduce((sum, f) => sum + f.brotli, 0)).padStart(7)}`);
total('all', sizes);
for (const build of BUILDS) {
  const other = BUILDS.find((b) => b !== build).files;
  total(`a visit with ${build.label}`, sizes.filter((f) => !other.includes(f.name)));
}

// ---- The browser ---------------------------------------------------------

// Serves `folder` on a free port, with the isolation headers or without,
// compressed with gzip as a host would; `link` (none: as fast as it goes)
// slows every answer down to a link of `bitsPerSecond`, shared by all the
// answers under way, each starting `latencyMs` after its request.
function serve(folder, isolated = true, link = null) {
  const port = 20000 + Math.floor(Math.random() * 20000);
  const server = spawn('python3', ['-c', `
import functools, gzip, http.server, os, sys, threading, time
ISOLATED = ${isolated ? 'True' : 'False'}
RATE = ${link ? link.bitsPerSecond / 8 : 0}
LATENCY = ${link ? link.latencyMs / 1000 : 0}
lock = threading.Lock()
link_free_at = [0.0]
packed = {}
class H(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm", ".js": "text/javascript"}
    def end_headers(self):
        if ISOLATED:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()
    def do_GET(self):
        time.sleep(LATENCY)
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return self.send_error(404)
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Cache-Control", "no-cache")
        if "gzip" in self.headers.get("Accept-Encoding", ""):
            key = (path, os.stat(path).st_mtime_ns, len(body))
            if key not in packed:
                packed[key] = gzip.compress(body, 9)
            body = packed[key]
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for at in range(0, len(body), 8192):
            piece = body[at:at + 8192]
            if RATE:
                with lock:
                    done = max(time.monotonic(), link_free_at[0]) + len(piece) / RATE
                    link_free_at[0] = done
                time.sleep(max(0.0, done - time.monotonic()))
            self.wfile.write(piece)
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
for (const build of BUILDS) {
  Object.assign(build, serve(PAGE, build.isolated));
  await ready(build.url);
}
// The page of another site that holds the page without isolation in a
// frame (127.0.0.1 against localhost).
const lessonFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'basic-lesson-'));
const lesson = serve(lessonFolder, false);
await ready(lesson.url);
lesson.url = lesson.url.replace('localhost', '127.0.0.1');
// The pages measured: the two builds, and the one given with --against.
const measured = [...BUILDS];
if (AGAINST) {
  measured.push({ label: 'against', isolated: true, ...serve(path.resolve(AGAINST)) });
  await ready(measured[measured.length - 1].url);
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--enable-blink-features=ForceEagerMeasureMemory'],
});

// A page of `build` in a new context, on its own or in a frame of the
// lesson page: the page or its frame, to drive, and its context.
async function openPage(build) {
  const context = await browser.newContext();
  let page = await context.newPage();
  if (build.isolated) {
    await page.goto(build.url);
  } else {
    fs.writeFileSync(path.join(lessonFolder, 'index.html'),
      `<!DOCTYPE html>\n<iframe src="${build.url}" width="1000" height="700"></iframe>\n`);
    await page.goto(lesson.url);
    page = page.frames().find((frame) => frame !== page.mainFrame());
  }
  await idle(page);
  // (A page built before there were two builds has shared memory or none.)
  const shared = await page.evaluate(() => self.crossOriginIsolated && Channel.SHARED !== false);
  if (shared !== build.isolated) throw new Error(`the page of ${build.label} ${shared ? 'has' : 'lacks'} shared memory`);
  return { page, context };
}

async function idle(page, timeout = 600000) {
  await page.waitForFunction(() => {
    const { session, editor } = window.basicPage;
    return session.reading && editor.active && session.atPrompt && session.pending.length === 0;
  }, null, { timeout, polling: 20 });
}

// ---- Time to the prompt --------------------------------------------------

// The links a visit is measured on: this machine's own, and slower ones
// (emulated by the server, see serve()).
const LINKS = [
  { label: 'local', link: null, runs: RUNS },
  { label: '10 Mbit/s, 40 ms', link: { bitsPerSecond: 10e6, latencyMs: 40 }, runs: RUNS },
  { label: 'slow 3G (400 kbit/s, 2 s)', link: { bitsPerSecond: 400e3, latencyMs: 2000 }, runs: Math.min(RUNS, 2) },
];
console.log('\nPrompt ready after the navigation of the page (its frame, for the page in a frame) began ' +
  '(ms, fresh visits):');
for (const { label, link, runs } of LINKS) {
  for (const build of measured) {
    const served = link ? serve(build.label === 'against' ? path.resolve(AGAINST) : PAGE, build.isolated, link) : build;
    if (link) await ready(served.url);
    const readyTimes = [];
    for (let i = 0; i < runs; ++i) {
      const { page, context } = await openPage({ ...build, url: served.url });
      readyTimes.push(await page.evaluate(() => window.basicPage.session.readAt));
      await context.close();
    }
    if (link) served.server.kill();
    console.log(`  ${label.padEnd(26)} ${build.label.padEnd(15)} median ${median(readyTimes).toFixed(0)}, ` +
      `all ${readyTimes.map((t) => t.toFixed(0)).join(' ')}`);
  }
}

if (process.argv.includes('--prompt-only')) {
  await browser.close();
  for (const build of measured) build.server.kill();
  lesson.server.kill();
  process.exit(0);
}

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
async function benchPage(build) {
  const { page: opened, context } = await openPage(build);
  const overheads = [];
  for (let i = 0; i < RUNS; ++i) overheads.push((await runInPage(opened, '10 END\n')).ms);
  return { name: build.label, page: opened, context, overhead: median(overheads) };
}
const pages = [];
for (const build of measured) pages.push(await benchPage(build));
console.log(`\nBenchmarks (median ms of the RUN over ${RUNS} runs, and the ratio to build/basic; the page's ` +
  `${pages.map((p) => `${p.overhead.toFixed(1)} ms (${p.name})`).join(', ')} from RUN typed to the next prompt with an ` +
  `empty program taken off, and build/basic's ${nativeStart.toFixed(1)} ms for a script that does nothing):`);
console.log(`  ${'program'.padEnd(12)} ${'native'.padStart(9)}${pages.map((p) => ` ${p.name.padStart(16)} ${'ratio'.padStart(6)}`).join('')}`);
for (const name of ['count', 'series', 'gosub', 'count500m', 'series15m', 'gosub25m']) {
  const source = fs.readFileSync(path.join(ROOT, `bench/${name}.bas`), 'utf8');
  const times = pages.map(() => []);
  const nativeTimes = [];
  let nativeResult = '';
  const results = new Set();
  for (let i = 0; i < RUNS; ++i) {
    for (const [at, opened] of pages.entries()) {
      const inPage = await runInPage(opened.page, source);
      times[at].push(inPage.ms - opened.overhead);
      results.add(inPage.output.replace(/> $/, '').trim());
    }
    const native = runNative(name);
    nativeTimes.push(native.ms);
    nativeResult = native.output.trim();
  }
  const same = results.size === 1 && results.has(nativeResult) ? '' : '  (results differ!)';
  const n = median(nativeTimes);
  const columns = times.map((t) => ` ${median(t).toFixed(1).padStart(16)} ${(median(t) / n).toFixed(2).padStart(6)}`).join('');
  console.log(`  ${name.padEnd(12)} ${n.toFixed(1).padStart(9)}${columns}${same}`);
}
const page = pages[0].page;
for (const opened of pages.slice(1)) await opened.context.close();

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
for (const build of measured) build.server.kill();
lesson.server.kill();
fs.rmSync(lessonFolder, { recursive: true, force: true });
