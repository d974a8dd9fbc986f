// The interpreter's worker: runs the interpreter compiled to WebAssembly
// and is its way to the page. The page puts typed lines in the channel,
// raises the break flag there and leaves its requests (see channel.js for
// the layout). While the interpreter waits (for a line, in SLEEP, at a
// pause) the worker waits for the page: blocked on the shared memory, where
// the page may share it, with basic.js; elsewhere with basic-async.js, the
// same interpreter built with Asyncify, which puts its stack away while the
// worker takes the page's posted calls, then goes on.
'use strict';
importScripts('channel.js');

// Shared memory comes with the page's start message; without it the worker
// holds the channel itself from the start, for the calls the page posts.
let channel = Channel.SHARED ? null : new Channel();
// Output passed to the page, in bytes (mod 2^32), and how much of it may
// wait to be drawn before the interpreter waits: a program that prints
// faster than the terminal draws is slowed down to its pace.
let outputSent = 0;
const OUTPUT_AHEAD = 1 << 20;
const outputAhead = () => (outputSent - Atomics.load(channel.control, Channel.OUTPUT_SHOWN)) | 0;

// ---- What the page shows of the interpreter's state ----------------------
// The page keeps no copy of the program or the variables: it shows what the
// worker last sent, and the worker sends it again whenever it may have
// changed and the interpreter stands still (at a read, a pause, a watched
// line), and a few times a second during a run.

function textAt(pointer) {
  let end = pointer;
  while (HEAPU8[end] !== 0) ++end;
  return new TextDecoder().decode(HEAPU8.subarray(pointer, end));
}

let programRevision = -1;
let stateSentAt = 0;
const STATE_PERIOD_MS = 250;

// Sends the variables, the GOSUB stack and (when it changed) the program,
// with `line`, the line about to run (-1: none), and what the run does
// there (`how`: 'prompt', 'input', 'running', 'line', 'paused').
function sendState(how, line) {
  stateSentAt = performance.now();
  const message = {
    type: 'state', how, line,
    variables: textAt(Module._basic_variables()),
    gosub: textAt(Module._basic_gosub_stack()),
    // The file the program was last saved to or loaded from, and whether it
    // changed since: the page keeps the work with them.
    file: textAt(Module._basic_program_file()),
    unsaved: Module._basic_program_unsaved() !== 0,
  };
  const revision = Module._basic_program_revision();
  const text = revision !== programRevision ? Module._basic_program_listing() : 0;
  if (text !== 0) {
    programRevision = revision;
    const size = Module._basic_listing_size();
    const classes = Module._basic_listing_classes();
    message.program = { text: HEAPU8.slice(text, text + size), classes: HEAPU8.slice(classes, classes + size) };
  }
  const transfer = message.program ? [message.program.text.buffer, message.program.classes.buffer] : [];
  postMessage(message, transfer);
}

// ---- Waiting for the page ------------------------------------------------
// Each call of the interpreter that may wait is written once, below, as a
// generator that yields `{ seen, ms }` where it waits: until the page
// changes the channel after EVENTS was `seen` there, or `ms` milliseconds
// pass (0: only the page's changes made already). The two ways to wait
// follow; they are all that differs between the two builds, with the turns
// a run takes without shared memory.

// On shared memory: the worker blocks, and sees the page's changes as they
// are made.
function blocking(steps) {
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    Atomics.wait(channel.control, Channel.EVENTS, step.value.seen, step.value.ms);
  }
}

// Without: Asyncify puts the interpreter's stack away and gives the worker's
// event loop back until the page's next call (or the time) has come, then
// takes the stack back. What needs no wait is done at once, with nothing put
// away. The page's calls change the worker's channel only in such waits, so
// a run that waits for nothing (10 GOTO 10) takes a turn every
// TURN_PERIOD_MS: a look for a break asks for the line watcher (see
// watchBreak), and the line watcher takes the turn (see beforeLine), outside
// the run image's code, which cannot wait (see run_code in vm.cpp).
const TURN_PERIOD_MS = 50;
let turnedAt = 0;
const turnDue = Channel.SHARED ? () => false : () => performance.now() - turnedAt >= TURN_PERIOD_MS;
let pageCalled = null;
const turns = new MessageChannel();
turns.port1.onmessage = () => pageCalled && pageCalled();

function nextPageCall(wait) {
  return new Promise((resolve) => {
    pageCalled = resolve;
    // The page's calls posted already come in before a turn's own message.
    if (wait.ms <= 0) turns.port2.postMessage(null);
    else if (wait.ms !== Infinity) setTimeout(resolve, wait.ms);
  }).then(() => {
    pageCalled = null;
    turnedAt = performance.now();
  });
}

