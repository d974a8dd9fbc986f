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
    restored: 'Your program is back: the page keeps the program you work on in this browser, and gives it back when the page is opened again.',
    replaceUnsaved: 'The program you are working on has changes that SAVE has not kept (in My programs). Replace it anyway?',
    linkTooLarge: 'The program in this link unpacks to more than {limit}, more than the page takes: it is not loaded.',
    shareTooLarge: 'The program is larger than {limit}, more than a link can carry: Download saves it as a file.',
    myPrograms: 'My programs…',
    myProgramsHint: 'The programs SAVE kept in this browser: open, rename, delete or download them',
    myProgramsTitle: 'My programs',
    myProgramsNote: 'SAVE "name" keeps the program here, in this browser. The program you are working on is kept too, ' +
      'as it changes, and comes back when the page is opened again.',
    myProgramsNone: 'Nothing saved yet: SAVE "name" keeps the program here.',
    programOpen: 'Open',
    programRename: 'Rename',
    programDelete: 'Delete',
    programDownload: 'Download',
    renamePrompt: 'New name for {name} (letters, digits, - and _):',
    renameTaken: 'There is already a program called {name}.',
    deleteConfirm: 'Delete {name}? It cannot be brought back.',
    close: 'Close',
    lessonClose: 'Close the lesson',
    manual: 'Manual',
    manualHint: 'The manual of the language and its commands',
    manualNote: 'The manual is in English. Where it speaks of the command line (build/basic, files, the terminal), ' +
      'it is the version installed on a computer; in the page, SAVE and LOAD keep programs in this browser (see My programs).',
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
    loading: 'Loading the interpreter…',
    runPaused: 'The run is paused: press Continue, Step or Stop first.',
    activityRunning: 'Running',
    activityInput: 'Waiting for your answer',
    activityPaused: 'Paused',
    terminalInput: 'Terminal: type commands and program lines',
    terminalKeys: 'Tab on an empty line, or Esc then Tab, leaves the terminal.',
    tooMuchOutput: 'Too much output to read out: move through the rows to read it.',
    textSize: 'Text size in the terminal',
    smallerText: 'Smaller text in the terminal',
    biggerText: 'Bigger text in the terminal',
    more: 'More',
    moreHint: 'Examples, files, sharing and language',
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
    restored: 'Seu programa voltou: a página guarda neste navegador o programa em que você trabalha, e o devolve quando é aberta de novo.',
    replaceUnsaved: 'O programa em que você trabalha tem alterações que o SAVE não guardou (em Meus programas). Substituí-lo mesmo assim?',
    linkTooLarge: 'O programa deste link descompactado passa de {limit}, mais do que a página aceita: não foi carregado.',
    shareTooLarge: 'O programa passa de {limit}, mais do que um link comporta: Baixar o salva como arquivo.',
    myPrograms: 'Meus programas…',
    myProgramsHint: 'Os programas que o SAVE guardou neste navegador: abra, renomeie, apague ou baixe',
    myProgramsTitle: 'Meus programas',
    myProgramsNote: 'SAVE "nome" guarda o programa aqui, neste navegador. O programa em que você trabalha também fica ' +
      'guardado, enquanto muda, e volta quando a página é aberta de novo.',
    myProgramsNone: 'Nada salvo ainda: SAVE "nome" guarda o programa aqui.',
    programOpen: 'Abrir',
    programRename: 'Renomear',
    programDelete: 'Apagar',
    programDownload: 'Baixar',
    renamePrompt: 'Novo nome para {name} (letras, dígitos, - e _):',
    renameTaken: 'Já existe um programa chamado {name}.',
    deleteConfirm: 'Apagar {name}? Não será possível recuperá-lo.',
    close: 'Fechar',
    lessonClose: 'Fechar a lição',
    manual: 'Manual',
    manualHint: 'O manual da linguagem e de seus comandos',
    manualNote: 'O manual está em inglês. Onde fala da linha de comando (build/basic, arquivos, o terminal), trata da ' +
      'versão instalada num computador; na página, SAVE e LOAD guardam programas neste navegador (veja Meus programas).',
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
    loading: 'Carregando o interpretador…',
    runPaused: 'A execução está pausada: pressione Continuar, Passo ou Parar antes.',
    activityRunning: 'Executando',
    activityInput: 'Esperando sua resposta',
    activityPaused: 'Pausado',
    terminalInput: 'Terminal: digite comandos e linhas do programa',
    terminalKeys: 'Tab numa linha vazia, ou Esc e depois Tab, sai do terminal.',
    tooMuchOutput: 'Saída demais para ler em voz alta: percorra as linhas para lê-la.',
    textSize: 'Tamanho do texto no terminal',
    smallerText: 'Texto menor no terminal',
    biggerText: 'Texto maior no terminal',
    more: 'Mais',
    moreHint: 'Exemplos, arquivos, compartilhar e idioma',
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
  Terminal.strings.tooMuchOutput = pageText('tooMuchOutput');
}

