// The page: a terminal (xterm.js) on the interpreter's worker, its line
// editor, and the buttons around it.
'use strict';

// ---- The page's own texts ------------------------------------------------

const TEXTS = {
  en: {
    stop: 'Stop',
    stopHint: 'Break the running program (Ctrl-C in the terminal does the same)',
    examples: 'Examples…',
    open: 'Open…',
    openHint: 'Open a .bas file from this computer',
    download: 'Download',
    downloadHint: 'Download the program as a .bas file',
    share: 'Share',
    shareHint: 'Put the program in the page address, to send as a link',
    language: 'Language',
    hint: 'Type HELP for the commands. SAVE and LOAD keep programs in this browser.',
    running: 'A program is running: press Stop or Ctrl-C first.',
    notAtPrompt: 'The interpreter is waiting for an answer: answer it or press Stop first.',
    loadedFromLink: 'The program of the link is loaded: type RUN to run it, LIST to see it.',
    badLink: 'The program in this link could not be read.',
    shared: 'The address now holds the program: copy it from the address bar.',
    sharedCopied: 'The link to the program is copied to the clipboard (and in the address bar).',
    ended: 'The session ended. Press Enter to start a new one.',
    tooLarge: 'The file is too large for the page.',
    runControls: 'Running the program',
    run: 'Run',
    runHint: 'Run the program',
    step: 'Step',
    stepHint: 'Run one line and pause (from the start when nothing runs)',
    continue: 'Continue',
    continueHint: 'Go on from the paused line',
    speed: 'Speed',
    fullSpeed: 'full speed',
    linesPerSecond: '{n} lines a second',
    program: 'Program',
    programEmpty: 'No program yet: type numbered lines in the terminal or below, or pick an example.',
    newLine: 'New line',
    newLinePlaceholder: 'New line, e.g. 40 PRINTLN X',
    editLine: 'Edit the line: Enter stores it, Escape leaves it as it was',
    nextLine: 'runs next',
    breakpoint: 'breakpoint',
    toggleBreakpoint: 'Click to set or clear a breakpoint (F9 or B on a line)',
    variables: 'Variables',
    noVariables: 'No variable has a value yet.',
    changed: 'changed',
    gosubStack: 'GOSUB stack',
    gosubEmpty: 'No GOSUB waits for its RETURN.',
    returnsTo: 'RETURN goes to line {back} (called from line {caller})',
    returnsToEnd: 'RETURN ends the run (called from line {caller}, the last line)',
    needsNumber: 'A program line begins with its number, e.g. 40 PRINTLN X.',
    deleted: 'The line is deleted; its text is in the new line box, to put it back with Enter.',
    pausedAt: 'Paused before line {line}: {text}. Type statements in the terminal, or Step or Continue.',
  },
  pt: {
    stop: 'Parar',
    stopHint: 'Interromper o programa em execução (Ctrl-C no terminal faz o mesmo)',
    examples: 'Exemplos…',
    open: 'Abrir…',
    openHint: 'Abrir um arquivo .bas deste computador',
    download: 'Baixar',
    downloadHint: 'Baixar o programa como arquivo .bas',
    share: 'Compartilhar',
    shareHint: 'Colocar o programa no endereço da página, para enviar como link',
    language: 'Idioma',
    hint: 'Digite HELP para ver os comandos. SAVE e LOAD guardam programas neste navegador.',
    running: 'Um programa está rodando: pressione Parar ou Ctrl-C antes.',
    notAtPrompt: 'O interpretador espera uma resposta: responda ou pressione Parar antes.',
    loadedFromLink: 'O programa do link foi carregado: digite RUN para executá-lo, LIST para vê-lo.',
    badLink: 'Não foi possível ler o programa deste link.',
    shared: 'O endereço agora contém o programa: copie-o da barra de endereços.',
    sharedCopied: 'O link para o programa foi copiado (e está na barra de endereços).',
    ended: 'A sessão terminou. Pressione Enter para começar outra.',
    tooLarge: 'O arquivo é grande demais para a página.',
    runControls: 'Execução do programa',
    run: 'Executar',
    runHint: 'Executar o programa',
    step: 'Passo',
    stepHint: 'Executar uma linha e pausar (do início quando nada roda)',
    continue: 'Continuar',
    continueHint: 'Seguir a partir da linha pausada',
    speed: 'Velocidade',
    fullSpeed: 'máxima',
    linesPerSecond: '{n} linhas por segundo',
    program: 'Programa',
    programEmpty: 'Ainda não há programa: digite linhas numeradas no terminal ou abaixo, ou escolha um exemplo.',
    newLine: 'Nova linha',
    newLinePlaceholder: 'Nova linha, p. ex. 40 PRINTLN X',
    editLine: 'Editar a linha: Enter a guarda, Escape a deixa como estava',
    nextLine: 'é a próxima',
    breakpoint: 'ponto de parada',
    toggleBreakpoint: 'Clique para pôr ou tirar um ponto de parada (F9 ou B numa linha)',
    variables: 'Variáveis',
    noVariables: 'Nenhuma variável tem valor ainda.',
    changed: 'mudou',
    gosubStack: 'Pilha de GOSUB',
    gosubEmpty: 'Nenhum GOSUB espera seu RETURN.',
    returnsTo: 'RETURN vai para a linha {back} (chamado da linha {caller})',
    returnsToEnd: 'RETURN termina a execução (chamado da linha {caller}, a última)',
    needsNumber: 'Uma linha do programa começa com seu número, p. ex. 40 PRINTLN X.',
    deleted: 'A linha foi apagada; seu texto está na caixa de nova linha, para repô-la com Enter.',
    pausedAt: 'Pausado antes da linha {line}: {text}. Digite instruções no terminal, ou Passo ou Continuar.',
  },
};