function unwinding(steps) {
  const mustWait = (wait) => Atomics.load(channel.control, Channel.EVENTS) === wait.seen;
  return Asyncify.handleSleep((wakeUp) => {
    let step = steps.next();
    while (!step.done && !mustWait(step.value)) step = steps.next();
    if (step.done) {
      wakeUp(step.value);
      return;
    }
    (async () => {
      while (!step.done) {
        if (mustWait(step.value)) await nextPageCall(step.value);
        step = steps.next();
      }
      wakeUp(step.value);
    })();
  });
}

// A run's turn: the page's calls come in, a break above all, and output the
// terminal has not drawn yet is waited for here, since without shared
// memory the run's code cannot wait where it prints.
function* turn() {
  const control = channel.control;
  yield { seen: Atomics.load(control, Channel.EVENTS), ms: 0 };
  while (outputAhead() > OUTPUT_AHEAD && Atomics.load(control, Channel.BREAK) === 0) {
    yield { seen: Atomics.load(control, Channel.EVENTS), ms: 100 };
  }
}

// Waits on the page, serving its requests meanwhile: answers -1 for a
// break, the length of a piece of input put at `buffer`, -2 for the end of
// the input, or 0 when `paused` and the page resumed the run (a paused run
// takes no end of the input).
function* waitForPage(buffer, capacity, paused) {
  const control = channel.control;
  for (;;) {
    const seen = Atomics.load(control, Channel.EVENTS);
    if (Atomics.exchange(control, Channel.BREAK, 0) !== 0) return -1;
    if (Atomics.load(control, Channel.REQUEST) !== 0) {
      serveRequest();
      continue;
    }
    if (paused && Atomics.exchange(control, Channel.RESUME, 0) !== 0) {
      postMessage({ type: 'resumed' });
      return 0;
    }
    const taken = takeInput(buffer, capacity);
    if (taken > 0 || (taken < 0 && !paused)) return taken;
    yield { seen, ms: Infinity };
  }
}

// Waits while a run is paused at `line`: answers 0 when the page resumes
// it, -1 for a break, or the length of a line typed meanwhile, put at
// `buffer`.
function* pause(line, buffer, capacity) {
  sendState('paused', line);
  return yield* waitForPage(buffer, capacity, true);
}

// Takes a piece of input the page handed over, if there is one: answers its
// length, 0 for none, -2 for the end of the input.
function takeInput(buffer, capacity) {
  const control = channel.control;
  const state = Atomics.load(control, Channel.INPUT);
  if (state === Channel.INPUT_END) {
    Atomics.store(control, Channel.INPUT, Channel.INPUT_NONE);
    return -2;
  }
  if (state !== Channel.INPUT_READY) return 0;
  const length = Math.min(Atomics.load(control, Channel.INPUT_LENGTH), capacity);
  HEAPU8.set(channel.input.subarray(0, length), buffer);
  Atomics.store(control, Channel.INPUT, Channel.INPUT_NONE);
  return length;
}

// Answers the page's request left in the channel, if there is one.
function serveRequest() {
  const request = Atomics.exchange(channel.control, Channel.REQUEST, 0);
  if (request === Channel.REQUEST_PROGRAM) {
    const start = Module._basic_program_text();
    let end = start;
    while (HEAPU8[end] !== 0) ++end;
    postMessage({ type: 'program', bytes: HEAPU8.slice(start, end) });
  } else if (request === Channel.REQUEST_PUT_FILE) {
    const { name, bytes } = channel.takeFile();
    writeFile(name, bytes);
    postMessage({ type: 'file', name: FS.cwd() + '/' + name, bytes });
  } else if (request === Channel.REQUEST_REMOVE_FILE) {
    const { name } = channel.takeFile();
    try {
      FS.unlink(name);
    } catch {
      // gone already
    }
    postMessage({ type: 'removed', name });
  }
}

// The work the page kept, given back to the interpreter before its first
// prompt; the page hears whether it came back.
let keptWork = null;
function restoreWork() {
  const work = keptWork;
  keptWork = null;
  const name = new TextEncoder().encode(work.file);
  const room = Module._basic_restore_room(name.length + work.text.length);
  HEAPU8.set(name, room);
  HEAPU8.set(work.text, room + name.length);
  const restored = Module._basic_restore_program(name.length, work.unsaved ? 1 : 0) !== 0;
  postMessage({ type: 'restored', restored });
}

function writeFile(path, bytes) {
  const folder = path.substring(0, path.lastIndexOf('/'));
  if (folder) FS.mkdirTree(folder);
  FS.writeFile(path, bytes);
}