let noticeKey = 'loading';
let noticeValues = {};
function notice(key, values = {}) {
  noticeKey = key;
  noticeValues = values;
  document.getElementById('notice').textContent = pageText(key, values);
}

// The notices that tell the state of things, and while each holds; any
// other notice tells of something that just happened, and gives way to the
// state's notice at the next command typed or language switch.
const NOTICES_OF_STATE = {
  loading: () => baseNotice() === 'loading',
  hint: () => baseNotice() === 'hint',
  ended: () => session.ended,
  pausedAt: () => workbench.paused,
  running: () => session.activity() === 'running',
  notAtPrompt: () => session.activity() === 'input',
  runPaused: () => session.activity() === 'paused',
};

function baseNotice() {
  if (session.ended) return 'ended';
  if (!session.started) return 'loading';
  if (workbench.paused && workbench.current !== null) return 'pausedAt';
  return 'hint';
}

function showBaseNotice() {
  const key = baseNotice();
  if (key !== 'pausedAt') return notice(key);
  const row = workbench.rowOf(workbench.current);
  notice(key, { line: workbench.current, text: row >= 0 ? workbench.rowText(row) : '' });
}

// The state changed: a notice that no longer holds gives way.
function refreshNotice() {
  const holds = NOTICES_OF_STATE[noticeKey];
  if (holds !== undefined && !holds()) showBaseNotice();
}

// A command typed or the language switched: a notice of what happened
// before is over.
function passNotice() {
  if (NOTICES_OF_STATE[noticeKey] === undefined) showBaseNotice();
}

function setLanguage(next) {
  if (next !== 'en' && next !== 'pt') return;
  language = next;
  kept.setItem('basic.language', language);
  showTexts();
  passNotice();
  notice(noticeKey, noticeValues);
  workbench.showSpeed();
  showActivity();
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
        return resolve();  // no storage at all, or refused to a frame of another site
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
  remove(path) {
    if (this.database) this.database.transaction('files', 'readwrite').objectStore('files').delete(path);
  },
};

// ---- The terminal and its line editor ------------------------------------

// The banner's widest line has 68 columns: on a narrower screen the font
// shrinks so that it fits, but not below 14 px (there the banner wraps).
// The text size control sets a size of its own instead, which the page
// remembers.
function terminalWidth() {
  return document.getElementById('terminal').clientWidth || window.innerWidth;
}
function fontSizeFor(width) {
  return Math.max(14, Math.min(15, Math.floor((width - 12) / (70 * 0.6))));
}
const FONT_SIZES = [10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 28, 32];
function chosenFontSize() {
  const chosen = Number(kept.getItem('basic.fontSize'));
  return FONT_SIZES.includes(chosen) ? chosen : null;
}
function terminalFontSize() {
  return chosenFontSize() || fontSizeFor(terminalWidth());
}

