// The memory between the page and the interpreter's worker: a few 32-bit
// words, then room for one piece of typed input, for one file the page puts
// in the worker's file system, and for the page's breakpoints. The page
// changes a word and then counts EVENTS up and wakes the worker, which
// sleeps on EVENTS.
//
// Where the page may have shared memory (it is cross-origin isolated) the
// memory is a SharedArrayBuffer that both hold. Elsewhere the worker holds
// the only copy, in an ordinary buffer, and the page's channel posts each of
// its calls (PAGE_CALLS) to the worker, which makes the call on its own
// channel when it next takes its messages (see worker.js): the words, and
// what they mean, are the same.
'use strict';

class Channel {
  // `buffer`: the shared memory the page made (none: a new one, shared when
  // it may be).
  constructor(buffer) {
    this.buffer = buffer || new (Channel.SHARED ? SharedArrayBuffer : ArrayBuffer)(Channel.SIZE);
    this.control = new Int32Array(this.buffer, 0, Channel.WORDS);
    this.input = new Uint8Array(this.buffer, Channel.INPUT_AT, Channel.INPUT_ROOM);
    this.file = new Uint8Array(this.buffer, Channel.FILE_AT, Channel.FILE_ROOM);
    this.breakpoints = new Float64Array(this.buffer, Channel.BREAKPOINTS_AT, Channel.BREAKPOINT_ROOM);
  }

  // The page's channel to `worker`: on shared memory, or posting its calls.
  static forPage(worker) {
    if (Channel.SHARED) return new Channel();
    const posting = {};
    for (const call of Channel.PAGE_CALLS) posting[call] = (...args) => worker.postMessage({ type: 'channel', call, args });
    return posting;
  }

  // The page: how the lines of a run are watched (WATCH_* bits, and the
  // wait before each line of a slow run).
  setWatch(bits, delayMs) {
    Atomics.store(this.control, Channel.DELAY, delayMs);
    Atomics.store(this.control, Channel.WATCH, bits);
    this.notify();
  }

  // The page: the lines a run pauses at (as many as there is room for).
  setBreakpoints(lines) {
    const count = Math.min(lines.length, Channel.BREAKPOINT_ROOM);
    this.breakpoints.set(lines.slice(0, count));
    Atomics.store(this.control, Channel.BREAKPOINT_COUNT, count);
  }

  // The worker: whether the run pauses at `line`.
  isBreakpoint(line) {
    const count = Atomics.load(this.control, Channel.BREAKPOINT_COUNT);
    for (let i = 0; i < count; ++i) if (this.breakpoints[i] === line) return true;
    return false;
  }

  // The page: a paused run goes on, for one line (RESUME_STEP) or on.
  resume(how) {
    Atomics.store(this.control, Channel.RESUME, how);
    this.notify();
  }

  // The page: wakes the worker after changing a word.
  notify() {
    Atomics.add(this.control, Channel.EVENTS, 1);
    Atomics.notify(this.control, Channel.EVENTS);
  }

  // The page: hands over a piece of input (at most INPUT_ROOM bytes).
  putInput(bytes) {
    this.input.set(bytes);
    Atomics.store(this.control, Channel.INPUT_LENGTH, bytes.length);
    Atomics.store(this.control, Channel.INPUT, Channel.INPUT_READY);
    this.notify();
  }

  endInput() {
    Atomics.store(this.control, Channel.INPUT, Channel.INPUT_END);
    this.notify();
  }

  // The page: the terminal has drawn `count` more bytes of output.
  outputShown(count) {
    Atomics.add(this.control, Channel.OUTPUT_SHOWN, count);
    this.notify();
  }

  raiseBreak() {
    Atomics.store(this.control, Channel.BREAK, 1);
    this.notify();
  }

  request(kind) {
    Atomics.store(this.control, Channel.REQUEST, kind);
    this.notify();
  }

  // The page: asks for a file to be written in the worker's folder (or,
  // with another `request`, leaves a file's name for it).
  putFile(name, bytes, request = Channel.REQUEST_PUT_FILE) {
    const encodedName = new TextEncoder().encode(name);
    this.file.set(encodedName);
    this.file.set(bytes, encodedName.length);
    Atomics.store(this.control, Channel.FILE_NAME_LENGTH, encodedName.length);
    Atomics.store(this.control, Channel.FILE_LENGTH, bytes.length);
    this.request(request);
  }

  // The page: asks for a file of the worker's file system to be removed.
  removeFile(path) {
    this.putFile(path, new Uint8Array(0), Channel.REQUEST_REMOVE_FILE);
  }

  // The worker: the file the page asked for.
  takeFile() {
    const nameLength = Atomics.load(this.control, Channel.FILE_NAME_LENGTH);
    const length = Atomics.load(this.control, Channel.FILE_LENGTH);
    return {
      name: new TextDecoder().decode(this.file.slice(0, nameLength)),
      bytes: this.file.slice(nameLength, nameLength + length),
    };
  }
}

// Whether the page and its worker share memory: a SharedArrayBuffer, and
// the isolation that lets it be handed to a worker. The worker is isolated
// as its page is, so both decide the same.
Channel.SHARED = typeof SharedArrayBuffer === 'function' && self.crossOriginIsolated === true;
// The calls the page makes.
Channel.PAGE_CALLS = ['setWatch', 'setBreakpoints', 'resume', 'putInput', 'endInput', 'outputShown', 'raiseBreak',
  'request', 'putFile', 'removeFile'];

// Words of `control`.
Channel.EVENTS = 0;
Channel.BREAK = 1;
Channel.INPUT = 2;
Channel.INPUT_LENGTH = 3;
Channel.REQUEST = 4;
Channel.FILE_NAME_LENGTH = 5;
Channel.FILE_LENGTH = 6;
Channel.OUTPUT_SHOWN = 7;  // bytes of output the terminal has drawn (mod 2^32)
Channel.WATCH = 8;  // WATCH_* bits: while any is set, each line of a run is watched
Channel.DELAY = 9;  // milliseconds before each line of a slow run
Channel.RESUME = 10;  // RESUME_*: the page's word to a paused run
Channel.BREAKPOINT_COUNT = 11;
Channel.WORDS = 12;
// Values of INPUT and REQUEST.
Channel.INPUT_NONE = 0;
Channel.INPUT_READY = 1;
Channel.INPUT_END = 2;
Channel.REQUEST_PROGRAM = 1;
Channel.REQUEST_PUT_FILE = 2;
Channel.REQUEST_REMOVE_FILE = 3;
Channel.WATCH_STEP = 1;  // pause at the next line
Channel.WATCH_BREAKPOINTS = 2;
Channel.WATCH_SLOW = 4;
Channel.RESUME_STEP = 1;
Channel.RESUME_CONTINUE = 2;
// Room for input and for a file: the largest file the page opens is a
// program of about 8 MB.
Channel.INPUT_AT = 64;
Channel.INPUT_ROOM = 65536;
Channel.FILE_AT = Channel.INPUT_AT + Channel.INPUT_ROOM;
Channel.FILE_ROOM = 8 * 1024 * 1024;
Channel.BREAKPOINTS_AT = Channel.FILE_AT + Channel.FILE_ROOM;
Channel.BREAKPOINT_ROOM = 4096;
Channel.SIZE = Channel.BREAKPOINTS_AT + 8 * Channel.BREAKPOINT_ROOM;
// The worker's working folder, where SAVE and LOAD find program files.
Channel.FOLDER = '/programs';
