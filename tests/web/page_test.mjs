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
import zlib from 'node:zlib';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const PAGE = path.join(ROOT, 'build-web/page');
const ARTIFACTS = path.join(ROOT, 'build-web/artifacts');
const NATIVE = path.join(ROOT, 'build/basic');
const { chromium } = await import(path.join(ROOT, 'web/node_modules/playwright-core/index.mjs'));

const filterAt = process.argv.indexOf('--filter');
const filter = filterAt > 0 ? new RegExp(process.argv[filterAt + 1]) : null;

// ---- Servers and the browser ---------------------------------------------

// Starts a server on a free port: web/serve (with the isolation headers, of
// the built page) or Python's plain one (a static host that sets no
// headers), of `folder`.
async function startServer(plain, folder = PAGE) {
  const port = 20000 + Math.floor(Math.random() * 20000);
  const command = plain
    ? ['python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', folder, String(port)]]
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

async function launch(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'basic-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1000, height: 700 },
    acceptDownloads: true,
    permissions: ['clipboard-read', 'clipboard-write'],
    ...options,
  });
  return { context, profile };
}

// ---- The page ------------------------------------------------------------

// Waits until the interpreter waits for typed input with nothing left to
// take: at the prompt, or (atPrompt false) for an INPUT answer.
async function idle(page, atPrompt = true, timeout = 10000) {
  await page.waitForFunction((wanted) => {
    // Not there yet while a service worker reloads the page.
    if (window.basicPage === undefined) return false;
    const { session, editor } = window.basicPage;
    return session.reading && editor.active && session.pending.length === 0 &&
      (wanted === null || session.atPrompt === wanted);
  }, atPrompt, { timeout });
}

// Run in a page before its scripts: drops the work web/keep.js kept.
const forgetWork = () => indexedDB.deleteDatabase('basic-work');