const terminal = new Terminal({
  convertEol: true,
  cursorBlink: true,
  fontSize: terminalFontSize(),
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
  scrollback: 5000,
  screenReaderMode: true,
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
  refitting: false,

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
    // At the right margin the terminal waits to wrap: make it wrap now, with
    // a space that is then erased, the rest of the screen erased from the
    // column after it. (An erase from the first column would mark the row
    // as a line of its own, and the terminal would not reflow it with the
    // rows before it when its width changes.)
    if (end > 0 && (this.startColumn + end) % terminal.cols === 0) sequence += ' \x1b[J\b\x1b[X';
    else sequence += '\x1b[J';
    sequence += this.moves(end, cursor);
    this.cursor = cursor;
    terminal.write(sequence);
  },
  // The terminal is given another size by `resize`. It leaves the rows of
  // the cursor's line as they are when it reflows the others, so the line
  // is erased first and drawn again at the new width, from where its start
  // then stands. Keys typed meanwhile wait.
  refit(resize) {
    if (this.refitting) return;
    if (!this.active) {
      resize();
      return;
    }
    const cursor = this.cursor;
    terminal.write(this.moves(cursor, 0) + '\x1b[J');
    this.cursor = 0;
    this.active = false;
    this.refitting = true;
    terminal.write('', () => {
      resize();
      this.refitting = false;
      this.startColumn = terminal.buffer.active.cursorX;
      this.active = true;
      this.redraw(0, cursor);
      session.takeInput();
    });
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
        passNotice();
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
        // Ctrl-D on an empty line at the prompt does nothing: the session
        // goes on, with its program.
        if (sequence === '\x04' && this.text === '' && (workbench.paused || this.atPrompt)) return true;
        if (sequence === '\x04' && this.text === '') {
          // Ctrl-D on an empty answer: the end of the input.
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
// A run shows as running once it has gone on this long.
const RUN_SHOWN_AFTER_MS = 150;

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
  // The interpreter has read a line since it started.
  started: false,
  // Since when it has work, and the timer that shows it.
  runningSince: 0,
  activityTimer: 0,
  // The page's own lines waiting for the prompt, whether one is being
  // prepared, and the line half typed when one came.
  own: [],
  ownBusy: false,
  kept: null,
  // Who waits for the answers to requests.
  programWaiters: [],
  fileWaiters: [],
  startWaiters: [],

  // Starts a new interpreter, with the files and the work kept in the
  // browser once `storeReady` is settled (or none: `withoutFiles`, for the
  // tests). The worker loads the interpreter meanwhile.
  async start(withoutFiles, storeReady = Promise.resolve()) {
    this.pending = [];
    this.unsent = new Uint8Array(0);
    this.reading = false;
    this.running = true;
    this.started = false;
    this.ended = false;
    for (const job of this.own) job.done(false);
    this.own = [];
    this.ownBusy = false;
    this.kept = null;
    this.output = '';
    this.outputDecoder = new TextDecoder();
    this.worker = new Worker('worker.js');
    this.channel = Channel.forPage(this.worker);
    this.worker.onmessage = (event) => this.receive(event.data);
    this.worker.onerror = (event) => console.error(`worker: ${event.message}`);
    await storeReady;
    const files = withoutFiles ? [] : await store.all();
    const work = withoutFiles ? null : await keep.load();
    this.worker.postMessage({ type: 'start', buffer: this.channel.buffer, files, work, language });
    workbench.updateWatch();
    workbench.refreshControls();
  },

  restart(withoutFiles) {
    if (this.worker) this.worker.terminate();
    editor.active = false;
    terminal.reset();
    workbench.paused = false;
    return this.start(withoutFiles);
  },

  // Settles at the interpreter's first prompt.
  whenStarted() {
    return this.started ? Promise.resolve() : new Promise((resolve) => this.startWaiters.push(resolve));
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
        if (!this.started) {
          this.started = true;
          for (const waiter of this.startWaiters.splice(0)) waiter();
        }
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
          keep.state(message);
          break;
        }
        workbench.state(message);
        keep.state(message);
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
        // A file SAVE wrote (kept), or one the page asked to be put in place
        // (its waiter says whether to keep it).
        if (message.saved) store.put(message.name, message.bytes);
        else if (this.fileWaiters.length > 0) this.fileWaiters.shift()(message);
        break;
      }
      case 'removed':
        store.remove(message.name);
        keep.showPrograms();
        break;
      case 'restored':
        keep.restored(message.restored);
        break;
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

  // What the indicator shows: 'running' (once a run has gone on for a
  // moment: a line merely stored or printed shows nothing), 'input' (INPUT
  // waits for an answer), 'paused', or null.
  activity() {
    if (this.ended || !this.started) return null;
    if (workbench.paused) return 'paused';
    if (this.reading) return this.atPrompt ? null : 'input';
    if (this.running && performance.now() - this.runningSince >= RUN_SHOWN_AFTER_MS) return 'running';
    return null;
  },
  // The worker has work: the indicator follows once it has gone on a moment.
  working() {
    this.running = true;
    this.runningSince = performance.now();
    clearTimeout(this.activityTimer);
    this.activityTimer = setTimeout(() => workbench.refreshControls(), RUN_SHOWN_AFTER_MS + 5);
  },
  // A program runs, waits for an answer or is paused (the interpreter has
  // work, however short): Ctrl-C breaks it rather than copy.
  busy() {
    return !this.ended && (this.running || workbench.paused || (this.reading && !this.atPrompt));
  },

  // Hands the pending keys to the line editor while it wants them. The
  // page's own lines go first at the prompt; then the line that was half
  // typed when one of them came comes back, then the keys typed since.
  takeInput() {
    if (this.ownBusy || !editor.active) return;
    if (this.own.length > 0 && this.reading && this.atPrompt && !workbench.paused) {
      this.typeOwn();
      return;
    }
    if (this.kept !== null && (this.kept.paused ? workbench.paused : this.atPrompt && !workbench.paused)) {
      const kept = this.kept;
      this.kept = null;
      editor.replace(kept.text);
      editor.redraw(kept.cursor, kept.cursor);
    }
    while (editor.active && this.pending.length > 0) {
      if (!editor.key(this.pending.shift())) break;
    }
  },

  // The page's own lines: the LOAD of a link, an example or a file, LANG,
  // the workbench's RUN and numbered lines, and the requests that wait for
  // the prompt (the program for Download and Share). `job.line()` answers
  // the line to type (or a promise of it; null types nothing); the promise
  // answers whether it was typed.
  typeOwnLine(job) {
    return new Promise((resolve) => {
      this.own.push({ line: job.line, done: resolve });
      this.takeInput();
    });
  },
  typeOwn() {
    const job = this.own.shift();
    const line = job.line();
    if (!(line instanceof Promise)) return this.typeOwnNow(job, line);
    this.ownBusy = true;
    const channel = this.channel;
    const typeIt = (ready) => {
      // A session started anew meanwhile dropped the job.
      if (this.channel !== channel) return;
      this.ownBusy = false;
      this.typeOwnNow(job, ready);
    };
    line.then(typeIt, () => typeIt(null));
  },
  typeOwnNow(job, line) {
    if (line === null || !(editor.active && this.reading && this.atPrompt)) {
      job.done(false);
      this.takeInput();
      return;
    }
    this.keepLine(false);
    editor.replace(line);
    editor.submit();
    job.done(true);
  },
  // The line half typed is kept, to come back at the next prompt (or at the
  // next pause, `paused`).
  keepLine(paused) {
    if (editor.text !== '' && this.kept === null) this.kept = { text: editor.text, cursor: editor.cursor, paused };
  },

  // The edited line goes to the worker, in pieces the channel can hold.
  send(line) {
    this.sentAt = performance.now();
    if (this.atPrompt) workbench.commandTyped(line);
    this.reading = false;
    this.working();
    this.sendPiece(encoder.encode(line));
    workbench.refreshControls();
  },

  // A paused run goes on: the line half typed meanwhile is dropped.
  leavePause() {
    if (editor.active) editor.discard();
    if (this.kept !== null && this.kept.paused) this.kept = null;
    this.reading = false;
    this.working();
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
      if (data.includes('\r')) this.restart();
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

  // Says why the page cannot use the prompt now, when a program runs, waits
  // for an answer or is paused (or the session has ended). A line merely on
  // its way is no reason: the page's line waits for the next prompt.
  refused() {
    if (this.ended) return true;
    const activity = this.activity();
    if (activity === null) return false;
    notice({ running: 'running', input: 'notAtPrompt', paused: 'runPaused' }[activity]);
    return true;
  },

  program() {
    if (this.refused()) return Promise.resolve(null);
    return new Promise((resolve) => {
      this.typeOwnLine({
        line: () => new Promise((answer) => {
          this.programWaiters.push(answer);
          this.channel.request(Channel.REQUEST_PROGRAM);
        }).then((bytes) => {
          resolve(bytes);
          return null;
        }),
      }).then(() => resolve(null));
    });
  },

  // Puts a program file in the worker's folder (and among the files kept in
  // the browser: `keepFile`) and types LOAD for it, as the user would, once
  // a program SAVE has not kept may be replaced. Answers whether it did.
  loadFile(name, bytes, keepFile = false) {
    if (this.refused()) return Promise.resolve(false);
    return this.typeOwnLine({ line: () => this.putFile(name, bytes, keepFile) });
  },
  // Answers the LOAD line once the file is in place (`bytes` may be a
  // promise), or null when the program it would replace is to stay.
  async putFile(name, bytes, keepFile = false) {
    const content = await bytes;
    if (!keep.mayReplace(content)) return null;
    await new Promise((put) => {
      this.fileWaiters.push((file) => {
        if (keepFile) store.put(file.name, file.bytes);
        put();
      });
      this.channel.putFile(`${name}.bas`, content);
    });
    return `LOAD "${name}"`;
  },

  // Types a line at the prompt, as the user would; `orPaused`: also while a
  // run is paused, as a statement of the run.
  typeLine(line, orPaused = false) {
    if (orPaused && workbench.paused && this.reading && editor.active) {
      this.keepLine(true);
      editor.replace(line);
      editor.submit();
      return true;
    }
    if (this.refused()) return false;
    this.typeOwnLine({ line: () => line });
    return true;
  },
};

// ---- Buttons -------------------------------------------------------------

// The interpreter speaks the page's language: the switch types LANG for it
// at the prompt (the next one while a program runs), before what is typed
// meanwhile; switched again before that, the last choice is typed.
let languageToType = null;
function typeLanguage(next) {
  const queued = languageToType !== null;
  languageToType = next;
  if (queued) return;
  session.typeOwnLine({
    line: () => {
      const line = languageToType === null ? null : `LANG ${languageToType.toUpperCase()}`;
      languageToType = null;
      return line;
    },
  }).then(() => {
    languageToType = null;
  });
}

// After a control did its work the focus goes back to the terminal when
// the control was used with a mouse or a finger; from the keyboard it stays
// on the control, to go on from there.
let pointerUsed = false;
function returnFocus() {
  if (pointerUsed) terminal.focus();
}

// A name LOAD can take: letters, digits, '-' and '_'.
function programName(fileName) {
  const name = fileName.replace(/\.bas$/i, '').replace(/[^A-Za-z0-9_-]/g, '_');
  return name || 'program';
}

function download(bytes, fileName) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
  link.download = fileName;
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

// A link's program unpacks to at most LINK_LIMIT bytes: beyond that the
// unpacking stops and throws a RangeError. The packed bytes go to the
// decompression a kilobyte at a time, as it asks for them, so that it
// unpacks little more than the limit (DEFLATE packs at most 1032 to 1).
const LINK_LIMIT = 1 << 20;
const LINK_LIMIT_SHOWN = `${LINK_LIMIT / (1 << 20)} MB`;
async function unpackProgram(packed) {
  const binary = atob(packed.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = Uint8Array.from(binary, (character) => character.charCodeAt(0));
  let fed = 0;
  const input = new ReadableStream({
    pull(controller) {
      if (fed >= bytes.length) {
        controller.close();
        return;
      }
      controller.enqueue(bytes.subarray(fed, fed + 1024));
      fed += 1024;
    },
  }, { highWaterMark: 0 });
  const reader = input.pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const unpacked = new Uint8Array(LINK_LIMIT + 1);
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return unpacked.slice(0, size);
    if (size + value.length > LINK_LIMIT) {
      reader.cancel();
      throw new RangeError('the program of the link is too large');
    }
    unpacked.set(value, size);
    size += value.length;
  }
}

const SHARE_PREFIX = '#program=';

async function share() {
  const bytes = await session.program();
  if (bytes === null) return;
  if (bytes.length > LINK_LIMIT) {
    notice('shareTooLarge', { limit: LINK_LIMIT_SHOWN });
    return;
  }
  const address = location.href.split('#')[0] + SHARE_PREFIX + (await packProgram(bytes)) + keep.lessonParameters();
  history.replaceState(null, '', address);
  keep.shared();
  try {
    await navigator.clipboard.writeText(address);
    notice('sharedCopied');
  } catch {
    notice('shared');
  }
  returnFocus();
}

// A page opened with a shared program loads it, without running it, and
// shows the lesson the link carries: its LOAD goes first at the first
// prompt, before anything typed meanwhile. Then the address is the plain
// page's.
async function loadSharedProgram() {
  if (!location.hash.startsWith(SHARE_PREFIX)) return;
  const link = new URLSearchParams(location.hash.slice(1));
  const bytes = unpackProgram(link.get('program'));
  bytes.catch((error) => {
    notice(error instanceof RangeError ? 'linkTooLarge' : 'badLink', { limit: LINK_LIMIT_SHOWN });
    keep.leaveAddress();
  });
  if (await session.typeOwnLine({ line: () => session.putFile('shared', bytes) })) {
    keep.showLesson(keep.lessonOf(link));
    notice('loadedFromLink');
  }
  keep.leaveAddress();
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
    returnFocus();
  };
  // Arrows on the closed list would load each example they pass: they open
  // the list instead, to choose with Enter.
  menu.addEventListener('keydown', (event) => {
    if ((event.key !== 'ArrowDown' && event.key !== 'ArrowUp') || event.altKey) return;
    event.preventDefault();
    try {
      menu.showPicker();
    } catch {
      // Alt+Down opens it where this cannot.
    }
  });
}

function wireButtons() {
  document.getElementById('download').onclick = async () => {
    const bytes = await session.program();
    if (bytes !== null) download(bytes, keep.downloadName());
    returnFocus();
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
    await session.loadFile(programName(file.name), new Uint8Array(await file.arrayBuffer()), true);
    returnFocus();
  };
  document.getElementById('language').onchange = (event) => {
    setLanguage(event.target.value);
    typeLanguage(event.target.value);
    returnFocus();
  };
  document.getElementById('smaller').onclick = () => stepFontSize(-1);
  document.getElementById('bigger').onclick = () => stepFontSize(1);
  window.addEventListener('pointerdown', () => {
    pointerUsed = true;
  }, true);
  window.addEventListener('keydown', () => {
    pointerUsed = false;
  }, true);
  wireMoreMenu();
}

// On a narrow screen the examples, the files, Share and the language are
// behind the More button, to keep the controls in one row.
function wireMoreMenu() {
  const button = document.getElementById('more');
  const panel = document.getElementById('more-panel');
  const show = (open) => {
    button.setAttribute('aria-expanded', String(open));
    panel.classList.toggle('open', open);
  };
  button.onclick = () => show(!panel.classList.contains('open'));
  panel.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || !panel.classList.contains('open')) return;
    show(false);
    button.focus();
  });
  const outside = (target) => !panel.contains(target) && !button.contains(target);
  document.addEventListener('focusin', (event) => {
    if (outside(event.target)) show(false);
  });
  document.addEventListener('pointerdown', (event) => {
    if (outside(event.target)) show(false);
  });
}