let language = kept.getItem('basic.language') || (navigator.language.startsWith('pt') ? 'pt' : 'en');

function pageText(key, values = {}) {
  let shown = TEXTS[language][key];
  for (const [name, value] of Object.entries(values)) shown = shown.replace(`{${name}}`, String(value));
  return shown;
}

function showTexts() {
  document.documentElement.lang = language === 'pt' ? 'pt' : 'en';
  for (const element of document.querySelectorAll('[data-text]')) element.textContent = pageText(element.dataset.text);
  for (const element of document.querySelectorAll('[data-hint]')) element.title = pageText(element.dataset.hint);
  for (const element of document.querySelectorAll('[data-label]')) element.setAttribute('aria-label', pageText(element.dataset.label));
  for (const element of document.querySelectorAll('[data-placeholder]')) element.placeholder = pageText(element.dataset.placeholder);
  // The run's controls name their keys.
  for (const shortcut of SHORTCUTS) {
    const button = document.getElementById(shortcut.button);
    button.title = `${button.title} (${shortcut.label})`;
    button.setAttribute('aria-keyshortcuts', shortcut.label);
  }
  document.getElementById('language').value = language;
}

let noticeKey = 'hint';
let noticeValues = {};
function notice(key, values = {}) {
  noticeKey = key;
  noticeValues = values;
  document.getElementById('notice').textContent = pageText(key, values);
}

function setLanguage(next) {
  if (next !== 'en' && next !== 'pt') return;
  language = next;
  kept.setItem('basic.language', language);
  showTexts();
  notice(noticeKey, noticeValues);
  workbench.showSpeed();
  workbench.render();
}

// ---- Saved files: kept in IndexedDB, put back in the worker at start ------

const store = {
  database: null,
  open() {
    return new Promise((resolve) => {
      let request;
      try {
        request = indexedDB.open('basic', 1);
      } catch {
        return resolve();  // refused to a frame of another site, say
      }
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => {
        this.database = request.result;
        resolve();
      };
      request.onerror = () => resolve();  // the page works on without keeping files
    });
  },
  all() {
    return new Promise((resolve) => {
      if (!this.database) return resolve([]);
      const files = [];
      const cursor = this.database.transaction('files').objectStore('files').openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) return resolve(files);
        files.push([at.key, at.value]);
        at.continue();
      };
      cursor.onerror = () => resolve(files);
    });
  },
  put(path, bytes) {
    if (this.database) this.database.transaction('files', 'readwrite').objectStore('files').put(bytes, path);
  },
};

