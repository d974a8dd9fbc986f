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
  }
}

function writeFile(path, bytes) {
  const folder = path.substring(0, path.lastIndexOf('/'));
  if (folder) FS.mkdirTree(folder);
  FS.writeFile(path, bytes);
}

const basicPage = {
  write(bytes) {
    const control = channel.control;
    outputSent = (outputSent + bytes.length) | 0;
    postMessage({ type: 'output', bytes }, [bytes.buffer]);
    for (;;) {
      const seen = Atomics.load(control, Channel.EVENTS);
      const ahead = (outputSent - Atomics.load(control, Channel.OUTPUT_SHOWN)) | 0;
      if (ahead <= OUTPUT_AHEAD || Atomics.load(control, Channel.BREAK) !== 0) return;
      Atomics.wait(control, Channel.EVENTS, seen, 100);
    }
  },

  // Waits for the page to hand over input: answers its length, 0 for the end
  // of the input, -1 for a break.
  read(buffer, capacity, atPrompt, language) {
    const control = channel.control;
    postMessage({ type: 'read', atPrompt, language: language === 1 ? 'pt' : 'en', memory: HEAPU8.length });
    for (;;) {
      const seen = Atomics.load(control, Channel.EVENTS);
      if (Atomics.exchange(control, Channel.BREAK, 0) !== 0) return -1;
      if (Atomics.load(control, Channel.REQUEST) !== 0) {
        serveRequest();
        continue;
      }
      const state = Atomics.load(control, Channel.INPUT);
      if (state === Channel.INPUT_END) {
        Atomics.store(control, Channel.INPUT, Channel.INPUT_NONE);
        return 0;
      }
      if (state === Channel.INPUT_READY) {
        const length = Math.min(Atomics.load(control, Channel.INPUT_LENGTH), capacity);
        HEAPU8.set(channel.input.subarray(0, length), buffer);
        Atomics.store(control, Channel.INPUT, Channel.INPUT_NONE);
        return length;
      }
      Atomics.wait(control, Channel.EVENTS, seen);
    }
  },

  // Answers whether a break was asked for, waiting up to `waitMs` for one.
  watchBreak(waitMs) {
    const control = channel.control;
    if (waitMs > 0 && Atomics.load(control, Channel.BREAK) === 0) {
      Atomics.wait(control, Channel.EVENTS, Atomics.load(control, Channel.EVENTS), waitMs);
    }
    return Atomics.exchange(control, Channel.BREAK, 0) !== 0;
  },

  // SAVE wrote a file: the page keeps a copy.
  fileWritten(path) {
    const full = path.startsWith('/') ? path : FS.cwd() + '/' + path;
    postMessage({ type: 'file', name: full, bytes: FS.readFile(full), saved: true });
  },
};

self.onmessage = (event) => {
  const message = event.data;
  if (message.type !== 'start') return;
  channel = new Channel(message.buffer);
  self.Module = {
    arguments: ['--lang', message.language],
    basicPage,
    preRun: [() => {
      for (const [path, bytes] of message.files) writeFile(path, bytes);
      FS.mkdirTree(Channel.FOLDER);
      FS.chdir(Channel.FOLDER);
    }],
    print: (text) => postMessage({ type: 'log', text }),
    printErr: (text) => postMessage({ type: 'log', text }),
    onExit: (status) => postMessage({ type: 'exit', status }),
  };
  importScripts('basic.js');
};