// ---- The terminal's size, keys and state ----------------------------------

// The terminal takes the size of its box (whenever the box changes: the
// window, the notice above taking more lines), in the text size chosen. The
// line being edited is drawn anew when the columns change.
function fitTerminal() {
  terminal.options.fontSize = terminalFontSize();
  const size = fit.proposeDimensions();
  if (!size || (size.cols === terminal.cols && size.rows === terminal.rows)) return;
  if (size.cols === terminal.cols) fit.fit();
  else editor.refit(() => fit.fit());
}

// The text size control: one step of FONT_SIZES bigger or smaller, kept.
function stepFontSize(step) {
  const now = terminal.options.fontSize;
  const sizes = step > 0 ? FONT_SIZES.filter((size) => size > now) : FONT_SIZES.filter((size) => size < now).reverse();
  if (sizes.length === 0) return;
  kept.setItem('basic.fontSize', String(sizes[0]));
  fitTerminal();
  returnFocus();
}

// The terminal's input box is named in the page's language, and described
// by the hint that says how to leave it.
function labelTerminal() {
  const input = terminal.textarea;
  input.dataset.label = 'terminalInput';
  input.setAttribute('aria-label', pageText('terminalInput'));
  input.setAttribute('aria-describedby', 'terminal-keys');
}