// ---- The terminal and its line editor ------------------------------------

// The banner's widest line has 68 columns: on a narrower screen the font
// shrinks so that it fits, but not below 10 px.
function terminalWidth() {
  return document.getElementById('terminal').clientWidth || window.innerWidth;
}
function fontSizeFor(width) {
  return Math.max(10, Math.min(15, Math.floor((width - 12) / (70 * 0.6))));
}

const terminal = new Terminal({
  convertEol: true,
  cursorBlink: true,
  fontSize: fontSizeFor(terminalWidth()),
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
  scrollback: 5000,
  theme: { background: '#101418', foreground: '#d8dee4' },
});
const fit = new FitAddon.FitAddon();
terminal.loadAddon(fit);

const encoder = new TextEncoder();

// A line being edited: its text, the cursor in it, and the column at which
// it starts on the screen. Lines wider than the terminal wrap.
const editor = {
  active: false,
  atPrompt: false,
  text: '',
  cursor: 0,
  startColumn: 0,
  history: JSON.parse(kept.getItem('basic.history') || '[]'),
  recall: 0,
  draft: '',

  // Where character `index` of the line stands, from the line's first row.
  place(index) {
    const at = this.startColumn + index;
    return { row: Math.floor(at / terminal.cols), column: at % terminal.cols };
  },
  moves(from, to) {
    const a = this.place(from);
    const b = this.place(to);
    let sequence = '';
    if (b.row < a.row) sequence += `\x1b[${a.row - b.row}A`;
    if (b.row > a.row) sequence += `\x1b[${b.row - a.row}B`;
    sequence += '\r';
    if (b.column > 0) sequence += `\x1b[${b.column}C`;
    return sequence;
  },
  // Draws the line again from character `from` on, and puts the cursor at
  // `cursor`.
  redraw(from, cursor) {
    let sequence = this.moves(this.cursor, from) + this.text.slice(from);
    const end = this.text.length;
    // At the right margin the terminal waits to wrap: make it wrap now.
    if (end > 0 && (this.startColumn + end) % terminal.cols === 0) sequence += ' \r';
    sequence += '\x1b[J' + this.moves(end, cursor);
    this.cursor = cursor;
    terminal.write(sequence);
  },
  insert(characters) {
    const at = this.cursor;
    this.text = this.text.slice(0, at) + characters + this.text.slice(at);
    this.redraw(at, at + characters.length);
  },
  replace(line) {
    this.text = '';
    const cursor = this.cursor;
    this.cursor = 0;
    terminal.write(this.moves(cursor, 0));
    this.text = line;
    this.redraw(0, line.length);
  },
  begin(atPrompt) {
    this.atPrompt = atPrompt;
    this.text = '';
    this.cursor = 0;
    this.recall = this.history.length;
    this.draft = '';
    // The line starts where the output left the cursor, once it is drawn.
    terminal.write('', () => {
      this.startColumn = terminal.buffer.active.cursorX;
      this.active = true;
      if (atPrompt) session.promptReady();
      session.takeInput();
    });
  },
  // The line is dropped from the screen and from the editor.
  discard() {
    terminal.write(this.moves(this.cursor, 0) + '\x1b[J');
    this.text = '';
    this.cursor = 0;
    this.active = false;
  },
  // Enter: the line goes to the interpreter.
  submit() {
    terminal.write(this.moves(this.cursor, this.text.length) + '\r\n');
    this.active = false;
    const line = this.text;
    if (this.atPrompt && line.trim() !== '' && this.history[this.history.length - 1] !== line) {
      this.history.push(line);
      if (this.history.length > 1000) this.history.shift();
      kept.setItem('basic.history', JSON.stringify(this.history));
    }
    session.send(line + '\n');
  },
  stepHistory(step) {
    if (!this.atPrompt) return;
    const next = this.recall + step;
    if (next < 0 || next > this.history.length) return;
    if (this.recall === this.history.length) this.draft = this.text;
    this.recall = next;
    this.replace(next === this.history.length ? this.draft : this.history[next]);
  },
  // Handles one key or typed character; answers false when the line is done.
  key(sequence) {
    switch (sequence) {
      case '\r':
      case '\n':
        this.submit();
        return false;
      case '\x7f':
      case '\b':
        if (this.cursor > 0) {
          this.text = this.text.slice(0, this.cursor - 1) + this.text.slice(this.cursor);
          this.redraw(this.cursor - 1, this.cursor - 1);
        }
        return true;
      case '\x1b[3~':
      case '\x04':
        if (sequence === '\x04' && this.text === '' && workbench.paused) return true;
        if (sequence === '\x04' && this.text === '') {
          // Ctrl-D on an empty line: the end of the input.
          this.active = false;
          session.endInput();
          return false;
        }
        if (this.cursor < this.text.length) {
          this.text = this.text.slice(0, this.cursor) + this.text.slice(this.cursor + 1);
          this.redraw(this.cursor, this.cursor);
        }
        return true;
      case '\x1b[D':
      case '\x02':
        if (this.cursor > 0) this.redraw(this.cursor, this.cursor - 1);
        return true;
      case '\x1b[C':
      case '\x06':
        if (this.cursor < this.text.length) this.redraw(this.cursor, this.cursor + 1);
        return true;
      case '\x1b[H':
      case '\x1bOH':
      case '\x1b[1~':
      case '\x01':
        this.redraw(this.cursor, 0);
        return true;
      case '\x1b[F':
      case '\x1bOF':
      case '\x1b[4~':
      case '\x05':
        this.redraw(this.cursor, this.text.length);
        return true;
      case '\x1b[A':
      case '\x10':
        this.stepHistory(-1);
        return true;
      case '\x1b[B':
      case '\x0e':
        this.stepHistory(1);
        return true;
      case '\x15':  // Ctrl-U: all before the cursor goes
        this.text = this.text.slice(this.cursor);
        this.redraw(0, 0);
        return true;
      case '\x0b':  // Ctrl-K: all from the cursor on goes
        this.text = this.text.slice(0, this.cursor);
        this.redraw(this.cursor, this.cursor);
        return true;
      default:
        if (!sequence.startsWith('\x1b') && (sequence >= ' ' || sequence === '\t')) this.insert(sequence);
        return true;
    }
  },
};