// The calls that may wait.
const waits = {
  // Passes output on; answers true when a break was asked for (and takes it).
  * write(bytes) {
    const control = channel.control;
    outputSent = (outputSent + bytes.length) | 0;
    postMessage({ type: 'output', bytes }, [bytes.buffer]);
    for (;;) {
      const seen = Atomics.load(control, Channel.EVENTS);
      if (Atomics.exchange(control, Channel.BREAK, 0) !== 0) return true;
      // (Without shared memory the output waits at the run's turns.)
      if (outputAhead() <= OUTPUT_AHEAD || !Channel.SHARED) return false;
      yield { seen, ms: 100 };
    }
  },

  // A stored line is about to run: see page_before_line in web_main.cpp.
  * beforeLine(line, buffer, capacity) {
    const control = channel.control;
    if (turnDue()) yield* turn();
    const watch = Atomics.load(control, Channel.WATCH);
    if ((watch & Channel.WATCH_STEP) !== 0 ||
        ((watch & Channel.WATCH_BREAKPOINTS) !== 0 && channel.isBreakpoint(line))) {
      return yield* pause(line, buffer, capacity);
    }
    if ((watch & Channel.WATCH_SLOW) !== 0) {
      sendState('line', line);
      // The wait ends early for a break, and for a step asked for meanwhile.
      const until = performance.now() + Atomics.load(control, Channel.DELAY);
      for (;;) {
        const seen = Atomics.load(control, Channel.EVENTS);
        if (Atomics.exchange(control, Channel.BREAK, 0) !== 0) return -1;
        if ((Atomics.load(control, Channel.WATCH) & Channel.WATCH_STEP) !== 0) return yield* pause(line, buffer, capacity);
        const left = until - performance.now();
        if (left <= 0) return 0;
        yield { seen, ms: left };
      }
    }
    return 0;
  },

  // Waits for the page to hand over input: answers its length, 0 for the end
  // of the input, -1 for a break.
  * read(buffer, capacity, atPrompt, language) {
    if (keptWork !== null) restoreWork();
    sendState(atPrompt ? 'prompt' : 'input', -1);
    postMessage({ type: 'read', atPrompt, language: language === 1 ? 'pt' : 'en', memory: HEAPU8.length });
    const taken = yield* waitForPage(buffer, capacity, false);
    return taken === -2 ? 0 : taken;
  },

  // Waits up to `waitMs` for a break: answers 1 when one was asked for, plus
  // 2 when the page wants the lines of a run watched.
  * watchBreak(waitMs) {
    const control = channel.control;
    // A program that runs on shows how its state changes, now and then.
    if (performance.now() - stateSentAt >= STATE_PERIOD_MS) sendState('running', -1);
    if (waitMs > 0 && Atomics.load(control, Channel.BREAK) === 0) {
      yield { seen: Atomics.load(control, Channel.EVENTS), ms: waitMs };
    }
    return (Atomics.exchange(control, Channel.BREAK, 0) !== 0 ? 1 : 0) |
      (Atomics.load(control, Channel.WATCH) !== 0 || turnDue() ? 2 : 0);
  },
};

const basicPage = {
  watchArmed() {
    return Atomics.load(channel.control, Channel.WATCH) !== 0;
  },

  errorReported(line, text) {
    postMessage({ type: 'error', line, text });
  },

  sessionEnded() {
    postMessage({ type: 'exit' });
  },

  // SAVE wrote a file: the page keeps a copy.
  fileWritten(path) {
    const full = path.startsWith('/') ? path : FS.cwd() + '/' + path;
    postMessage({ type: 'file', name: full, bytes: FS.readFile(full), saved: true });
  },
};
const drive = Channel.SHARED ? blocking : unwinding;
for (const [name, steps] of Object.entries(waits)) basicPage[name] = (...args) => drive(steps(...args));

// The interpreter is loaded (and its WebAssembly compiled) at once, while
// the page reads the files it keeps; it starts when the page's start message
// has come: that message carries the shared memory (if any), the files and
// the language.
let startMessage = null;
let waitingForStart = false;

// Puts the page's files in place and the language among the arguments, and
// keeps the page's kept work for the first read.
function install(message) {
  for (const [path, bytes] of message.files) writeFile(path, bytes);
  keptWork = message.work || null;
  FS.mkdirTree(Channel.FOLDER);
  FS.chdir(Channel.FOLDER);
  Module.arguments.push('--lang', message.language);
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'channel') {
    // A call the page posted, made on the worker's own channel.
    channel[message.call](...message.args);
    if (pageCalled) pageCalled();
    return;
  }
  if (message.type !== 'start' || startMessage !== null) return;
  startMessage = message;
  if (Channel.SHARED) channel = new Channel(message.buffer);
  if (waitingForStart) {
    install(message);
    Module.removeRunDependency('start');
  }
};

self.Module = {
  // Filled in by install(), before main() reads it.
  arguments: [],
  basicPage,
  preRun: [() => {
    if (startMessage !== null) {
      install(startMessage);
    } else {
      waitingForStart = true;
      Module.addRunDependency('start');
    }
  }],
  print: (text) => postMessage({ type: 'log', text }),
  printErr: (text) => postMessage({ type: 'log', text }),
};
importScripts(Channel.SHARED ? 'basic.js' : 'basic-async.js');