// The line being typed is empty and nothing waits to be typed.
function nothingTyped() {
  return (!editor.active || editor.text === '') && session.pending.length === 0;
}

// Keys the page takes before the terminal does (answers false to keep them
// from it): Tab or Shift+Tab on an empty line, or after Escape, moves the
// focus on (else Tab is typed and Shift+Tab does nothing); Ctrl-C copies
// the selection unless a program runs, which it breaks; Ctrl-Shift-C always
// copies; Ctrl-V pastes as the browser's Paste does, a line at a time.
let escapeBefore = false;
function terminalKey(event) {
  if (event.type !== 'keydown' || ['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) return true;
  const escaped = escapeBefore;
  escapeBefore = event.key === 'Escape';
  if (event.ctrlKey || event.altKey || event.metaKey) {
    if (!event.ctrlKey || event.altKey || event.metaKey) return true;
    const key = event.key.toLowerCase();
    if (key === 'c' && event.shiftKey) {
      event.preventDefault();
      if (terminal.hasSelection()) navigator.clipboard.writeText(terminal.getSelection()).catch(() => {});
      return false;
    }
    if (key === 'c') return !(terminal.hasSelection() && !session.busy());
    return !(key === 'v' && !event.shiftKey);
  }
  if (event.key !== 'Tab') return true;
  if (escaped || nothingTyped()) return false;
  // Kept from the browser, which would move the focus too.
  event.preventDefault();
  return !event.shiftKey;
}

// What the session does, shown (and said) beside the notice: a run, INPUT
// waiting for an answer, a pause; nothing at the prompt.
const ACTIVITY_TEXTS = { running: 'activityRunning', input: 'activityInput', paused: 'activityPaused' };
function showActivity() {
  const activity = session.activity();
  const shown = document.getElementById('activity');
  shown.dataset.activity = activity || '';
  shown.textContent = activity === null ? '' : pageText(ACTIVITY_TEXTS[activity]);
}

// The session's state changed (the workbench's controls follow it).
function showSessionState() {
  showActivity();
  refreshNotice();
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
  showBaseNotice();
  // The interpreter loads in its worker while the page sets itself up (a
  // page that is not isolated yet starts it once it is, or cannot be).
  const isolated = self.crossOriginIsolated;
  const isolating = !isolated && window.top === window;
  const started = isolated ? session.start(false, store.open()) : null;
  // The service worker is wanted at once only to isolate the page; else it
  // comes, and keeps the page's files, once the prompt is ready, so that it
  // delays nothing.
  const firstPrompt = session.whenStarted();
  const registered = isolating ? registerServiceWorker() : firstPrompt.then(registerServiceWorker);
  firstPrompt.then(async () => keepFiles(await registered));
  terminal.open(document.getElementById('terminal'));
  labelTerminal();
  fitTerminal();
  new ResizeObserver(fitTerminal).observe(document.getElementById('terminal'));
  if (isolating) await isolate(await registered);
  keptInTab.removeItem('basic.isolating');
  terminal.attachCustomKeyEventHandler(terminalKey);
  terminal.onData((data) => session.typed(data));
  wireButtons();
  workbench.wire();
  keep.wire();
  loadSharedProgram();
  await (started || session.start(false, store.open()));
  terminal.focus();
  fillExamples();
}

window.basicPage = { session, editor, terminal, workbench, keep, setLanguage, texts: () => TEXTS[language], packProgram, unpackProgram };
main();