// Splits what the terminal hands over into keys: escape sequences whole,
// other characters one by one (a paste arrives as one piece).
function keysOf(data) {
  const keys = [];
  const pattern = /\x1b\[[0-9;]*[~A-Za-z]|\x1bO[A-Za-z]|\r\n|[\s\S]/gu;
  for (const match of data.matchAll(pattern)) keys.push(match[0] === '\r\n' ? '\r' : match[0]);
  return keys;
}

// ---- The interpreter's worker --------------------------------------------

const OUTPUT_KEPT = 1 << 20;

const session = {
  worker: null,
  channel: null,
  // Keys typed (or pasted) that no read has taken yet.
  pending: [],
  // The rest of a sent line too long for the channel.
  unsent: new Uint8Array(0),
  // The worker waits for input: a typed line or an answer.
  reading: false,
  atPrompt: false,
  running: false,
  ended: false,
  // What the interpreter wrote (its last few megabytes), for the tests.
  output: '',
  outputDecoder: new TextDecoder(),
  // Who waits for the next prompt, and for the answers to requests.
  promptWaiters: [],
  programWaiters: [],
  fileWaiters: [],

  // Starts a new interpreter, with the files kept in the browser once
  // `storeReady` is settled (or none: `withoutFiles`, for the tests). The
  // worker loads the interpreter meanwhile.
  async start(withoutFiles, storeReady = Promise.resolve()) {
    this.pending = [];
    this.unsent = new Uint8Array(0);
    this.reading = false;
    this.running = true;
    this.ended = false;
    this.output = '';
    this.outputDecoder = new TextDecoder();
    this.worker = new Worker('worker.js');
    this.channel = Channel.forPage(this.worker);
    this.worker.onmessage = (event) => this.receive(event.data);
    this.worker.onerror = (event) => console.error(`worker: ${event.message}`);
    await storeReady;
    const files = withoutFiles ? [] : await store.all();
    this.worker.postMessage({ type: 'start', buffer: this.channel.buffer, files, language });
    workbench.updateWatch();
  },

  restart(withoutFiles) {
    if (this.worker) this.worker.terminate();
    editor.active = false;
    terminal.reset();
    workbench.paused = false;
    return this.start(withoutFiles);
  },

  receive(message) {
    switch (message.type) {
      case 'output': {
        const channel = this.channel;
        const count = message.bytes.length;
        terminal.write(message.bytes, () => channel.outputShown(count));
        this.output += this.outputDecoder.decode(message.bytes, { stream: true });
        // Only the end of a long output is kept.
        if (this.output.length > 4 * OUTPUT_KEPT) this.output = this.output.slice(-OUTPUT_KEPT);
        break;
      }
      case 'read':
        if (this.unsent.length > 0) {
          this.sendPiece(this.unsent);
          break;
        }
        this.reading = true;
        this.running = false;
        this.atPrompt = message.atPrompt;
        this.memory = message.memory;
        this.readAt = performance.now();
        // LANG typed in the terminal switches the page too.
        if (message.atPrompt && languageToType === null && message.language !== language) setLanguage(message.language);
        editor.begin(message.atPrompt);
        workbench.refreshControls();
        break;
      case 'state':
        if (message.how === 'paused') {
          // The paused run takes typed statements, with no prompt.
          this.reading = true;
          this.running = false;
          this.atPrompt = false;
          workbench.state(message);
          editor.begin(false);
          break;
        }
        workbench.state(message);
        break;
      case 'resumed':
        workbench.resumed();
        break;
      case 'error':
        workbench.error(message.line, message.text);
        break;
      case 'program': {
        const waiter = this.programWaiters.shift();
        if (waiter) waiter(message.bytes);
        break;
      }
      case 'file': {
        // A file SAVE wrote, or one the page asked to be put in place.
        store.put(message.name, message.bytes);
        if (!message.saved && this.fileWaiters.length > 0) this.fileWaiters.shift()();
        break;
      }
      case 'exit':
        this.ended = true;
        this.running = false;
        this.reading = false;
        editor.active = false;
        notice('ended');
        workbench.refreshControls();
        break;
      case 'log':
        console.log(message.text);
        break;
    }
  },

  nextPrompt() {
    return new Promise((resolve) => this.promptWaiters.push(resolve));
  },
  promptReady() {
    const waiters = this.promptWaiters;
    this.promptWaiters = [];
    for (const waiter of waiters) waiter();
    typeLanguage();
  },

  // Hands the pending keys to the line editor while it wants them.
  takeInput() {
    while (editor.active && this.pending.length > 0) {
      if (!editor.key(this.pending.shift())) break;
    }
  },

  // The edited line goes to the worker, in pieces the channel can hold.
  send(line) {
    this.sentAt = performance.now();
    if (this.atPrompt) workbench.commandTyped(line);
    this.reading = false;
    this.running = true;
    this.sendPiece(encoder.encode(line));
    workbench.refreshControls();
  },

  // A paused run goes on: the line half typed meanwhile is dropped.
  leavePause() {
    if (editor.active) editor.discard();
    this.reading = false;
    this.running = true;
  },
  // Only a line longer than the room in the channel goes in more than one
  // piece: the rest follows when the interpreter reads again.
  sendPiece(bytes) {
    this.unsent = bytes.subarray(Channel.INPUT_ROOM);
    this.channel.putInput(bytes.subarray(0, Channel.INPUT_ROOM));
  },

  endInput() {
    this.reading = false;
    this.channel.endInput();
  },

  // Ctrl-C or Stop.
  interrupt() {
    if (this.ended) return;
    if (editor.active || this.running) terminal.write('^C');
    editor.active = false;
    this.pending = [];
    this.unsent = new Uint8Array(0);
    this.reading = false;
    this.channel.raiseBreak();
  },

  typed(data) {
    if (this.ended) {
      if (data.includes('\r')) {
        notice('hint');
        this.restart();
      }
      return;
    }
    for (const key of keysOf(data)) {
      if (key === '\x03') {
        this.interrupt();
      } else {
        this.pending.push(key);
      }
    }
    this.takeInput();
  },

  // Runs `action` when the interpreter waits at its prompt, at once if it
  // does; says why not when it is busy.
  atPromptDo(action) {
    if (this.ended) return false;
    if (this.reading && this.atPrompt && editor.active) {
      action();
      return true;
    }
    notice(this.reading ? 'notAtPrompt' : 'running');
    return false;
  },

  program() {
    return new Promise((resolve) => {
      const asked = this.atPromptDo(() => {
        this.programWaiters.push(resolve);
        this.channel.request(Channel.REQUEST_PROGRAM);
      });
      if (!asked) resolve(null);
    });
  },

  // Puts a program file in the worker's folder and types LOAD for it, as
  // the user would.
  loadFile(name, bytes) {
    return new Promise((resolve) => {
      const asked = this.atPromptDo(() => {
        this.fileWaiters.push(() => {
          editor.replace(`LOAD "${name}"`);
          editor.submit();
          resolve(true);
        });
        this.channel.putFile(`${name}.bas`, bytes);
      });
      if (!asked) resolve(false);
    });
  },

  // Types a line at the prompt, as the user would; `orPaused`: also while a
  // run is paused, as a statement of the run.
  typeLine(line, orPaused = false) {
    if (orPaused && workbench.paused && this.reading && editor.active) {
      editor.replace(line);
      editor.submit();
      return true;
    }
    return this.atPromptDo(() => {
      editor.replace(line);
      editor.submit();
    });
  },
};

// ---- Buttons -------------------------------------------------------------

// The interpreter speaks the page's language: the switch types LANG for it,
// at once at the prompt, else at the next prompt.
let languageToType = null;
function typeLanguage() {
  if (languageToType === null || !(session.reading && session.atPrompt && editor.active)) return;
  const line = `LANG ${languageToType.toUpperCase()}`;
  languageToType = null;
  session.typeLine(line);
}

// A name LOAD can take: letters, digits, '-' and '_'.
function programName(fileName) {
  const name = fileName.replace(/\.bas$/i, '').replace(/[^A-Za-z0-9_-]/g, '_');
  return name || 'program';
}

function download(bytes) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
  link.download = 'program.bas';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The share format: the program text, compressed with raw DEFLATE, in
// URL-safe base64 without padding, after "#program=".
async function packProgram(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  const packed = new Uint8Array(await new Response(stream).arrayBuffer());
  let binary = '';
  for (const byte of packed) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

async function unpackProgram(packed) {
  const binary = atob(packed.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = Uint8Array.from(binary, (character) => character.charCodeAt(0));
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

const SHARE_PREFIX = '#program=';

async function share() {
  const bytes = await session.program();
  if (bytes === null) return;
  const address = location.href.split('#')[0] + SHARE_PREFIX + (await packProgram(bytes));
  history.replaceState(null, '', address);
  try {
    await navigator.clipboard.writeText(address);
    notice('sharedCopied');
  } catch {
    notice('shared');
  }
  terminal.focus();
}

// A page opened with a shared program loads it, without running it.
async function loadSharedProgram() {
  if (!location.hash.startsWith(SHARE_PREFIX)) return;
  const prompt = session.nextPrompt();
  let bytes;
  try {
    bytes = await unpackProgram(location.hash.slice(SHARE_PREFIX.length));
  } catch {
    notice('badLink');
    return;
  }
  await prompt;
  if (await session.loadFile('shared', bytes)) notice('loadedFromLink');
}

async function fillExamples() {
  const menu = document.getElementById('examples');
  let examples = {};
  try {
    examples = await (await fetch('examples.json')).json();
  } catch {
    return;
  }
  for (const name of Object.keys(examples)) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name;
    menu.appendChild(option);
  }
  menu.onchange = async () => {
    const name = menu.value;
    menu.value = '';
    if (name) await session.loadFile(name, encoder.encode(examples[name]));
    terminal.focus();
  };
}

function wireButtons() {
  document.getElementById('download').onclick = async () => {
    const bytes = await session.program();
    if (bytes !== null) download(bytes);
    terminal.focus();
  };
  document.getElementById('share').onclick = share;
  const chooser = document.getElementById('file');
  document.getElementById('open').onclick = () => chooser.click();
  chooser.onchange = async () => {
    const file = chooser.files[0];
    chooser.value = '';
    if (!file) return;
    if (file.size > Channel.FILE_ROOM) {
      notice('tooLarge');
      return;
    }
    await session.loadFile(programName(file.name), new Uint8Array(await file.arrayBuffer()));
    terminal.focus();
  };
  document.getElementById('language').onchange = (event) => {
    setLanguage(event.target.value);
    languageToType = event.target.value;
    typeLanguage();
    terminal.focus();
  };
}

// ---- Start ---------------------------------------------------------------

// The service worker (sw.js) serves the page's files with the headers that
// make the page cross-origin isolated, and keeps them for a reload offline.
async function registerServiceWorker() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return null;
  // Registered already: the browser looks for a new one as the page loads.
  if (navigator.serviceWorker.controller) return navigator.serviceWorker.ready;
  try {
    return await navigator.serviceWorker.register('sw.js');
  } catch {
    return null;  // opened as a file, or in a frame refused storage, say
  }
}

// Asks the service worker to keep the page's files, once it is active, and
// a new one (the page updated) once it takes the page over.
async function keepFiles(registration) {
  if (registration === null) return;
  navigator.serviceWorker.addEventListener('controllerchange', () => navigator.serviceWorker.controller.postMessage('keep'));
  (await navigator.serviceWorker.ready).active.postMessage('keep');
}

// Without cross-origin isolation there is no SharedArrayBuffer, and the
// worker runs the interpreter's slower build that does without. A page on
// its own whose host sets no headers is loaded once more through the service
// worker, which adds them. (A page in a frame of a page that is not
// isolated is never isolated, and stays as it is.)
async function isolate(registration) {
  if (registration === null) return;
  if (keptInTab.getItem('basic.isolating')) return;  // reloaded once already
  keptInTab.setItem('basic.isolating', '1');
  await navigator.serviceWorker.ready;
  if (!navigator.serviceWorker.controller) await new Promise((resolve) => {
    navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true });
    if (registration.active) registration.active.postMessage('claim');
  });
  location.reload();
  return new Promise(() => {});
}

