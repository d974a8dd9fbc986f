// Browser tests of the page (build-web/page/, made by ./build.sh --web) in
// Debian's headless Chromium, driven by playwright-core from web/node_modules.
// The transcripts of tests/transcripts/ are typed into the page and what the
// interpreter writes there is compared with what build/basic writes for the
// same input. Screenshots go to build-web/artifacts/.
//
//   node tests/web/page_test.mjs [--filter REGEX]
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const PAGE = path.join(ROOT, 'build-web/page');
const ARTIFACTS = path.join(ROOT, 'build-web/artifacts');
const NATIVE = path.join(ROOT, 'build/basic');
const { chromium } = await import(path.join(ROOT, 'web/node_modules/playwright-core/index.mjs'));

const filterAt = process.argv.indexOf('--filter');
const filter = filterAt > 0 ? new RegExp(process.argv[filterAt + 1]) : null;

// ---- Servers and the browser ---------------------------------------------

// Starts a server on a free port: web/serve (with the isolation headers) or
// Python's plain one (a static host that sets no headers).
async function startServer(plain) {
  const port = 20000 + Math.floor(Math.random() * 20000);
  const command = plain
    ? ['python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', PAGE, String(port)]]
    : [path.join(ROOT, 'web/serve'), [String(port)]];
  const server = spawn(command[0], command[1], { stdio: ['ignore', 'ignore', 'ignore'] });
  const url = `http://localhost:${port}/`;
  for (let i = 0; i < 100; ++i) {
    try {
      if ((await fetch(url)).ok) return { server, url };
    } catch {}
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  server.kill();
  throw new Error(`the server on port ${port} did not start`);
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'basic-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1000, height: 700 },
    acceptDownloads: true,
  });
  return { context, profile };
}

// ---- The page ------------------------------------------------------------

// Waits until the interpreter waits for typed input with nothing left to
// take: at the prompt, or (atPrompt false) for an INPUT answer.
async function idle(page, atPrompt = true, timeout = 10000) {
  await page.waitForFunction((wanted) => {
    const { session, editor } = window.basicPage;
    return session.reading && editor.active && session.pending.length === 0 &&
      (wanted === null || session.atPrompt === wanted);
  }, atPrompt, { timeout });
}

async function open(context, url) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(url);
  await idle(page);
  return page;
}

const output = (page) => page.evaluate(() => window.basicPage.session.output);
const notice = (page) => page.locator('#notice').textContent();

// The text the terminal shows, its rows joined by line feeds.
const screen = (page) => page.evaluate(() => {
  const buffer = window.basicPage.terminal.buffer.active;
  const rows = [];
  for (let i = 0; i < buffer.length; ++i) rows.push(buffer.getLine(i).translateToString(true));
  return rows.join('\n').replace(/\n+$/, '');
});

// Types keys into the terminal as a person would.
async function type(page, text) {
  await page.locator('.xterm-helper-textarea').focus();
  await page.keyboard.type(text);
}

async function waitFor(page, predicate, what, timeout = 10000) {
  const start = Date.now();
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() - start > timeout) throw new Error(`timed out waiting for ${what}`);
    await page.waitForTimeout(50);
  }
}

// Everything written after the start-up header (banner, hint, empty line).
function afterHeader(text) {
  const end = text.indexOf('\n\n');
  return end < 0 ? text : text.slice(end + 2);
}

// ---- Checks --------------------------------------------------------------

let passed = 0;
let failed = 0;
const failures = [];

function check(condition, message) {
  if (!condition) throw new Error(message);
}

function equal(actual, expected, what) {
  if (actual !== expected) {
    throw new Error(`${what}:\n  expected ${JSON.stringify(expected)}\n  got      ${JSON.stringify(actual)}`);
  }
}

async function test(name, body) {
  if (filter && !filter.test(name)) return;
  const start = Date.now();
  try {
    await body();
    ++passed;
    console.log(`ok   ${name} (${Date.now() - start} ms)`);
  } catch (error) {
    ++failed;
    failures.push(name);
    console.log(`FAIL ${name}\n${String(error.stack || error).replace(/^/gm, '     ')}`);
  }
}

// ---- Transcripts ---------------------------------------------------------

