// The interpreter's worker: runs basic.js (the interpreter compiled to
// WebAssembly) and is its way to the page. While the interpreter waits (for
// a line, in SLEEP) the worker blocks on shared memory, where the page puts
// typed lines, raises the break flag and leaves its requests; see
// channel.js for the layout.
'use strict';
importScripts('channel.js');

let channel = null;
// Output passed to the page, in bytes (mod 2^32), and how much of it may
// wait to be drawn before the interpreter waits: a program that prints
// faster than the terminal draws is slowed down to its pace.
let outputSent = 0;
const OUTPUT_AHEAD = 1 << 20;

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

// Waits on the page, serving its requests meanwhile: answers -1 for a
// break, the length of a piece of input put at `buffer`, -2 for the end of
// the input, or 0 when `paused` and the page resumed the run (a paused run
// takes no end of the input).
function waitForPage(buffer, capacity, paused) {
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
    Atomics.wait(control, Channel.EVENTS, seen);
  }
}

// Waits while a run is paused at `line`: answers 0 when the page resumes
// it, -1 for a break, or the length of a line typed meanwhile, put at
// `buffer`.
function pause(line, buffer, capacity) {
  sendState('paused', line);
  return waitForPage(buffer, capacity, true);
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

const basicPage = {
  // Passes output on; answers true when a break was asked for (and takes it).
  write(bytes) {
    const control = channel.control;
    outputSent = (outputSent + bytes.length) | 0;
    postMessage({ type: 'output', bytes }, [bytes.buffer]);
    for (;;) {
      const seen = Atomics.load(control, Channel.EVENTS);
      if (Atomics.exchange(control, Channel.BREAK, 0) !== 0) return true;
      const ahead = (outputSent - Atomics.load(control, Channel.OUTPUT_SHOWN)) | 0;
      if (ahead <= OUTPUT_AHEAD) return false;
      Atomics.wait(control, Channel.EVENTS, seen, 100);
    }
  },

  watchArmed() {
    return Atomics.load(channel.control, Channel.WATCH) !== 0;
  },

  // A stored line is about to run: see page_before_line in web_main.cpp.
  beforeLine(line, buffer, capacity) {
    const control = channel.control;
    const watch = Atomics.load(control, Channel.WATCH);
    if ((watch & Channel.WATCH_STEP) !== 0 ||
        ((watch & Channel.WATCH_BREAKPOINTS) !== 0 && channel.isBreakpoint(line))) {
      return pause(line, buffer, capacity);
    }
    if ((watch & Channel.WATCH_SLOW) !== 0) {
      sendState('line', line);
      // The wait ends early for a break, and for a step asked for meanwhile.
      const until = performance.now() + Atomics.load(control, Channel.DELAY);
      for (;;) {
        const seen = Atomics.load(control, Channel.EVENTS);
        if (Atomics.exchange(control, Channel.BREAK, 0) !== 0) return -1;
        if ((Atomics.load(control, Channel.WATCH) & Channel.WATCH_STEP) !== 0) return pause(line, buffer, capacity);
        const left = until - performance.now();
        if (left <= 0) return 0;
        Atomics.wait(control, Channel.EVENTS, seen, left);
      }
    }
    return 0;
  },

  errorReported(line, text) {
    postMessage({ type: 'error', line, text });
  },

  // Waits for the page to hand over input: answers its length, 0 for the end
  // of the input, -1 for a break.
  read(buffer, capacity, atPrompt, language) {
    if (keptWork !== null) restoreWork();
    sendState(atPrompt ? 'prompt' : 'input', -1);
    postMessage({ type: 'read', atPrompt, language: language === 1 ? 'pt' : 'en', memory: HEAPU8.length });
    const taken = waitForPage(buffer, capacity, false);
    return taken === -2 ? 0 : taken;
  },

  // Waits up to `waitMs` for a break: answers 1 when one was asked for, plus
  // 2 when the page wants the lines of a run watched.
  watchBreak(waitMs) {
    const control = channel.control;
    // A program that runs on shows how its state changes, now and then.
    if (performance.now() - stateSentAt >= STATE_PERIOD_MS) sendState('running', -1);
    if (waitMs > 0 && Atomics.load(control, Channel.BREAK) === 0) {
      Atomics.wait(control, Channel.EVENTS, Atomics.load(control, Channel.EVENTS), waitMs);
    }
    return (Atomics.exchange(control, Channel.BREAK, 0) !== 0 ? 1 : 0) |
      (Atomics.load(control, Channel.WATCH) !== 0 ? 2 : 0);
  },

  // SAVE wrote a file: the page keeps a copy.
  fileWritten(path) {
    const full = path.startsWith('/') ? path : FS.cwd() + '/' + path;
    postMessage({ type: 'file', name: full, bytes: FS.readFile(full), saved: true });
  },
};

// The interpreter is loaded (and its WebAssembly compiled) at once, while
// the page reads the files it keeps; it starts when the page's start message
// has come: that message carries the shared memory, the files and the
// language.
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
  if (message.type !== 'start' || startMessage !== null) return;
  startMessage = message;
  channel = new Channel(message.buffer);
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
  onExit: (status) => postMessage({ type: 'exit', status }),
};
importScripts('basic.js');