async function main() {
  showTexts();
  notice('hint');
  // The interpreter loads in its worker while the page sets itself up (a
  // page that is not isolated yet starts it once it is, or cannot be).
  const isolated = self.crossOriginIsolated;
  const isolating = !isolated && window.top === window;
  const started = isolated ? session.start(false, store.open()) : null;
  // The service worker is wanted at once only to isolate the page; else it
  // comes, and keeps the page's files, once the prompt is ready, so that it
  // delays nothing.
  const firstPrompt = session.nextPrompt();
  const registered = isolating ? registerServiceWorker() : firstPrompt.then(registerServiceWorker);
  firstPrompt.then(async () => keepFiles(await registered));
  terminal.open(document.getElementById('terminal'));
  fit.fit();
  window.addEventListener('resize', () => {
    terminal.options.fontSize = fontSizeFor(terminalWidth());
    fit.fit();
  });
  if (isolating) await isolate(await registered);
  keptInTab.removeItem('basic.isolating');
  // Ctrl-C copies when text is selected; otherwise it is a break.
  terminal.attachCustomKeyEventHandler((event) => {
    if (event.type === 'keydown' && event.ctrlKey && event.key === 'c' && terminal.hasSelection()) return false;
    return true;
  });
  terminal.onData((data) => session.typed(data));
  wireButtons();
  workbench.wire();
  loadSharedProgram();
  await (started || session.start(false, store.open()));
  terminal.focus();
  fillExamples();
}

window.basicPage = { session, editor, terminal, workbench, setLanguage, texts: () => TEXTS[language], unpackProgram };
main();