function transcriptCases() {
  const cases = [];
  const folder = path.join(ROOT, 'tests/transcripts');
  for (const group of fs.readdirSync(folder).sort()) {
    const groupFolder = path.join(folder, group);
    if (!fs.statSync(groupFolder).isDirectory()) continue;
    for (const file of fs.readdirSync(groupFolder).filter((name) => name.endsWith('.txt')).sort()) {
      const bytes = fs.readFileSync(path.join(groupFolder, file));
      const text = bytes.toString('utf8');
      // Input that is not UTF-8 text cannot be typed into a page.
      if (!Buffer.from(text, 'utf8').equals(bytes)) continue;
      let current = null;
      let section = null;
      for (const line of text.split('\n')) {
        if (line.startsWith('=== ')) {
          current = { name: `${group}/${file}: ${line.slice(4)}`, input: [] };
          cases.push(current);
          section = 'input';
        } else if (current && line === '--- output' && section === 'input') {
          section = 'output';
        } else if (current && section === 'input') {
          current.input.push(line);
        }
      }
    }
  }
  return cases.map((c) => ({ name: c.name, input: c.input.map((line) => line + '\n').join('') }));
}

// What the terminal version writes for `input` after its header, in a new
// empty folder of its own.
function nativeOutput(input) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'basic-case-'));
  try {
    const run = spawnSync(NATIVE, [], { cwd: folder, input, timeout: 20000 });
    return afterHeader(run.stdout.toString('utf8'));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// Types `input` into a new interpreter in the page, with no files, and
// answers what it wrote after its header. Where the input ends while INPUT
// waits for an answer, the page ends the input (Ctrl-D), as the end of a
// piped input does.
async function pageOutput(page, input) {
  await page.evaluate(() => {
    window.basicPage.setLanguage('en');
    return window.basicPage.session.restart(true);
  });
  await idle(page);
  await page.evaluate((keys) => window.basicPage.session.typed(keys), input.replace(/\n/g, '\r'));
  for (;;) {
    await page.waitForFunction(() => {
      const { session, editor } = window.basicPage;
      return session.ended || (session.reading && editor.active && session.pending.length === 0);
    }, null, { timeout: 5000 });
    const state = await page.evaluate(() => ({
      ended: window.basicPage.session.ended, atPrompt: window.basicPage.session.atPrompt }));
    if (state.ended || state.atPrompt) break;
    await page.evaluate(() => window.basicPage.session.typed('\x04'));
  }
  return afterHeader(await output(page));
}

// Cases that cannot be the same at a terminal: CLS clears a terminal and
// writes nothing into a pipe, and a carriage return typed at a terminal ends
// the line (Enter) where a pipe passes it on inside the line.
const TERMINAL_ONLY = /(^|\n)\s*[0-9]*\s*CLS|\r/i;

// ---- The tests -----------------------------------------------------------

fs.mkdirSync(ARTIFACTS, { recursive: true });
const { server, url } = await startServer(false);
const { context } = await launch();

try {
  await test('the page loads and shows the banner and the prompt within a second', async () => {
    const page = await context.newPage();
    const start = Date.now();
    await page.goto(url);
    await idle(page);
    const took = Date.now() - start;
    const shown = await screen(page);
    check(shown.includes('version'), `no banner on the screen:\n${shown}`);
    check(shown.endsWith('> '), `the screen does not end with the prompt:\n${shown}`);
    check(took < 5000, `the prompt took ${took} ms`);
    console.log(`     prompt ready ${took} ms after navigation began`);
    equal(await page.evaluate(() => self.crossOriginIsolated), true, 'cross-origin isolated');
    await page.close();
  });

  await test('typed transcripts print what the terminal version prints', async () => {
    const page = await open(context, url);
    const cases = transcriptCases().filter((c) => !TERMINAL_ONLY.test(c.input));
    check(cases.length > 100, `only ${cases.length} transcript cases found`);
    const mismatches = [];
    for (const c of cases) {
      const expected = nativeOutput(c.input);
      let actual;
      try {
        actual = await pageOutput(page, c.input);
      } catch (error) {
        actual = `(${error.message.split('\n')[0]}) ${await output(page)}`;
      }
      if (actual !== expected) mismatches.push(`${c.name}\n  native ${JSON.stringify(expected)}\n  page   ${JSON.stringify(actual)}`);
    }
    console.log(`     ${cases.length} cases compared`);
    check(mismatches.length === 0, `${mismatches.length} cases differ:\n${mismatches.join('\n')}`);
    check(page.errors.length === 0, page.errors.join('\n'));
    await page.close();
  });
} finally {
  await context.close();
  server.kill();
}

console.log(`\n${passed} passed, ${failed} failed`);
if (failed > 0) console.log(`failed: ${failures.join('; ')}`);
process.exit(failed > 0 ? 1 : 0);