// A new page with nothing kept of earlier work (forgotten at each load of
// the page), so that each test starts from an empty program.
async function open(context, url) {
  const page = await context.newPage();
  await page.addInitScript(forgetWork);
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

// Share: answers the address it made.
async function share(page) {
  await page.click('#share');
  await waitFor(page, () => page.evaluate(() => location.hash.startsWith('#program=')), 'the address');
  return page.url();
}

// Whether process `pid` descends from this test process: a renderer of the
// browser it launched, not of another browser on the machine.
function launchedHere(pid) {
  for (let at = pid, hops = 0; at > 1 && hops < 16; ++hops) {
    if (at === process.pid) return true;
    try {
      at = Number(fs.readFileSync(`/proc/${at}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
    } catch {
      return false;
    }
  }
  return false;
}

// The CPU seconds the page's worker used over `ms` milliseconds, from the
// thread times in /proc of the renderers of the browser launched here; null
// where they cannot be read.
async function cpuOfWorker(page, ms) {
  const read = () => {
    try {
      let total = 0;
      for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
        let command = '';
        try {
          command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
        } catch {
          continue;
        }
        if (!command.includes('--type=renderer') || !launchedHere(Number(pid))) continue;
        const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
        total += Number(fields[11]) + Number(fields[12]);
      }
      return total / 100;  // clock ticks
    } catch {
      return null;
    }
  };
  const before = read();
  await page.waitForTimeout(ms);
  const after = read();
  return before === null || after === null ? null : after - before;
}

// Everything written after the start-up header (banner, hint, empty line).
function afterHeader(text) {
  const end = text.indexOf('\n\n');
  return end < 0 ? text : text.slice(end + 2);
}


// ---- The workbench -------------------------------------------------------

// The lines the program pane holds, as it shows them, and those of its rows
// drawn on the screen.
const paneLines = (page) => page.evaluate(() => {
  const { workbench } = window.basicPage;
  return Array.from({ length: workbench.rowCount }, (_, row) => workbench.rowText(row));
});
const drawnRows = (page) => page.$$eval('#program .row', (rows) => rows.map((row) => row.textContent));

// Waits until a run is paused before line `line`, ready for typed lines.
async function pausedAt(page, line, timeout = 10000) {
  await page.waitForFunction((wanted) => {
    const { workbench, session, editor } = window.basicPage;
    return workbench.paused && workbench.current === wanted && session.reading && editor.active;
  }, line, { timeout });
}

const variablesShown = (page) => page.$$eval('#variables tr', (rows) => rows.map((row) => ({
  name: row.querySelector('th').textContent,
  value: row.querySelector('td').firstChild.textContent,
  changed: row.classList.contains('changed'),
})));

// Types a program into a fresh interpreter in the page and waits for the pane.
async function enterProgram(page, program) {
  await page.evaluate(() => window.basicPage.session.restart(true));
  await idle(page);
  await page.evaluate((text) => window.basicPage.session.typed(text), program.replace(/\n/g, '\r'));
  await idle(page);
  const count = program.trim().split('\n').length;
  await page.waitForFunction((n) => window.basicPage.workbench.rowCount === n, count);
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
// And INPUT that meets the end of the input: at a terminal (the page) the
// message's line is ended before error 41, since Ctrl-D echoes nothing;
// into a pipe it is not.
const INPUT_AT_END = /INPUT .*end of the input/;

// Types the transcripts' cases into the page (or a frame that holds it) and
// checks that it prints what build/basic prints for each.
async function compareTranscripts(page) {
  const cases = transcriptCases().filter((c) => !TERMINAL_ONLY.test(c.input) && !INPUT_AT_END.test(c.name));
  // A line longer than the page hands over at once (64 KB) goes in pieces.
  cases.push({ name: 'a line of 70,000 characters', input: `PRINTLN "${'x'.repeat(70000)}"\nPRINTLN 1\n` });
  check(cases.length > 300, `only ${cases.length} transcript cases found`);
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
}

// ---- The tests -----------------------------------------------------------

for (const [file, how] of [[path.join(PAGE, 'index.html'), './build.sh --web'], [NATIVE, './build.sh']]) {
  if (!fs.existsSync(file)) {
    console.error(`page_test: ${file} is missing; build it first with ${how}`);
    process.exit(1);
  }
}
fs.mkdirSync(ARTIFACTS, { recursive: true });
const { server, url } = await startServer(false);
const { context, profile } = await launch();

try {
  await test('the page loads and shows the banner and the prompt', async () => {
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
    await compareTranscripts(page);
    check(page.errors.length === 0, page.errors.join('\n'));
    await page.close();
  });

  await test('10 GOTO 10: the page answers while it runs, Ctrl-C and Stop break it and keep the program', async () => {
    const page = await open(context, url);
    await type(page, '10 GOTO 10\n');
    await idle(page);
    for (const how of ['Ctrl-C', 'Stop']) {
      const before = (await output(page)).length;
      await type(page, 'RUN\n');
      await waitFor(page, () => page.evaluate(() => window.basicPage.session.running), 'the run');
      await page.waitForTimeout(300);
      // The page goes on: timers fire on time, and a button answers.
      const lateness = await page.evaluate(() => new Promise((resolve) => {
        const start = performance.now();
        setTimeout(() => resolve(performance.now() - start - 100), 100);
      }));
      check(lateness < 200, `a timer of the page fired ${lateness} ms late during the run`);
      await page.click('#share');
      equal(await notice(page), await page.evaluate(() => window.basicPage.texts().running), 'the notice');
      if (how === 'Ctrl-C') {
        await page.locator('.xterm-helper-textarea').focus();
        await page.keyboard.press('Control+c');
      } else {
        await page.click('#stop');
      }
      await idle(page);
      equal((await output(page)).slice(before), '\n*** Break in line 10\n> ', `the output after ${how}`);
      check((await screen(page)).includes('> RUN\n^C\n*** Break in line 10\n> '), `the screen after ${how}`);
    }
    const before = (await output(page)).length;
    await type(page, 'LIST\n');
    await idle(page);
    equal((await output(page)).slice(before), '10 GOTO 10\n> ', 'the program after the breaks');
    await page.close();
  });

  await test('INPUT takes an answer typed in the terminal, and a break while it waits', async () => {
    const page = await open(context, url);
    await type(page, '10 INPUT "N? ", N\n20 PRINTLN N * 2\nRUN\n');
    await idle(page, false);
    await type(page, '21\n');
    await idle(page);
    check((await screen(page)).endsWith('> RUN\nN? 21\n42.000000000000000\n> '), `the screen:\n${await screen(page)}`);
    await type(page, 'RUN\n');
    await idle(page, false);
    await page.keyboard.press('Control+c');
    await idle(page);
    check((await output(page)).endsWith('N? \n*** Break in line 10\n> '), 'no break while INPUT waited');
    await page.close();
  });

  await test('SLEEP waits idle and a break ends it at once', async () => {
    const page = await open(context, url);
    await type(page, '10 SLEEP 300\n20 PRINTLN "woke"\n30 SLEEP 60000\n');
    await idle(page);
    const start = Date.now();
    await type(page, 'RUN\n');
    await waitFor(page, async () => (await output(page)).endsWith('woke\n'), 'the end of the first SLEEP');
    const slept = Date.now() - start;
    check(slept >= 300 && slept < 3000, `SLEEP 300 took ${slept} ms`);
    // The worker sleeps: a wait that spun would take a whole core, about a
    // second of CPU in a second of SLEEP. The page itself (the terminal, the
    // workbench's updates, the service worker) takes some 0.1 to 0.2 s of
    // it on this machine, more when it is loaded.
    const cpu = await cpuOfWorker(page, 1000);
    if (cpu !== null) {
      console.log(`     the page's renderer used ${cpu.toFixed(2)} s of CPU in a second of SLEEP`);
      check(cpu < 0.5, `the sleeping worker used ${cpu} s of CPU in a second`);
    }
    const breakAt = Date.now();
    await page.click('#stop');
    await idle(page);
    check(Date.now() - breakAt < 1000, `the break took ${Date.now() - breakAt} ms`);
    check((await output(page)).endsWith('woke\n\n*** Break in line 30\n> '), 'the break in SLEEP');
    await page.close();
  });

  await test('line editing: arrows, Home/End, Delete, history with Up/Down', async () => {
    const page = await open(context, url);
    // What the line typed since the last call printed, without the prompt
    // that follows.
    let from = (await output(page)).length;
    const ran = async () => {
      await idle(page);
      const text = await output(page);
      const printed = text.slice(from, -2);
      from = text.length;
      return printed;
    };
    await type(page, 'PRINTLN "ac"');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.type('b');
    await page.keyboard.press('Home');
    for (let i = 0; i < 'PRINTLN'.length; ++i) await page.keyboard.press('Delete');
    await page.keyboard.type('PRINT');
    await page.keyboard.press('End');
    await page.keyboard.type(';2');
    await page.keyboard.press('Enter');
    equal(await ran(), 'abc 2.000000000000000', 'the edited line ran');
    await type(page, 'PRINTLN 7\n');
    await ran();
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('8');
    await page.keyboard.press('Enter');
    equal(await ran(), '8.000000000000000\n', 'the recalled and edited line ran');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    equal(await ran(), '7.000000000000000\n', 'the line two back ran');
    // A line longer than the terminal is wide wraps and is edited as one.
    const long = `PRINTLN "${'x'.repeat(150)}"`;
    await page.keyboard.type(long.slice(0, -1));
    await page.keyboard.press('Home');
    await page.keyboard.press('End');
    await page.keyboard.type('"');
    await page.keyboard.press('Enter');
    equal(await ran(), `${'x'.repeat(150)}\n`, 'the long line ran');
    check((await screen(page)).replace(/\n/g, '').includes(`> ${long}`), 'the long line as shown');
    // Ctrl-C throws the line being typed away.
    await page.keyboard.type('PRINTLN 5');
    await page.keyboard.press('Control+c');
    equal(await ran(), '\n', 'what Ctrl-C at the prompt printed');
    check((await screen(page)).endsWith('> PRINTLN 5^C\n> '), 'the screen after Ctrl-C at the prompt');
    // With text selected, Ctrl-C copies it and breaks nothing.
    await page.evaluate(() => window.basicPage.terminal.select(0, 0, 6));
    await page.keyboard.press('Control+c');
    await page.waitForTimeout(200);
    equal(await page.evaluate(() => navigator.clipboard.readText()), ' #### ', 'the copied text');
    check((await screen(page)).endsWith('> PRINTLN 5^C\n> '), 'Ctrl-C with a selection did more than copy');
    await page.close();
  });

  await test('a pasted program is taken line by line; EXIT ends the session and Enter starts a new one', async () => {
    const page = await open(context, url);
    await page.evaluate(() => window.basicPage.terminal.paste('10 PRINTLN "one"\n20 PRINTLN "two"\nRUN\n'));
    await idle(page);
    check((await screen(page)).endsWith('> 10 PRINTLN "one"\n> 20 PRINTLN "two"\n> RUN\none\ntwo\n> '),
      `the screen after the paste:\n${await screen(page)}`);
    await type(page, 'EXIT\n');
    await waitFor(page, () => page.evaluate(() => window.basicPage.session.ended), 'the end of the session');
    equal(await notice(page), await page.evaluate(() => window.basicPage.texts().ended), 'the notice');
    await page.keyboard.press('Enter');
    await idle(page);
    const shown = await screen(page);
    check(shown.includes('version') && shown.endsWith('> '), `no new session:\n${shown}`);
    await page.close();
  });

  await test('SAVE, reload, LOAD gives the program back; LIST of the same program', async () => {
    const page = await open(context, url);
    await type(page, '10 PRINTLN "saved"\n20 LET A = 2\nSAVE "keep"\n');
    await idle(page);
    await page.reload();
    await idle(page);
    const before = (await output(page)).length;
    await type(page, 'LIST\nLOAD "keep"\nLIST\nRUN\n');
    await idle(page);
    equal((await output(page)).slice(before), '> > 10 PRINTLN "saved"\n20 LET A = 2\n> saved\n> ', 'after the reload');
    await page.close();
  });

  await test('Share puts the program in the address; the link loads it without running it', async () => {
    const page = await open(context, url);
    await type(page, '10 PRINTLN "shared"\n20 PRINTLN "A" ; 1 / 3\n');
    await idle(page);
    const link = await share(page);
    await page.close();
    const opened = await context.newPage();
    await opened.goto(link);
    await waitFor(opened, async () => (await output(opened)).includes('LOAD') || (await screen(opened)).includes('LOAD "shared"'), 'the LOAD');
    await idle(opened);
    equal(await notice(opened), await opened.evaluate(() => window.basicPage.texts().loadedFromLink), 'the notice');
    check(!(await output(opened)).includes('shared\n'), 'the program ran');
    const before = (await output(opened)).length;
    await type(opened, 'LIST\n');
    await idle(opened);
    equal((await output(opened)).slice(before), '10 PRINTLN "shared"\n20 PRINTLN "A" ; 1 / 3\n> ', 'the listing');
    await opened.close();
  });

  await test('examples menu, Open and Download', async () => {
    const page = await open(context, url);
    await page.selectOption('#examples', 'squares');
    // The page types LOAD once the worker has the file: until then the
    // prompt before it is idle too.
    await waitFor(page, async () => (await screen(page)).includes('LOAD "squares"'), 'the LOAD of the example');
    await idle(page);
    let before = (await output(page)).length;
    await type(page, 'RUN\n');
    await idle(page);
    const expected = fs.readFileSync(path.join(ROOT, 'examples/squares.out'), 'utf8');
    equal((await output(page)).slice(before), expected.replace(/^(> )+/, ''), 'squares as in examples/squares.out');
    // A .bas from the computer.
    const file = path.join(os.tmpdir(), 'my program.bas');
    fs.writeFileSync(file, '10 PRINTLN "opened"\n');
    await page.setInputFiles('#file', file);
    await waitFor(page, async () => (await screen(page)).includes('LOAD "my_program"'), 'the LOAD of the file');
    await idle(page);
    before = (await output(page)).length;
    await type(page, 'RUN\n');
    await idle(page);
    equal((await output(page)).slice(before), 'opened\n> ', 'the opened program ran');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    const saved = path.join(os.tmpdir(), 'downloaded.bas');
    await download.saveAs(saved);
    equal(fs.readFileSync(saved, 'utf8'), '10 PRINTLN "opened"\n', 'the downloaded program');
    equal(download.suggestedFilename(), 'my_program.bas', 'the name of the download: the file last loaded');
    await page.close();
  });

  await test('LANG and the language switch change the interpreter and the page', async () => {
    const page = await open(context, url);
    await page.evaluate(() => window.basicPage.setLanguage('en'));
    await type(page, 'LANG PT\n');
    await idle(page);
    equal(await page.locator('#stop').textContent(), 'Parar', 'the Stop button after LANG PT');
    equal(await page.locator('#language').inputValue(), 'pt', 'the switch after LANG PT');
    await page.selectOption('#language', 'en');
    await idle(page);
    equal(await page.locator('#stop').textContent(), 'Stop', 'the Stop button after the switch');
    check((await screen(page)).includes('> LANG EN'), 'the switch typed no LANG EN');
    let before = (await output(page)).length;
    await type(page, 'GOTO\n');
    await idle(page);
    check((await output(page)).slice(before).startsWith('*** ERROR'), 'the interpreter still speaks Portuguese');
    await page.selectOption('#language', 'pt');
    await idle(page);
    before = (await output(page)).length;
    await type(page, 'GOTO\n');
    await idle(page);
    check((await output(page)).slice(before).startsWith('*** ERRO '), 'the interpreter does not speak Portuguese');
    equal(await page.locator('#share').textContent(), 'Compartilhar', 'the Share button in Portuguese');
    // Switched while a program runs, the interpreter follows at the next prompt.
    // The line is stored first: while the page hands it over the session
    // counts as running too, and a switch then would come before the RUN.
    await type(page, '10 SLEEP 300\n');
    await idle(page);
    await type(page, 'RUN\n');
    await waitFor(page, () => page.evaluate(() => window.basicPage.session.running), 'the run');
    await page.selectOption('#language', 'en');
    equal(await page.locator('#stop').textContent(), 'Stop', 'the Stop button switched during the run');
    await waitFor(page, async () => (await screen(page)).endsWith('> LANG EN\nEnglish\n> '), 'LANG EN after the run')
      .catch(async (error) => {
        throw new Error(`${error.message}; the screen ends with ${JSON.stringify((await screen(page)).slice(-200))}`);
      });
    // A new page starts in the language last chosen.
    await page.selectOption('#language', 'pt');
    await idle(page);
    await page.reload();
    await idle(page);
    equal(await page.locator('#open').textContent(), 'Abrir…', 'the Open button after a reload');
    before = (await output(page)).length;
    await type(page, 'LANG\n');
    await idle(page);
    check(!(await output(page)).slice(before).startsWith('English'), 'the interpreter after a reload');
    await page.evaluate(() => window.basicPage.setLanguage('en'));
    await page.close();
  });


  await test('workbench: a line edited, added and deleted in the pane is what LIST shows', async () => {
    const page = await open(context, url);
    await enterProgram(page, '10 PRINTLN "one"\n20 PRINTLN "two"\n30 END\n');
    equal((await paneLines(page)).join('\n'), '10 PRINTLN "one"\n20 PRINTLN "two"\n30 END', 'the pane');
    // A click on the line's text edits it in place.
    await page.click('#program .row:nth-child(2) .t-k');
    const edit = page.locator('#line-edit');
    equal(await edit.inputValue(), '20 PRINTLN "two"', 'the line being edited');
    await edit.press('End');
    await edit.press('Backspace');
    await edit.type(' and a half"');
    await edit.press('Enter');
    await page.waitForFunction(() => window.basicPage.workbench.rowText(1).includes('half'));
    // Enter on a focused line edits it too, and Escape leaves it alone.
    await page.focus('#program');
    await page.keyboard.press('Home');
    await page.keyboard.press('Enter');
    await page.locator('#line-edit').type('XYZ');
    await page.keyboard.press('Escape');
    // A new line, and line 30 deleted with the Delete key.
    await page.fill('#new-line', '25 PRINTLN "new"');
    await page.press('#new-line', 'Enter');
    await page.waitForFunction(() => window.basicPage.workbench.rowCount === 4);
    await page.focus('#program');
    await page.keyboard.press('End');
    await page.keyboard.press('Delete');
    await page.waitForFunction(() => window.basicPage.workbench.rowCount === 3);
    equal(await page.inputValue('#new-line'), '30 END', 'the deleted line kept in the new line box');
    await idle(page);
    const before = (await output(page)).length;
    await type(page, 'LIST\n');
    await idle(page);
    const listed = '10 PRINTLN "one"\n20 PRINTLN "two and a half"\n25 PRINTLN "new"\n';
    equal((await output(page)).slice(before), `${listed}> `, 'LIST after the edits');
    equal((await paneLines(page)).join('\n') + '\n', listed, 'the pane after the edits');
    equal((await drawnRows(page)).join('\n') + '\n', listed, 'the rows drawn');
    // A line the interpreter refuses shows its error on that line.
    await page.fill('#new-line', '99999999999999999999999 PRINTLN 1');
    await page.press('#new-line', 'Enter');
    await idle(page);
    check(await page.evaluate(() => window.basicPage.workbench.errors.size === 1), 'no error shown for the refused line');
    await page.close();
  });

  await test('workbench: a line being edited keeps its text and caret while a program runs', async () => {
    const page = await open(context, url);
    await enterProgram(page, '10 LET I = I + 1\n20 GOTO 10\n');
    await page.evaluate(() => window.basicPage.session.typed('LET I = 0\r'));
    await idle(page);
    await page.click('#run');
    await waitFor(page, () => page.evaluate(() => window.basicPage.session.running), 'the run');
    await page.click('#program .row:nth-child(1) .t-k');
    const edit = page.locator('#line-edit');
    // The caret after "10 LET I = I + 1", typing through the keyboard.
    await page.keyboard.press('End');
    await page.keyboard.type(' + 0');
    for (let i = 0; i < 4; ++i) await page.keyboard.press('ArrowLeft');
    // The interpreter's news (every 250 ms during a run) disturbs neither.
    await page.waitForTimeout(800);
    await page.keyboard.type(' * 1');
    await page.keyboard.press('End');
    await page.keyboard.type('0');
    equal(await edit.inputValue(), '10 LET I = I + 1 * 1 + 00', 'the line being edited');
    // Enter during the run is refused with a word; after Stop it is stored.
    await edit.press('Enter');
    equal(await notice(page), await page.evaluate(() => window.basicPage.texts().running), 'the notice');
    await page.click('#stop');
    await idle(page);
    await page.locator('#line-edit').press('Enter');
    await page.waitForFunction(() => window.basicPage.workbench.rowText(0) === '10 LET I = I + 1 * 1 + 00');
    await page.close();
  });

  await test('workbench: a breakpoint in a loop pauses there with the variable shown; Continue pauses a pass later', async () => {
    const page = await open(context, url);
    await enterProgram(page, '10 LET I = 0\n20 INC I\n30 LET S = S + I\n40 IF I < 5 THEN GOTO 20\n50 PRINTLN "sum"; S\n');
    await page.evaluate(() => window.basicPage.session.typed('LET S = 0\r'));
    await idle(page);
    await page.click('#program .row:nth-child(3) .t-l');  // line 30
    await page.click('#run');
    await pausedAt(page, 30);
    let shown = await variablesShown(page);
    equal(JSON.stringify(shown.map((v) => [v.name, v.value])), JSON.stringify([['I', '1.000000000000000'], ['S', '0.000000000000000']]), 'the variables at the first pause');
    await page.click('#continue');
    await pausedAt(page, 30);
    shown = await variablesShown(page);
    equal(shown.find((v) => v.name === 'I').value, '2.000000000000000', 'I one pass later');
    check(shown.find((v) => v.name === 'I').changed, 'I is not shown as changed');
    check(shown.find((v) => v.name === 'S').changed, 'S is not shown as changed');
    // Paused, the terminal takes statements, and Continue goes on with them.
    const before = (await output(page)).length;
    await type(page, 'PRINTLN I\nLET S = 100\n');
    await pausedAt(page, 30);
    await page.waitForFunction(() => window.basicPage.session.pending.length === 0);
    await waitFor(page, async () => (await output(page)).slice(before).includes('2.000000000000000'), 'PRINTLN I while paused');
    // The breakpoint cleared: Continue runs to the end.
    await page.click('#program .row:nth-child(3) .t-l');
    await page.click('#continue');
    await idle(page);
    check((await output(page)).endsWith('sum 114.000000000000000\n> '), `the end of the run: ${JSON.stringify((await output(page)).slice(-60))}`);
    check(await page.locator('#continue').isDisabled(), 'Continue is enabled at the prompt');
    await page.close();
  });

  await test('workbench: Step goes one line at a time across GOTO, GOSUB, RETURN and IF ... ELSE', async () => {
    const page = await open(context, url);
    await enterProgram(page, '10 GOTO 30\n20 PRINTLN "skipped"\n30 GOSUB 100\n40 IF 1 > 2 THEN PRINTLN "yes" ELSE PRINTLN "no"\n50 END\n100 PRINTLN "sub"\n110 RETURN\n');
    const seen = [];
    await page.click('#step');
    for (;;) {
      await page.waitForFunction(() => {
        const { workbench, session } = window.basicPage;
        return (workbench.paused && session.reading) || (session.reading && session.atPrompt);
      });
      const state = await page.evaluate(() => ({ paused: window.basicPage.workbench.paused, line: window.basicPage.workbench.current }));
      if (!state.paused) break;
      seen.push(state.line);
      if (state.line === 100) {
        const stack = await page.locator('#gosub li').allTextContents();
        equal(stack.join('|'), 'RETURN goes to line 40 (called from line 30)', 'the GOSUB stack in the subroutine');
      }
      // The keyboard's Step.
      await page.keyboard.press('F10');
      await page.waitForFunction((line) => !window.basicPage.workbench.paused || window.basicPage.workbench.current !== line, state.line);
    }
    equal(seen.join(' '), '10 30 100 110 40 50', 'the lines stepped through');
    check((await output(page)).endsWith('sub\nno\n> '), 'what the stepped run printed');
    await page.close();
  });

  await test('workbench: TREM while running updates the pane; an error during RUN marks its line', async () => {
    const page = await open(context, url);
    await enterProgram(page, '10 TREM 30\n20 PRINTLN 1 / 0\n30 PRINTLN "kept"\n');
    await page.click('#run');
    await idle(page);
    await page.waitForFunction(() => window.basicPage.workbench.rowText(2).startsWith('30 REM'));
    const marks = await page.evaluate(() => [...window.basicPage.workbench.errors.entries()]);
    equal(marks.length, 1, 'the lines marked');
    equal(marks[0][0], 20, 'the marked line');
    check(marks[0][1].includes('code 36'), `the mark's message: ${marks[0][1]}`);
    const row = page.locator('#program .row.failed');
    check((await row.textContent()).includes('*** ERROR (code 36)'), 'the message shown on the line');
    await page.close();
  });

  await test('workbench: a slow run highlights its lines one after another; INPUT answered while stepping; Ctrl-C while paused', async () => {
    const page = await open(context, url);
    await enterProgram(page, '10 LET I = 0\n20 INC I\n30 IF I < 4 THEN GOTO 20\n40 PRINTLN "end"\n');
    await page.evaluate(() => window.basicPage.workbench.setSpeed(2));  // 10 lines a second
    await page.click('#run');
    const lines = [];
    const start = Date.now();
    while (Date.now() - start < 5000) {
      const current = await page.evaluate(() => window.basicPage.workbench.current);
      if (current !== null && current !== lines[lines.length - 1]) lines.push(current);
      if (await page.evaluate(() => window.basicPage.session.reading && window.basicPage.session.atPrompt)) break;
      await page.waitForTimeout(15);
    }
    await idle(page);
    await page.evaluate(() => window.basicPage.workbench.setSpeed(0));
    equal(lines.join(' '), '10 20 30 20 30 20 30 20 30 40', 'the lines highlighted');
    check((await page.locator('#program .row.current').count()) === 0, 'a line is still highlighted after the run');
    // INPUT while stepping.
    await enterProgram(page, '10 INPUT "N? ", N\n20 PRINTLN N * 2\n');
    await page.click('#step');
    await pausedAt(page, 10);
    await page.click('#step');
    await idle(page, false);
    await type(page, '21\n');
    await pausedAt(page, 20);
    await page.click('#step');
    await idle(page);
    check((await screen(page)).endsWith('N? 21\n42.000000000000000\n> '), `the stepped INPUT: ${JSON.stringify((await screen(page)).slice(-60))}`);
    // Ctrl-C while paused breaks the run there, as at a terminal.
    await page.click('#step');
    await pausedAt(page, 10);
    await page.locator('.xterm-helper-textarea').focus();
    await page.keyboard.press('Control+c');
    await idle(page);
    check((await output(page)).endsWith('\n*** Break in line 10\n> '), `Ctrl-C while paused: ${JSON.stringify((await output(page)).slice(-60))}`);
    check(!(await page.evaluate(() => window.basicPage.workbench.paused)), 'still paused after the break');
    await page.close();
  });

  await test('Stop breaks a LIST of a 200,000-line program at once', async () => {
    const page = await open(context, url);
    const lines = [];
    for (let i = 1; i <= 200000; ++i) lines.push(`${i} PRINTLN "line ${i}"`);
    await page.evaluate(async (text) => {
      const { session } = window.basicPage;
      await session.loadFile('big', new TextEncoder().encode(text));
    }, lines.join('\n') + '\n');
    await idle(page, true, 30000);
    await page.waitForFunction(() => window.basicPage.workbench.rowCount === 200000, null, { timeout: 30000 });
    check((await drawnRows(page)).length < 200, 'the pane draws every row');
    await type(page, 'LIST\n');
    await waitFor(page, async () => (await output(page)).includes('1000 PRINTLN'), 'the listing');
    const stopAt = Date.now();
    await page.click('#stop');
    await idle(page, true, 10000);
    const took = Date.now() - stopAt;
    console.log(`     the break came ${took} ms after Stop`);
    check(took < 2000, `Stop took ${took} ms`);
    const text = await output(page);
    check(!text.includes('200000 PRINTLN'), 'the listing ran to its end');
    check(text.endsWith('> '), 'no prompt after the break');
    await page.close();
  });

  await test('a linked program whose lines hold markup shows them as text and runs no script', async () => {
    const page = await open(context, url);
    const program = '10 REM <img src=x onerror="window.hacked=1">\n20 PRINTLN "<script>window.hacked=2</script>"\n' +
      '30 PRINTLN "<b>bold</b>"\n';
    const packed = await page.evaluate(async (text) => {
      const stream = new Blob([new TextEncoder().encode(text)]).stream().pipeThrough(new CompressionStream('deflate-raw'));
      const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
      let binary = '';
      for (const byte of bytes) binary += String.fromCharCode(byte);
      return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    }, program);
    await page.close();
    const opened = await context.newPage();
    const errors = [];
    opened.on('pageerror', (error) => errors.push(error.message));
    await opened.goto(`${url}#program=${packed}`);
    await opened.waitForFunction(() => window.basicPage && window.basicPage.workbench.rowCount === 3, null, { timeout: 15000 });
    await idle(opened);
    equal((await drawnRows(opened)).join('\n') + '\n', program, 'the rows drawn');
    equal(await opened.$$eval('#program img, #program script, #program b', (found) => found.length), 0, 'elements made from the program');
    await type(opened, 'RUN\n');
    await idle(opened);
    await opened.waitForTimeout(300);
    equal(await opened.evaluate(() => window.hacked), undefined, 'a script of the program ran');
    // The page's own scripts are the only ones it may run.
    const policy = await opened.evaluate(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]').content);
    check(/script-src 'self'/.test(policy) && !/unsafe-inline'[^;]*script|script-src[^;]*unsafe-inline/.test(policy), `the policy: ${policy}`);
    const header = (await fetch(url)).headers.get('content-security-policy');
    equal(header, policy, 'the policy the server sends');
    const inline = await opened.evaluate(() => {
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true';
      document.body.appendChild(script);
      return window.inlineRan === true;
    });
    equal(inline, false, 'an inline script ran');
    check(errors.length === 0, errors.join('\n'));
    await opened.close();
  });

  await test('workbench by keyboard: shortcuts in the titles, focus through the pane, Portuguese texts', async () => {
    const page = await open(context, url);
    await enterProgram(page, '10 PRINTLN "a"\n20 PRINTLN "b"\n');
    for (const [id, key] of [['run', 'F5'], ['stop', 'Shift+F5'], ['step', 'F10'], ['continue', 'F8']]) {
      check((await page.getAttribute(`#${id}`, 'title')).endsWith(`(${key})`), `the title of ${id}`);
    }
    // A breakpoint by keyboard: focus the pane, go to line 20, F9, then F5 runs to it.
    await page.focus('#program');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('F9');
    check(await page.evaluate(() => window.basicPage.workbench.breakpoints.has(20)), 'F9 set no breakpoint');
    const label = await page.getAttribute('#program .row.focused', 'aria-label');
    equal(label, '20 PRINTLN "b", breakpoint', 'what a screen reader hears of the focused line');
    await page.keyboard.press('F5');
    await pausedAt(page, 20);
    check((await notice(page)).includes('20 PRINTLN "b"'), 'the notice names the paused line');
    await page.keyboard.press('F8');
    await idle(page);
    check((await output(page)).endsWith('a\nb\n> '), 'the run after F8');
    await page.selectOption('#language', 'pt');
    await idle(page);
    equal(await page.locator('#step').textContent(), 'Passo', 'Step in Portuguese');
    equal(await page.locator('#variables-title').textContent(), 'Variáveis', 'the variables heading in Portuguese');
    await page.selectOption('#language', 'en');
    await idle(page);
    await page.close();
  });

  await test('screenshots at a desktop and a phone size', async () => {
    for (const [name, viewport] of [['desktop', { width: 1280, height: 800 }], ['phone', { width: 390, height: 740 }]]) {
      const page = await context.newPage();
      await page.setViewportSize(viewport);
      await page.goto(url);
      await idle(page);
      await enterProgram(page, '10 LET I = 0\n20 GOSUB 100\n30 IF I < 3 THEN GOTO 20\n40 PRINTLN "done"\n100 INC I\n' +
        '110 PRINTLN "I is "; I\n120 RETURN\n');
      await page.click('#program .row:nth-child(6) .t-l');
      await page.click('#run');
      await pausedAt(page, 110);
      const width = await page.evaluate(() => document.documentElement.scrollWidth);
      check(width <= viewport.width, `the page is ${width} px wide in a ${viewport.width} px window`);
      const columns = await page.evaluate(() => window.basicPage.terminal.cols);
      check(columns >= 40, `only ${columns} columns`);
      await page.screenshot({ path: path.join(ARTIFACTS, `page-${name}.png`) });
      await page.close();
    }
  });

  // ---- The keyboard, screen readers, the state shown, typing never raced --

  // Who has the focus: an element's id, 'terminal' for the terminal's input
  // box, or the tag name.
  const focusOf = (page) => page.evaluate(() => {
    const element = document.activeElement;
    if (element === window.basicPage.terminal.textarea) return 'terminal';
    return element ? element.id || element.tagName.toLowerCase() : null;
  });
  const holding = (page) => page.evaluate(() => ({ text: window.basicPage.editor.text, cursor: window.basicPage.editor.cursor }));

  await test('the first paint: English labels and a loading notice in the markup, the texts of page.js', async () => {
    // The page's own script held back: what the markup shows by itself (in
    // a browser of its own, with no service worker to serve the script).
    const held = await launch({ serviceWorkers: 'block' });
    const bare = await held.context.newPage();
    await bare.route('**/page.js', (route) => route.abort());
    await bare.goto(url);
    const page = await open(context, url);
    await page.evaluate(() => window.basicPage.setLanguage('en'));
    const english = await page.evaluate(() => window.basicPage.texts());
    const named = await bare.$$eval('[data-text], [data-hint], [data-label], [data-placeholder]', (elements) => elements.map((element) => ({
      id: element.id || element.outerHTML.slice(0, 60),
      text: element.dataset.text && [element.dataset.text, element.textContent],
      hint: element.dataset.hint && [element.dataset.hint, element.title],
      label: element.dataset.label && [element.dataset.label, element.getAttribute('aria-label')],
      placeholder: element.dataset.placeholder && [element.dataset.placeholder, element.placeholder],
    })));
    check(named.length > 20, `only ${named.length} elements name a text`);
    const wrong = [];
    for (const element of named) {
      for (const what of ['text', 'hint', 'label', 'placeholder']) {
        if (element[what] && element[what][1] !== english[element[what][0]]) wrong.push(`${element.id} ${what}: ${JSON.stringify(element[what][1])}`);
      }
    }
    check(wrong.length === 0, `the markup differs from page.js's English texts:\n${wrong.join('\n')}`);
    equal(await bare.locator('#notice').textContent(), english.loading, 'the notice before the script runs');
    equal(await bare.locator('#run').textContent(), 'Run', 'the Run button before the script runs');
    await held.context.close();
    fs.rmSync(held.profile, { recursive: true, force: true });
    await page.close();
  });

  await test('keys: Ctrl-V and a context-menu paste type lines; Tab and Esc Tab leave the terminal; Ctrl-C breaks a run with text selected', async () => {
    const page = await open(context, url);
    // Ctrl-V pastes what the clipboard holds, a line at a time.
    await page.evaluate(() => navigator.clipboard.writeText('10 PRINTLN "pasted"\nLIST\n'));
    await type(page, '');
    await page.keyboard.press('Control+v');
    await idle(page);
    check((await screen(page)).endsWith('> 10 PRINTLN "pasted"\n> LIST\n10 PRINTLN "pasted"\n> '), `after Ctrl-V:\n${await screen(page)}`);
    // The context menu's Paste: a right click readies the input box under
    // the mouse, and the browser hands the paste to it.
    await page.click('#terminal .xterm-screen', { button: 'right' });
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', '20 PRINTLN "menu"\nRUN\n');
      document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await idle(page);
    check((await screen(page)).endsWith('> 20 PRINTLN "menu"\n> RUN\npasted\nmenu\n> '), `after the menu's Paste:\n${await screen(page)}`);
    // Tab on an empty line leaves; on a typed one it stays, and after Escape
    // Shift+Tab goes back to the box before the terminal, the line kept.
    await page.keyboard.press('Tab');
    check(await focusOf(page) !== 'terminal', 'Tab on an empty line stayed in the terminal');
    await type(page, 'PRINTLN 1');
    await page.keyboard.press('Tab');
    equal(await focusOf(page), 'terminal', 'the focus after Tab on a typed line');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Shift+Tab');
    equal(await focusOf(page), 'new-line', 'the focus after Escape, Shift+Tab');
    equal(JSON.stringify(await holding(page)), JSON.stringify({ text: 'PRINTLN 1', cursor: 9 }), 'the line held');
    // Ctrl-Shift-C copies and drops nothing; Ctrl-C with text selected
    // copies at the prompt and breaks a run.
    await page.evaluate(() => window.basicPage.terminal.select(0, 0, 6));
    await type(page, '');
    await page.keyboard.press('Control+Shift+C');
    await waitFor(page, async () => (await page.evaluate(() => navigator.clipboard.readText())) === ' #### ', 'the copy');
    check((await screen(page)).endsWith('\n> PRINTLN 1'), `Ctrl-Shift-C changed the line:\n${await screen(page)}`);
    await page.keyboard.press('Control+u');
    // The line stored first: a Ctrl-C while RUN still waits to be typed
    // would drop it at the prompt instead of breaking the run.
    await type(page, '30 GOTO 30\n');
    await idle(page);
    await type(page, 'RUN\n');
    await waitFor(page, () => page.evaluate(() => window.basicPage.session.activity() === 'running'), 'the run');
    await page.waitForTimeout(200);
    await page.evaluate(() => window.basicPage.terminal.select(0, 0, 6));
    await page.keyboard.press('Control+c');
    await idle(page);
    check((await output(page)).endsWith('*** Break in line 30\n> '), `Ctrl-C with a selection during a run: ${JSON.stringify((await output(page)).slice(-80))}`);
    await page.close();
  });

  await test('focus: every control in order by Tab with a visible ring; Run hands the focus to the terminal, Step, a list and Share keep it', async () => {
    const page = await open(context, url);
    await enterProgram(page, '10 INPUT "N? ", N\n20 PRINTLN N * 2\n');
    // Forward from the first control, through every control once.
    await page.focus('#run');
    const order = [];
    const unringed = [];
    for (let i = 0; i < 20; ++i) {
      if (i > 0) await page.keyboard.press('Tab');
      const at = await focusOf(page);
      if (order.includes(at) || at === 'body') break;
      order.push(at);
      const ring = await page.evaluate(() => {
        const element = document.activeElement;
        if (element === window.basicPage.terminal.textarea) {
          const frame = getComputedStyle(document.getElementById('terminal'));
          return frame.borderTopColor !== 'rgba(0, 0, 0, 0)' && parseFloat(frame.borderTopWidth) >= 2;
        }
        const style = getComputedStyle(element);
        return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
      });
      if (!ring) unringed.push(at);
    }
    equal(order.join(' '), 'run step speed examples open download share manual-open language programs-open program new-line terminal smaller bigger', 'the order of Tab');
    check(unringed.length === 0, `no focus ring on ${unringed.join(', ')}`);
    // Run from the keyboard: the terminal takes the INPUT answer.
    await page.focus('#run');
    await page.keyboard.press('Enter');
    await idle(page, false);
    equal(await focusOf(page), 'terminal', 'the focus after Run');
    await page.keyboard.type('4\n');
    await idle(page);
    check((await screen(page)).endsWith('N? 4\n8.000000000000000\n> '), 'the answer typed after Run');
    // Step keeps the focus, until INPUT waits and Step cannot be used.
    await page.focus('#step');
    await page.keyboard.press('Enter');
    await pausedAt(page, 10);
    equal(await focusOf(page), 'step', 'the focus after a step');
    await page.keyboard.press('Enter');
    await idle(page, false);
    equal(await focusOf(page), 'terminal', 'the focus once INPUT waits');
    await page.keyboard.type('1\n');
    await pausedAt(page, 20);
    await page.keyboard.press('F8');
    await idle(page);
    // From the keyboard a list and Share keep the focus; arrows on the
    // closed list of examples load nothing.
    await page.focus('#examples');
    await page.keyboard.press('ArrowDown');
    await page.waitForTimeout(300);
    check(!(await screen(page)).includes('LOAD'), 'an arrow on the examples loaded one');
    // The program typed is not saved: the page asks before it goes.
    page.once('dialog', (dialog) => dialog.accept());
    await page.selectOption('#examples', 'squares');
    await waitFor(page, async () => (await screen(page)).includes('LOAD "squares"'), 'the LOAD of the example');
    await idle(page);
    equal(await focusOf(page), 'examples', 'the focus after picking an example by keyboard');
    await page.focus('#share');
    await page.keyboard.press('Enter');
    await waitFor(page, () => page.evaluate(() => location.hash.startsWith('#program=')), 'the address');
    equal(await focusOf(page), 'share', 'the focus after Share by keyboard');
    // With the mouse the focus goes back to the terminal.
    await page.click('#share');
    await waitFor(page, async () => (await focusOf(page)) === 'terminal', 'the focus back in the terminal after a click');
    await page.close();
  });

  await test('state: the indicator and Stop follow the run; Stop at the prompt keeps the line; the notice never says what no longer holds', async () => {
    const page = await open(context, url);
    const shown = () => page.evaluate(() => ({
      activity: document.getElementById('activity').textContent || null,
      stop: !document.getElementById('stop').disabled,
    }));
    const texts = await page.evaluate(() => window.basicPage.texts());
    // Lines stored one after another never show a run.
    await page.evaluate(() => {
      window.stopSeen = false;
      new MutationObserver(() => {
        if (!document.getElementById('stop').disabled) window.stopSeen = true;
      }).observe(document.getElementById('stop'), { attributes: true });
    });
    const lines = [];
    for (let i = 1; i <= 30; ++i) lines.push(`${i * 10} PRINTLN ${i}`);
    await page.evaluate((text) => window.basicPage.session.typed(text), lines.join('\r') + '\r');
    await idle(page);
    equal(await page.evaluate(() => window.stopSeen), false, 'Stop was enabled while lines were stored');
    equal(JSON.stringify(await shown()), JSON.stringify({ activity: null, stop: false }), 'at the prompt');
    // Stop at the prompt (its key) prints nothing and drops nothing.
    await type(page, 'PRINTLN 5');
    const before = await screen(page);
    await page.keyboard.press('Shift+F5');
    await page.evaluate(() => window.basicPage.workbench.stop());
    await page.waitForTimeout(200);
    equal(await screen(page), before, 'the screen after Stop at the prompt');
    equal((await holding(page)).text, 'PRINTLN 5', 'the line after Stop at the prompt');
    await page.keyboard.press('Control+u');
    // Running, waiting for an answer, paused: each shown, Stop there.
    await enterProgram(page, '10 INPUT "N? ", N\n20 IF N = 0 THEN GOTO 40\n30 GOTO 30\n40 PRINTLN N\n');
    await type(page, 'RUN\n');
    await idle(page, false);
    equal(JSON.stringify(await shown()), JSON.stringify({ activity: texts.activityInput, stop: true }), 'while INPUT waits');
    // A notice of a refusal goes once it no longer holds.
    await page.click('#share');
    equal(await notice(page), texts.notAtPrompt, 'the notice while INPUT waits');
    await type(page, '1\n');
    await waitFor(page, async () => (await shown()).activity === texts.activityRunning, 'the run shown');
    equal((await shown()).stop, true, 'Stop while running');
    check(await notice(page) !== texts.notAtPrompt, 'the notice still says INPUT waits');
    await page.click('#share');
    equal(await notice(page), texts.running, 'the notice while running');
    await page.click('#stop');
    await idle(page);
    equal(await notice(page), texts.hint, 'the notice after the run');
    await page.click('#program .row:nth-child(4) .t-l');
    await page.click('#run');
    await idle(page, false);
    await type(page, '0\n');
    await pausedAt(page, 40);
    equal(JSON.stringify(await shown()), JSON.stringify({ activity: texts.activityPaused, stop: true }), 'while paused');
    await page.click('#continue');
    await idle(page);
    equal(JSON.stringify(await shown()), JSON.stringify({ activity: null, stop: false }), 'after the run');
    // What just happened gives way at a language switch.
    await page.click('#share');
    await waitFor(page, async () => (await notice(page)) === texts.sharedCopied, 'the notice after Share');
    await page.selectOption('#language', 'pt');
    await idle(page);
    const portuguese = await page.evaluate(() => window.basicPage.texts());
    equal(await notice(page), portuguese.hint, 'the notice after the switch');
    await page.selectOption('#language', 'en');
    await idle(page);
    await page.close();
  });

  await test('typing is never raced: a link opened with the CPU slowed 10x loads first, the lines typed at once follow (ten times)', async () => {
    const first = await open(context, url);
    const program = '10 PRINTLN "shared"\n20 PRINTLN "A" ; 1 / 3\n';
    const link = `${url}#program=${await first.evaluate((text) => window.basicPage.packProgram(new TextEncoder().encode(text)), program)}`;
    // The banner as a page shows it, up to its first prompt.
    const banner = (await screen(first)).slice(0, -'> '.length);
    await first.close();
    const expected = `${banner}> LOAD "shared"\n> LIST\n${program}> PRINTLN 6 * 7\n42.000000000000000\n> `;
    const took = [];
    for (let round = 0; round < 10; ++round) {
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 10 });
      const start = Date.now();
      await page.goto(link, { waitUntil: 'commit' });
      const input = page.locator('.xterm-helper-textarea');
      await input.waitFor({ state: 'attached', timeout: 60000 });
      await input.focus();
      await page.keyboard.type('LIST\nPRINTLN 6 * 7\n');
      await page.waitForFunction((text) => {
        const buffer = window.basicPage.terminal.buffer.active;
        const rows = [];
        for (let i = 0; i < buffer.length; ++i) rows.push(buffer.getLine(i).translateToString(true));
        return rows.join('\n').replace(/\n+$/, '').endsWith('42.000000000000000\n> ');
      }, null, { timeout: 60000 }).catch(() => {});
      took.push(Date.now() - start);
      equal(await screen(page), expected, `the screen in round ${round + 1}`);
      await page.close();
    }
    console.log(`     rounds took ${took.join(', ')} ms`);
  });

  await test('a line half typed is kept while the page types its own line (an example, the language), then put back', async () => {
    const page = await open(context, url);
    for (const [what, pick, shows] of [
      ['picking an example', () => page.selectOption('#examples', 'squares'), '> LOAD "squares"\n'],
      ['the language switch', () => page.selectOption('#language', 'pt'), '> LANG PT\nPortugues\n'],
      ['the language switch back', () => page.selectOption('#language', 'en'), '> LANG EN\nEnglish\n'],
    ]) {
      await type(page, 'PRINTLN 6 * 7');
      for (let i = 0; i < 4; ++i) await page.keyboard.press('ArrowLeft');
      const before = await screen(page);
      await pick();
      await waitFor(page, async () => (await screen(page)).endsWith(`${shows}> PRINTLN 6 * 7`), `the line of ${what}`);
      await idle(page);
      equal((await screen(page)).slice(before.length - '> PRINTLN 6 * 7'.length), `${shows}> PRINTLN 6 * 7`, `the screen after ${what}`);
      equal(JSON.stringify(await holding(page)), JSON.stringify({ text: 'PRINTLN 6 * 7', cursor: 9 }), `the line held after ${what}`);
      await type(page, '1');
      await page.keyboard.press('Enter');
      await idle(page);
      check((await screen(page)).endsWith('> PRINTLN 61 * 7\n427.000000000000000\n> '), `the line run after ${what}: ${JSON.stringify((await screen(page)).slice(-40))}`);
    }
    await page.close();
  });

  await test('resizing while a wrapped line is edited: its rows on the screen are the line held, the cursor where it is', async () => {
    const page = await open(context, url);
    await type(page, `PRINTLN "${'abcdefghij'.repeat(15)}"`);
    for (let i = 0; i < 20; ++i) await page.keyboard.press('ArrowLeft');
    for (const width of [700, 1200, 500, 1000]) {
      const cols = await page.evaluate(() => window.basicPage.terminal.cols);
      await page.setViewportSize({ width, height: 700 });
      await page.waitForFunction((before) => window.basicPage.terminal.cols !== before && window.basicPage.editor.active, cols);
      await page.waitForTimeout(100);
      const shown = await page.evaluate(() => {
        const { terminal, editor } = window.basicPage;
        const buffer = terminal.buffer.active;
        const line = `> ${editor.text}`;
        const count = Math.ceil(line.length / terminal.cols);
        const rows = [];
        let last = buffer.length - 1;
        while (last > 0 && buffer.getLine(last).translateToString(true) === '') --last;
        for (let i = last - count + 1; i <= last; ++i) rows.push(buffer.getLine(i).translateToString(true));
        const at = 2 + editor.cursor;
        return {
          rows, line, cols: terminal.cols,
          cursor: [buffer.cursorX, buffer.baseY + buffer.cursorY - (last - count + 1)],
          expected: [at % terminal.cols, Math.floor(at / terminal.cols)],
        };
      });
      equal(shown.rows.join(''), shown.line, `the rows at ${shown.cols} columns`);
      check(shown.rows.slice(0, -1).every((row) => row.length === shown.cols), `rows not full at ${shown.cols} columns: ${JSON.stringify(shown.rows)}`);
      equal(JSON.stringify(shown.cursor), JSON.stringify(shown.expected), `the cursor at ${shown.cols} columns`);
    }
    await page.keyboard.type('Z');
    await page.keyboard.press('Enter');
    await idle(page);
    check((await output(page)).endsWith(`${'abcdefghij'.repeat(13)}aZbcdefghijabcdefghij\n> `), `the line run: ${JSON.stringify((await output(page)).slice(-60))}`);
    await page.close();
  });

  await test('the text size control: bigger and smaller, remembered after a reload; on a phone the terminal reads 14 px and the controls are one row', async () => {
    const page = await open(context, url);
    const size = () => page.evaluate(() => window.basicPage.terminal.options.fontSize);
    const start = await size();
    const cols = await page.evaluate(() => window.basicPage.terminal.cols);
    await page.click('#bigger');
    await page.click('#bigger');
    const bigger = await size();
    check(bigger > start, `the size after A+ twice: ${bigger}, before ${start}`);
    check(await page.evaluate(() => window.basicPage.terminal.cols) < cols, 'the terminal kept its columns with a bigger font');
    await page.reload();
    await idle(page);
    equal(await size(), bigger, 'the size after a reload');
    await page.click('#smaller');
    check(await size() < bigger, 'A- made nothing smaller');
    await page.evaluate(() => localStorage.removeItem('basic.fontSize'));
    await page.close();
    // A phone, at first paint and ready.
    const phone = await context.newPage();
    await phone.setViewportSize({ width: 390, height: 740 });
    await phone.goto(url);
    await phone.screenshot({ path: path.join(ARTIFACTS, 'page-phone-start.png') });
    await idle(phone);
    const fontSize = await phone.evaluate(() => window.basicPage.terminal.options.fontSize);
    check(fontSize >= 14, `the terminal's font on a phone: ${fontSize} px`);
    const rows = await phone.$$eval('header > *, .controls > *', (elements) => [...new Set(elements
      .filter((element) => element.offsetParent !== null && element.getClientRects().length > 0)
      .map((element) => Math.round(element.getBoundingClientRect().top)))]);
    check(rows.length === 1 || Math.max(...rows) - Math.min(...rows) < 10, `the controls stand in rows at ${rows.join(', ')} px`);
    equal(await phone.evaluate(() => document.documentElement.scrollWidth), 390, 'the page width');
    // The rest is behind More, by keyboard too.
    await phone.focus('#more');
    await phone.keyboard.press('Enter');
    check(await phone.locator('#examples').isVisible(), 'the examples are not shown after More');
    await phone.keyboard.press('Tab');
    equal(await focusOf(phone), 'examples', 'the focus after More, Tab');
    await phone.screenshot({ path: path.join(ARTIFACTS, 'page-phone-more.png') });
    await phone.keyboard.press('Escape');
    equal(await focusOf(phone), 'more', 'the focus after Escape in the panel');
    check(!(await phone.locator('#examples').isVisible()), 'the panel stayed open after Escape');
    await phone.close();
  });

  await test('accessibility: axe finds nothing serious in either language; the terminal reads out its output and is named', async () => {
    const axe = fs.readFileSync(path.join(ROOT, 'web/node_modules/axe-core/axe.min.js'), 'utf8');
    for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 740 }]) {
      const page = await context.newPage();
      await page.setViewportSize(viewport);
      await page.goto(url);
      await idle(page);
      await page.evaluate(axe);
      // The terminal's mode for screen readers: its output goes to a live region.
      await type(page, 'PRINTLN "read me"\n');
      await idle(page);
      equal(await page.evaluate(() => window.basicPage.terminal.options.screenReaderMode), true, 'the screen reader mode');
      await waitFor(page, async () => (await page.locator('.xterm .live-region[aria-live]').textContent()).includes('read me'), 'the output in the live region');
      // A paused run: the pane, the variables and the GOSUB stack full.
      await enterProgram(page, '10 LET I = 0\n20 GOSUB 100\n30 IF I < 3 THEN GOTO 20\n100 INC I\n110 PRINTLN I\n120 RETURN\n');
      await page.click('#program .row:nth-child(5) .t-l');
      await page.click('#run');
      await pausedAt(page, 110);
      if (viewport.width < 800) await page.click('#more');
      for (const language of ['en', 'pt']) {
        await page.evaluate((chosen) => window.basicPage.setLanguage(chosen), language);
        const texts = await page.evaluate(() => window.basicPage.texts());
        equal(await page.getAttribute('.xterm-helper-textarea', 'aria-label'), texts.terminalInput, `the terminal's name in ${language}`);
        equal(await page.getAttribute('#examples', 'aria-label'), texts.examples, `the examples' name in ${language}`);
        const found = await page.evaluate(async () => {
          const result = await window.axe.run(document, { resultTypes: ['violations'] });
          return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
            .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((node) => node.target.join(' ')).join(', ')}`);
        });
        check(found.length === 0, `axe at ${viewport.width} px in ${language}:\n${found.join('\n')}`);
      }
      await page.evaluate(() => window.basicPage.setLanguage('en'));
      await page.click('#stop');
      await idle(page);
      await page.close();
    }
  });
} finally {
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
  server.kill();
}

// Serves `folder` (by web/serve, or `plain`: as a host that sends no
// headers), opens it in a browser of its own and runs `body` with the page
// once its prompt is ready, and the server.
async function inOwnBrowser(plain, folder, body) {
  const served = await startServer(plain, folder);
  const browser = await launch();
  try {
    const page = await browser.context.newPage();
    await page.goto(served.url);
    await idle(page, true, 20000);
    await body(page, served);
  } finally {
    await browser.context.close();
    fs.rmSync(browser.profile, { recursive: true, force: true });
    served.server.kill();
  }
}

await test('from a static host without headers the service worker makes the page work', () =>
  inOwnBrowser(true, PAGE, async (page) => {
    equal(await page.evaluate(() => self.crossOriginIsolated), true, 'cross-origin isolated');
    await type(page, 'PRINTLN 6 * 7\n');
    await idle(page);
    check((await output(page)).endsWith('42.000000000000000\n> '), 'the line ran');
  }));

// The page in a frame of a lesson page, which sends no isolation headers
// and holds the frame as docs/web.md shows it; the page comes from web/serve
// on another host name (localhost against 127.0.0.1) and port. Runs `body`
// with the frame (given the page's keyboard) and the lesson page.
async function inLessonFrame(body) {
  const inner = await startServer(false);
  const lesson = fs.mkdtempSync(path.join(os.tmpdir(), 'basic-lesson-'));
  const snippet = /```html\n(<iframe[^]*?)```/.exec(fs.readFileSync(path.join(ROOT, 'docs/web.md'), 'utf8'))[1];
  fs.writeFileSync(path.join(lesson, 'index.html'),
    `<!DOCTYPE html>\n<title>A lesson</title>\n<p>Try it:</p>\n${snippet.replace(/src="[^"]*"/, `src="${inner.url}"`)}`);
  const outer = await startServer(true, lesson);
  const browser = await launch();
  try {
    const page = await browser.context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    // Asked before a program that is not saved is replaced: yes.
    page.on('dialog', (dialog) => dialog.accept());
    await page.goto(outer.url.replace('localhost', '127.0.0.1'));
    const frame = page.frames().find((f) => f !== page.mainFrame());
    frame.keyboard = page.keyboard;
    await idle(frame, true, 20000);
    equal(await frame.evaluate(() => [self.crossOriginIsolated, Channel.SHARED].join()), 'false,false', 'isolated, shared memory');
    await body(frame, page);
    check(errors.length === 0, errors.join('\n'));
  } finally {
    await browser.context.close();
    fs.rmSync(browser.profile, { recursive: true, force: true });
    fs.rmSync(lesson, { recursive: true, force: true });
    outer.server.kill();
    inner.server.kill();
  }
}

await test('in a frame of a lesson page of another site, not isolated: a run, INPUT, SLEEP and Stop', () =>
  inLessonFrame(async (frame, page) => {
    // A program, its INPUT answered, a SLEEP.
    await type(frame, '10 INPUT "N? ", N\n20 SLEEP 300\n30 PRINTLN N * 2\nRUN\n');
    await idle(frame, false);
    const answeredAt = Date.now();
    await type(frame, '21\n');
    await idle(frame);
    const slept = Date.now() - answeredAt;
    check(slept >= 300 && slept < 3000, `SLEEP 300 took ${slept} ms`);
    check((await screen(frame)).endsWith('> RUN\nN? 21\n42.000000000000000\n> '), `the screen:\n${await screen(frame)}`);
    // The deepest wait: INPUT at the end of the longest chain of jumps a
    // typed GOTO runs, one line within another (twice: the second time the
    // lines are compiled), all of it put away while INPUT waits.
    let chain = '';
    for (let line = 1; line < 127; ++line) chain += `${line} GOTO ${line + 1}\n`;
    await frame.evaluate((text) => window.basicPage.session.loadFile('chain', new TextEncoder().encode(text)), `${chain}127 INPUT N\n`);
    await idle(frame);
    for (const answer of [5, 6]) {
      await type(frame, 'GOTO 1\n');
      await idle(frame, false);
      await type(frame, `${answer}\nPRINTLN N\n`);
      await idle(frame);
      check((await output(frame)).endsWith(`${answer}.000000000000000\n> `), `the answer at the end of the chain: ${JSON.stringify((await output(frame)).slice(-60))}`);
    }
    // Stop breaks a loop that never waits, and a long SLEEP, at once.
    for (const program of ['10 GOTO 10', '10 SLEEP 60000']) {
      await type(frame, `CLEAR\n${program}\nRUN\n`);
      await waitFor(frame, () => frame.evaluate(() => window.basicPage.session.running), 'the run');
      await frame.waitForTimeout(300);
      const before = (await output(frame)).length;
      const stopAt = Date.now();
      await frame.click('#stop');
      await idle(frame);
      const took = Date.now() - stopAt;
      check(took < 1000, `Stop of ${program} took ${took} ms`);
      equal((await output(frame)).slice(before), '\n*** Break in line 10\n> ', `the output after Stop of ${program}`);
    }
    await page.screenshot({ path: path.join(ARTIFACTS, 'page-in-a-frame.png') });
  }));

await test('in a frame of a lesson page of another site, not isolated: typed transcripts print what the terminal version prints', () =>
  inLessonFrame((frame) => compareTranscripts(frame)));

// Waits until the service worker keeps every file of the page in `folder`,
// in one cache named after their version: answers its name and the basic.js
// it keeps. (It asks nothing of the service worker: a request would put off
// the worker's update.)
function keptCache(page, folder) {
  const files = JSON.parse(/^const FILES = (.*);$/m.exec(fs.readFileSync(path.join(folder, 'sw.js'), 'utf8'))[1]);
  check(files.includes('basic-async.wasm') && files.includes('index.html'), `the files to keep: ${files}`);
  return waitFor(page, () => page.evaluate(async (count) => {
    const names = await caches.keys();
    if (names.length !== 1 || (await (await caches.open(names[0])).keys()).length !== count) return null;
    return { name: names[0], script: await (await caches.match('basic.js')).text() };
  }, files.length), 'the files kept', 20000);
}

await test('offline: a page opened once reloads from the service worker\'s files, isolated, and runs a program', () =>
  // A host that sends no headers: what the service worker keeps must be
  // served with the isolation headers too.
  inOwnBrowser(true, PAGE, async (page, served) => {
    await keptCache(page, PAGE);
    served.server.kill();
    await page.context().setOffline(true);
    await page.reload();
    await idle(page, true, 20000);
    equal(await page.evaluate(() => self.crossOriginIsolated), true, 'cross-origin isolated offline');
    await type(page, '10 PRINTLN 6 * 7\nRUN\n');
    await idle(page);
    check((await screen(page)).endsWith('> RUN\n42.000000000000000\n> '), `the run offline:\n${await screen(page)}`);
    check(await page.locator('#examples option').count() > 1, 'no examples offline');
  }));

await test('an update of the page replaces the files the service worker keeps', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'basic-page-'));
  fs.cpSync(PAGE, folder, { recursive: true });
  try {
    await inOwnBrowser(true, folder, async (page) => {
      const before = await keptCache(page, folder);
      // A new build: one file changed, and with it the version.
      fs.appendFileSync(path.join(folder, 'basic.js'), '\n// updated\n');
      check(spawnSync(path.join(ROOT, 'web/assemble'), [folder]).status === 0, 'web/assemble failed');
      await page.reload();
      await idle(page, true, 20000);
      const after = await waitFor(page, async () => {
        const now = await keptCache(page, folder);
        return now.name !== before.name && now;
      }, 'the new version kept', 20000);
      check(!before.script.endsWith('// updated\n') && after.script.endsWith('// updated\n'), 'the kept basic.js is not the new one');
    });
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

await test('the page can be installed: its manifest, icons and service worker', () =>
  inOwnBrowser(false, PAGE, async (page) => {
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
    const session = await page.context().newCDPSession(page);
    const manifest = await session.send('Page.getAppManifest');
    equal(JSON.stringify(manifest.errors), '[]', 'the manifest\'s errors');
    const parsed = JSON.parse(manifest.data);
    equal([parsed.name, parsed.display, parsed.start_url].join(), 'basic,standalone,./', 'name, display, start_url');
    for (const icon of parsed.icons) {
      const size = await page.evaluate(async (src) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        return `${image.naturalWidth}x${image.naturalHeight}`;
      }, icon.src);
      equal(size, icon.sizes, `the size of ${icon.src}`);
    }
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    equal(JSON.stringify(installabilityErrors), '[]', 'why it cannot be installed');
  }));

// ---- Keeping the work, lessons, the manual ---------------------------------
// Each test in a browser of its own, whose storage starts empty; pages of
// one test share it, as tabs of one browser do.

// A page of the same browser, keeping what earlier pages kept, with the
// scripts `before` run before its own; its dialogs are answered as
// answerDialogs says.
async function visit(context, address, ...before) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  answerDialogs(page);
  for (const script of before) await page.addInitScript(script);
  await page.goto(address);
  await idle(page, true, 20000);
  return page;
}

// Answers the page's confirm and prompt dialogs with `page.answer` (true,
// false, or the text of a prompt's answer) and keeps their messages; a
// warning before the page closes is kept as "beforeunload" and let go.
function answerDialogs(page) {
  page.dialogs = [];
  page.answer = true;
  page.on('dialog', (dialog) => {
    page.dialogs.push(dialog.type() === 'beforeunload' ? 'beforeunload' : dialog.message());
    if (dialog.type() === 'beforeunload') dialog.accept();
    else if (page.answer === false) dialog.dismiss();
    else dialog.accept(typeof page.answer === 'string' ? page.answer : undefined);
  });
}

// What the page's interpreter prints for the lines typed.
async function typedOutput(page, lines) {
  await idle(page);
  const before = (await output(page)).length;
  await type(page, lines);
  await idle(page);
  return (await output(page)).slice(before);
}

// A #program= link (with more parameters after it), as Share makes it.
function linkOf(address, program, more = '') {
  return `${address}#program=${zlib.deflateRawSync(Buffer.from(program)).toString('base64url')}${more}`;
}

const programRows = (page) => paneLines(page).then((lines) => lines.join('\n'));
const pageTexts = (page) => page.evaluate(() => window.basicPage.texts());

async function inFreshBrowser(name, body) {
  await test(name, async () => {
    const browser = await launch();
    try {
      await body(browser.context);
    } finally {
      await browser.context.close();
      fs.rmSync(browser.profile, { recursive: true, force: true });
    }
  });
}

const keepServer = await startServer(false);
const keepUrl = keepServer.url;
try {
  await inFreshBrowser('kept work: a reload and a new tab bring the program back, changed or saved, with its file', async (context) => {
    let page = await visit(context, keepUrl);
    await type(page, '10 PRINTLN "kept"\n20 END\n');
    await idle(page);
    await page.reload();
    await idle(page);
    equal(await programRows(page), '10 PRINTLN "kept"\n20 END', 'the program after a reload');
    equal(await notice(page), (await pageTexts(page)).restored, 'the notice after a reload');
    equal(await typedOutput(page, 'LIST\n'), '10 PRINTLN "kept"\n20 END\n> ', 'LIST after a reload');
    // Saved, then changed: a closed tab and a new one bring back the change,
    // still counted as not saved, and the file it was saved to.
    await type(page, 'SAVE "first"\n30 REM changed\n');
    await idle(page);
    await page.close();
    page = await visit(context, keepUrl);
    equal(await programRows(page), '10 PRINTLN "kept"\n20 END\n30 REM changed', 'the program in a new tab');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    equal(download.suggestedFilename(), 'first.bas', 'the name of the download in the new tab');
    page.answer = false;
    await page.selectOption('#examples', 'squares');
    await waitFor(page, () => page.dialogs.length === 1, 'the question before the example replaces the change');
    // EXIT ends the session; the new one starts with the work too.
    await type(page, 'EXIT\n');
    await waitFor(page, () => page.evaluate(() => window.basicPage.session.ended), 'the end of the session');
    await page.keyboard.press('Enter');
    await idle(page);
    equal(await programRows(page), '10 PRINTLN "kept"\n20 END\n30 REM changed', 'the program in a new session');
    check(page.errors.length === 0, page.errors.join('\n'));
    await page.close();
  });

  await inFreshBrowser('the tab warns before it closes only when changed work could not be kept', async (context) => {
    const failingWrites = () => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...values) {
        if (this.name === 'work') throw new DOMException('The quota is used up', 'QuotaExceededError');
        return put.apply(this, values);
      };
    };
    const noStorage = () => Object.defineProperty(window, 'indexedDB', { get: () => undefined });
    const cases = [
      { name: 'kept', before: null, typed: '10 PRINTLN 1\n', warns: false },
      { name: 'writes fail', before: failingWrites, typed: '10 PRINTLN 1\n', warns: true },
      { name: 'no IndexedDB', before: noStorage, typed: '10 PRINTLN 1\n', warns: true },
      { name: 'writes fail, no program changed', before: failingWrites, typed: 'PRINTLN 1\n', warns: false },
      { name: 'writes fail, the change saved', before: failingWrites, typed: '10 PRINTLN 1\nSAVE "safe"\n', warns: false },
    ];
    for (const c of cases) {
      const page = await visit(context, keepUrl, forgetWork, ...(c.before ? [c.before] : []));
      equal(await typedOutput(page, c.typed).then((text) => text.includes('ERROR')), false, `${c.name}: an error`);
      const closed = new Promise((resolve) => page.once('close', resolve));
      await page.close({ runBeforeUnload: true });
      await Promise.race([closed, page.waitForTimeout(3000)]);
      equal(page.dialogs.join(), c.warns ? 'beforeunload' : '', `${c.name}: a warning before the tab closed`);
      if (!page.isClosed()) await page.close();
    }
  });

  await inFreshBrowser('Examples, Open, My programs and a link ask before they replace a program SAVE has not kept', async (context) => {
    const page = await visit(context, keepUrl);
    const file = path.join(os.tmpdir(), 'opened.bas');
    fs.writeFileSync(file, '10 PRINTLN "opened"\n');
    await type(page, '10 PRINTLN "other"\nSAVE "other"\n');
    const ways = [
      ['an example', () => page.selectOption('#examples', 'squares'), '10 REM print the first five squares'],
      ['Open', () => page.setInputFiles('#file', file), '10 PRINTLN "opened"'],
      ['My programs', async () => {
        await page.click('#programs-open');
        await page.click('#programs-list li:has-text("other") button:has-text("Open")');
      }, '10 PRINTLN "other"'],
    ];
    for (const [way, replace, first] of ways) {
      await type(page, 'CLEAR\n10 PRINTLN "mine"\n');
      await idle(page);
      const asked = page.dialogs.length;
      page.answer = false;
      await replace();
      await waitFor(page, () => page.dialogs.length === asked + 1, `the question before ${way}`);
      equal(page.dialogs[asked], (await pageTexts(page)).replaceUnsaved, `the question before ${way}`);
      await page.keyboard.press('Escape');  // the list, when it is open
      await page.waitForTimeout(300);
      equal(await programRows(page), '10 PRINTLN "mine"', `the program after ${way} was declined`);
      page.answer = true;
      await replace();
      await page.waitForFunction((line) => window.basicPage.workbench.rowText(0) === line, first);
      await idle(page);
      // What came from a file counts as kept: replacing it asks nothing.
      await page.selectOption('#examples', 'times');
      await page.waitForFunction(() => window.basicPage.workbench.rowText(0).includes('Times table'));
      equal(page.dialogs.length, asked + 2, `the questions around ${way}`);
    }
    // A link opened in another tab, in Portuguese, over a change not kept.
    await page.selectOption('#language', 'pt');
    await type(page, 'CLEAR\n10 PRINTLN "mine"\n');
    await idle(page);
    for (const accept of [false, true]) {
      const tab = await context.newPage();
      answerDialogs(tab);
      tab.answer = accept;
      await tab.goto(linkOf(keepUrl, '10 PRINTLN "linked"\n'));
      await idle(tab, true, 20000);
      await tab.waitForTimeout(500);
      equal(tab.dialogs.length, 1, `the questions before the link (${accept ? 'accepted' : 'declined'})`);
      equal(tab.dialogs[0], (await pageTexts(tab)).replaceUnsaved, 'the question in Portuguese');
      check(tab.dialogs[0].startsWith('O programa'), `the question is not in Portuguese: ${tab.dialogs[0]}`);
      equal(await programRows(tab), accept ? '10 PRINTLN "linked"' : '10 PRINTLN "mine"', 'the program after the question');
      await tab.close();
    }
    await page.close();
  });

  await inFreshBrowser('My programs: open, rename, delete and download each under its own name', async (context) => {
    const page = await visit(context, keepUrl);
    await type(page, '10 PRINTLN "untitled"\n');
    await idle(page);
    let [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    equal(download.suggestedFilename(), 'program.bas', 'the download of a program never saved');
    await type(page, 'CLEAR\n10 PRINTLN "alpha"\nSAVE "alpha"\nCLEAR\n10 PRINTLN "beta"\nSAVE "beta"\n');
    await idle(page);
    const listed = () => page.locator('#programs-list .program-name').allTextContents();
    await page.click('#programs-open');
    await waitFor(page, async () => (await listed()).join(' ') === 'alpha beta', 'the list');
    [download] = await Promise.all([page.waitForEvent('download'),
      page.click('#programs-list li:has-text("alpha") button:has-text("Download")')]);
    equal(download.suggestedFilename(), 'alpha.bas', 'the name of the download from the list');
    const saved = path.join(os.tmpdir(), 'alpha-downloaded.bas');
    await download.saveAs(saved);
    equal(fs.readFileSync(saved, 'utf8'), '10 PRINTLN "alpha"\n', 'the downloaded program');
    // Renamed: its old name is gone for LOAD too; a name taken is refused.
    page.answer = 'gamma';
    await page.click('#programs-list li:has-text("alpha") button:has-text("Rename")');
    await waitFor(page, async () => (await listed()).join(' ') === 'beta gamma', 'the list after the rename');
    page.answer = 'beta';
    await page.click('#programs-list li:has-text("gamma") button:has-text("Rename")');
    await waitFor(page, async () => (await page.locator('#programs-status').textContent()).includes('beta'), 'the refusal');
    equal(await page.locator('#programs-status').textContent(), 'There is already a program called beta.', 'the refusal');
    page.answer = true;
    await page.click('#programs-list li:has-text("beta") button:has-text("Delete")');
    await waitFor(page, async () => (await listed()).join(' ') === 'gamma', 'the list after the delete');
    check(page.dialogs.includes('Delete beta? It cannot be brought back.'), 'no question before the delete');
    await page.keyboard.press('Escape');
    check((await typedOutput(page, 'LOAD "alpha"\n')).includes('*** ERROR'), 'LOAD of the old name worked');
    check((await typedOutput(page, 'LOAD "beta"\n')).includes('*** ERROR'), 'LOAD of the deleted program worked');
    equal(await typedOutput(page, 'LOAD "gamma"\nLIST\n'), '> 10 PRINTLN "alpha"\n> ', 'LOAD of the new name');
    // The list outlives the page; Open from it loads the program.
    await type(page, 'CLEAR\n');
    await page.reload();
    await idle(page);
    await page.click('#programs-open');
    await waitFor(page, async () => (await listed()).join(' ') === 'gamma', 'the list after a reload');
    await page.click('#programs-list li:has-text("gamma") button:has-text("Open")');
    await page.waitForFunction(() => window.basicPage.workbench.rowText(0) === '10 PRINTLN "alpha"');
    check(!(await page.locator('#programs').evaluate((dialog) => dialog.open)), 'the list is still open');
    [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    equal(download.suggestedFilename(), 'gamma.bas', 'the download of the program opened');
    await page.click('#programs-open');
    await page.screenshot({ path: path.join(ARTIFACTS, 'page-my-programs.png') });
    check(page.errors.length === 0, page.errors.join('\n'));
    await page.close();
  });

  await inFreshBrowser('Ctrl-D on an empty line at the prompt does nothing', async (context) => {
    const page = await visit(context, keepUrl);
    await type(page, '10 PRINTLN "still here"\n');
    await idle(page);
    const shown = await screen(page);
    await page.keyboard.press('Control+d');
    await page.keyboard.press('Control+d');
    await page.keyboard.press('Enter');
    await idle(page);
    equal(await page.evaluate(() => window.basicPage.session.ended), false, 'the session ended');
    equal(await screen(page), `${shown}\n> `, 'the screen after Ctrl-D and Enter');
    equal(await typedOutput(page, 'RUN\n'), 'still here\n> ', 'the program after Ctrl-D');
    await page.close();
  });

  await inFreshBrowser('the address holds a shared program only until it is loaded or changes', async (context) => {
    const page = await visit(context, keepUrl);
    await type(page, '10 PRINTLN "old"\n');
    await idle(page);
    const link = await share(page);
    await type(page, '20 PRINTLN "newer"\n');
    await waitFor(page, async () => page.url() === keepUrl, 'the plain address after a change');
    await page.reload();
    await idle(page);
    equal(await programRows(page), '10 PRINTLN "old"\n20 PRINTLN "newer"', 'the program after a reload');
    await type(page, 'SAVE "newer"\n');
    await idle(page);
    await page.close();
    // The link opened: loaded, then the plain address; newer work outlives a reload.
    const opened = await visit(context, link);
    await opened.waitForFunction(() => window.basicPage.workbench.rowCount === 1);
    await waitFor(opened, async () => opened.url() === keepUrl, 'the plain address after the link was loaded');
    await type(opened, '30 PRINTLN "newest"\n');
    await idle(opened);
    await opened.reload();
    await idle(opened);
    equal(await programRows(opened), '10 PRINTLN "old"\n30 PRINTLN "newest"', 'the program after a reload');
    check(!(await screen(opened)).includes('LOAD'), 'the reload loaded the link again');
    equal(opened.dialogs.length, 0, 'questions asked');
    await opened.close();
  });

  await inFreshBrowser('a lesson link shows its title and text as text, runs no markup, and outlives a reload', async (context) => {
    const title = '<img src=x onerror="window.hacked=1">';
    const text = 'Change line 10.\n<b>bold</b> & <script>window.hacked=2</script>';
    const lesson = `&title=${encodeURIComponent(title)}&text=${encodeURIComponent(text)}`;
    const page = await visit(context, linkOf(keepUrl, '10 PRINTLN "lesson"\n', lesson));
    await page.waitForFunction(() => window.basicPage.workbench.rowCount === 1);
    await page.waitForTimeout(300);
    check(await page.locator('#lesson').isVisible(), 'the lesson is not shown');
    equal(await page.locator('#lesson-title').textContent(), title, 'the title shown');
    equal(await page.locator('#lesson-text').textContent(), text, 'the text shown');
    equal(await page.$$eval('#lesson img, #lesson b, #lesson script', (found) => found.length), 0, 'elements made from the lesson');
    equal(await page.evaluate(() => window.hacked), undefined, 'a script of the lesson ran');
    await page.screenshot({ path: path.join(ARTIFACTS, 'page-lesson.png') });
    await page.reload();
    await idle(page);
    equal(await page.locator('#lesson-title').textContent(), title, 'the title after a reload');
    // Share passes the lesson on; closed, it is gone.
    const shared = new URLSearchParams(new URL(await share(page)).hash.slice(1));
    equal(shared.get('title'), title, 'the title in the shared link');
    equal(shared.get('text'), text, 'the text in the shared link');
    await page.click('#lesson-close');
    check(!(await page.locator('#lesson').isVisible()), 'the lesson is still shown');
    check(page.errors.length === 0, page.errors.join('\n'));
    await page.close();
  });

  await inFreshBrowser('a link that unpacks to far more than 1 MB is refused at once, without unpacking the rest', async (context) => {
    const program = Buffer.from('10 PRINTLN "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"\n'.repeat(1200000));
    const link = linkOf(keepUrl, program);
    console.log(`     a link of ${Math.round(link.length / 1024)} KB unpacking to ${Math.round(program.length / 1e6)} MB`);
    // When the unpacking began and when the notice changed, from the start
    // of the navigation.
    const page = await visit(context, link, () => {
      const Unpacking = window.DecompressionStream;
      window.DecompressionStream = class extends Unpacking {
        constructor(format) {
          super(format);
          if (window.unpackingAt === undefined) window.unpackingAt = performance.now();
        }
      };
      new MutationObserver(() => {
        if (window.refusedAt === undefined && /1 MB/.test(document.getElementById('notice').textContent)) {
          window.refusedAt = performance.now();
        }
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    await waitFor(page, () => page.evaluate(() => window.refusedAt !== undefined), 'the refusal', 5000);
    const { refusedAt, unpackingAt } = await page.evaluate(() => ({ refusedAt: window.refusedAt, unpackingAt: window.unpackingAt }));
    const took = refusedAt - unpackingAt;
    console.log(`     refused ${Math.round(refusedAt)} ms after the navigation began, ${Math.round(took)} ms after the unpacking began`);
    // Unpacked whole, as it was, such a link stalled the page for most of a
    // minute.
    check(took < 1000, `the refusal came ${took} ms after the unpacking began`);
    equal(await notice(page), (await pageTexts(page)).linkTooLarge.replace('{limit}', '1 MB'), 'the notice');
    equal(await page.evaluate(() => window.basicPage.workbench.rowCount), 0, 'lines loaded');
    equal(page.url(), keepUrl, 'the address after the refusal');
    // The unpacking stops at the limit, and one just under it goes through.
    const unpacked = await page.evaluate(async (links) => {
      const sizes = [];
      for (const packed of links) {
        try {
          sizes.push((await window.basicPage.unpackProgram(packed)).length);
        } catch (error) {
          sizes.push(error instanceof RangeError ? 'refused' : error.message);
        }
      }
      return sizes;
    }, [link, linkOf('', program.subarray(0, 1 << 20))].map((address) => address.split('#program=')[1]));
    equal(unpacked.join(' '), `refused ${1 << 20}`, 'the programs unpacked');
    await page.close();
  });

  await inFreshBrowser('the manual opens in the page, and the examples do not speak of the command line', async (context) => {
    const page = await visit(context, keepUrl);
    check((await typedOutput(page, 'HELP\n')).includes('manual'), 'HELP speaks of no manual');
    await page.click('#manual-open');
    await waitFor(page, async () => (await page.locator('#manual-text').textContent()).includes('### SAVE and LOAD'), 'the manual');
    equal(await page.locator('#manual-text').textContent(), fs.readFileSync(path.join(ROOT, 'docs/manual.md'), 'utf8'), 'the manual shown');
    equal(await page.locator('#manual .note').textContent(), (await pageTexts(page)).manualNote, 'the note above the manual');
    await page.keyboard.press('Escape');
    check(!(await page.locator('#manual').isVisible()), 'Escape left the manual open');
    const examples = await page.evaluate(async () => (await fetch('examples.json')).json());
    check(Object.keys(examples).length >= 10, 'the examples');
    for (const [name, text] of Object.entries(examples)) {
      check(!/build\/basic|command line|examples\//.test(text), `${name} speaks of the command line`);
    }
    await page.close();
  });
} finally {
  keepServer.server.kill();
}

console.log(`\n${passed} passed, ${failed} failed`);
if (failed > 0) console.log(`failed: ${failures.join('; ')}`);
process.exit(failed > 0 ? 1 : 0);
