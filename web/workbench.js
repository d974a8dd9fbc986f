// The workbench beside the terminal: the program pane (the stored program as
// LIST shows it, coloured, edited in place), the controls of a run (Run,
// Stop, Step, Continue, breakpoints, speed), the variables and the GOSUB
// stack. The interpreter owns the program and the variables: the pane shows
// what the worker last sent (web/worker.js sends it whenever it may have
// changed) and changes the program only by typing numbered lines, as a user
// would. Everything shown comes from text nodes, never from markup.
'use strict';

// The speeds of a run: milliseconds before each line (0: full speed).
const SPEEDS = [0, 20, 100, 250, 500, 1000];
const ROW_HEIGHT = 22;

const workbench = {
  // The listing as the worker sent it: UTF-8 bytes, the class of each byte,
  // where each row starts, and each row's line number.
  bytes: new Uint8Array(0),
  classes: new Uint8Array(0),
  starts: new Uint32Array(1),
  numbers: [],
  decoder: new TextDecoder(),
  // The page's own state: the breakpoints (line numbers), the focused row,
  // the row being edited, and the error lines of the last run.
  breakpoints: new Set(),
  focused: 0,
  editing: null,
  errors: new Map(),
  // The line a paused, stepping or slow run is about to run (null: none),
  // and whether the run is paused there.
  current: null,
  paused: false,
  stepping: false,
  speed: Number(kept.getItem('basic.speed') || 0),
  // The values at the last pause, to show what changed since.
  pausedValues: new Map(),
  values: new Map(),
  // The line a typed numbered line from the pane stands for, until the
  // interpreter reads again: an error it reports belongs to that line.
  sentLine: null,

  element(id) {
    return document.getElementById(id);
  },

  // ---- The program -----------------------------------------------------

  get rowCount() {
    return this.numbers.length;
  },

  setProgram(bytes, classes) {
    this.bytes = bytes;
    this.classes = classes;
    const starts = [0];
    const numbers = [];
    for (let at = 0; at < bytes.length; ++at) {
      if (bytes[at] === 10) starts.push(at + 1);
    }
    for (let row = 0; row + 1 < starts.length; ++row) {
      let number = 0;
      for (let at = starts[row]; bytes[at] >= 48 && bytes[at] <= 57; ++at) number = number * 10 + bytes[at] - 48;
      numbers.push(number);
    }
    this.starts = Uint32Array.from(starts);
    this.numbers = numbers;
    // Marks of lines that are gone go with them.
    for (const line of this.errors.keys()) if (this.rowOf(line) < 0) this.errors.delete(line);
    this.focused = Math.min(this.focused, Math.max(0, this.rowCount - 1));
    // The line being edited keeps its edit where the line now stands; gone,
    // its edit goes too.
    if (this.editing !== null) {
      const row = this.rowOf(this.editing.line);
      if (row < 0) this.editing = null;
      else this.editing.row = row;
    }
    this.element('program-space').style.height = `${this.rowCount * ROW_HEIGHT}px`;
    this.element('program-empty').hidden = this.rowCount > 0;
    this.render();
  },

  // The row of line `number`, or -1.
  rowOf(number) {
    let low = 0;
    let high = this.numbers.length - 1;
    while (low <= high) {
      const middle = (low + high) >> 1;
      if (this.numbers[middle] === number) return middle;
      if (this.numbers[middle] < number) low = middle + 1;
      else high = middle - 1;
    }
    return -1;
  },

  // The text of a row, without its line feed.
  rowText(row) {
    return this.decoder.decode(this.bytes.subarray(this.starts[row], this.starts[row + 1] - 1));
  },

  // The row's text in pieces of one class each, as [class, text].
  rowPieces(row) {
    const pieces = [];
    const end = this.starts[row + 1] - 1;
    let at = this.starts[row];
    while (at < end) {
      const kind = this.classes[at];
      let next = at + 1;
      while (next < end && this.classes[next] === kind) ++next;
      pieces.push([String.fromCharCode(kind), this.decoder.decode(this.bytes.subarray(at, next))]);
      at = next;
    }
    return pieces;
  },

  // Draws the rows in view (the pane holds only those, however long the
  // program). While a line is edited, news from the interpreter does not
  // redraw the pane (the edit keeps its caret); `force` does.
  render(force = false) {
    const input = this.element('line-edit');
    if (!force && this.editing !== null && input !== null && input.isConnected && this.editing.drawn) return;
    const view = this.element('program');
    const space = this.element('program-space');
    const first = Math.max(0, Math.floor(view.scrollTop / ROW_HEIGHT) - 4);
    const last = Math.min(this.rowCount, Math.ceil((view.scrollTop + view.clientHeight) / ROW_HEIGHT) + 4);
    const rows = [];
    for (let row = first; row < last; ++row) rows.push(this.drawRow(row));
    space.replaceChildren(...rows);
    const focused = this.rowCount > 0 ? `row-${this.focused}` : '';
    if (focused) view.setAttribute('aria-activedescendant', focused);
    else view.removeAttribute('aria-activedescendant');
    if (this.editing !== null) {
      const edit = this.element('line-edit');
      this.editing.drawn = edit !== null;
      if (edit && document.activeElement !== edit) edit.focus();
    }
  },

  drawRow(row) {
    const number = this.numbers[row];
    const element = document.createElement('div');
    element.className = 'row';
    element.id = `row-${row}`;
    element.setAttribute('role', 'option');
    element.style.top = `${row * ROW_HEIGHT}px`;
    const isCurrent = this.current === number;
    const hasBreakpoint = this.breakpoints.has(number);
    const error = this.errors.get(number);
    element.classList.toggle('focused', row === this.focused);
    element.classList.toggle('current', isCurrent);
    element.classList.toggle('breakpoint', hasBreakpoint);
    element.classList.toggle('failed', error !== undefined);
    element.setAttribute('aria-selected', row === this.focused ? 'true' : 'false');
    const text = this.rowText(row);
    const states = [];
    if (isCurrent) states.push(pageText('nextLine'));
    if (hasBreakpoint) states.push(pageText('breakpoint'));
    if (error !== undefined) states.push(error);
    element.setAttribute('aria-label', [text, ...states].join(', '));

    const gutter = document.createElement('span');
    gutter.className = 'gutter';
    gutter.textContent = isCurrent ? '▶' : hasBreakpoint ? '●' : '';
    gutter.setAttribute('aria-hidden', 'true');
    element.appendChild(gutter);

    if (this.editing !== null && this.editing.row === row) {
      element.appendChild(this.editBox(this.editing.text));
      return element;
    }
    const code = document.createElement('span');
    code.className = 'code';
    for (const [kind, piece] of this.rowPieces(row)) {
      const span = document.createElement('span');
      span.className = `t-${kind === ' ' ? 'b' : kind}`;
      span.textContent = piece;
      if (kind === 'l') {
        span.dataset.line = String(number);
        span.title = pageText('toggleBreakpoint');
      }
      code.appendChild(span);
    }
    element.appendChild(code);
    if (error !== undefined) {
      const message = document.createElement('span');
      message.className = 'message';
      message.textContent = error;
      element.appendChild(message);
    }
    return element;
  },

  editBox(value) {
    const input = document.createElement('input');
    input.id = 'line-edit';
    input.className = 'line-edit';
    input.value = value;
    input.spellcheck = false;
    input.autocomplete = 'off';
    input.setAttribute('aria-label', pageText('editLine'));
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        this.sendLine(input.value, this.editing && this.editing.line);
      } else if (event.key === 'Escape') {
        event.preventDefault();
        this.stopEditing();
      }
      event.stopPropagation();
    });
    input.addEventListener('input', () => {
      if (this.editing) this.editing.text = input.value;
    });
    return input;
  },

  edit(row) {
    if (row < 0 || row >= this.rowCount) return;
    this.focused = row;
    this.editing = { row, line: this.numbers[row], text: this.rowText(row), drawn: false };
    this.render(true);
    const input = this.element('line-edit');
    if (input) {
      input.focus();
      input.setSelectionRange(input.value.length, input.value.length);
    }
  },

  stopEditing() {
    this.editing = null;
    this.render();
    this.element('program').focus();
  },

  // Types `line` as a numbered line, as the user would at the prompt (or
  // while a run is paused); `line` of the pane it edits, if any.
  sendLine(line, editedLine) {
    const trimmed = line.trim();
    const match = /^(\d+)/.exec(trimmed);
    if (!match) {
      notice('needsNumber');
      return false;
    }
    if (!session.typeLine(trimmed, true)) return false;
    const number = Number(match[1]);
    this.errors.delete(number);
    if (editedLine !== null && editedLine !== undefined) this.errors.delete(editedLine);
    this.sentLine = number;
    this.editing = null;
    const row = this.rowOf(number);
    if (row >= 0) this.focused = row;
    this.render();
    return true;
  },

  deleteLine(row) {
    if (row < 0 || row >= this.rowCount) return;
    const number = this.numbers[row];
    const text = this.rowText(row);
    if (this.sendLine(String(number), number)) {
      // What was deleted waits in the new line's box, to put it back.
      this.element('new-line').value = text;
      notice('deleted');
    }
  },

  toggleBreakpoint(number) {
    if (this.breakpoints.has(number)) this.breakpoints.delete(number);
    else this.breakpoints.add(number);
    this.updateWatch();
    this.render();
  },

  markError(line, message) {
    this.errors.set(line, message);
    const row = this.rowOf(line);
    if (row >= 0) this.scrollTo(row);
    this.render();
  },

  scrollTo(row) {
    const view = this.element('program');
    const top = row * ROW_HEIGHT;
    if (top < view.scrollTop) view.scrollTop = top;
    else if (top + ROW_HEIGHT > view.scrollTop + view.clientHeight) view.scrollTop = top + ROW_HEIGHT - view.clientHeight;
  },

  moveFocus(row) {
    if (this.rowCount === 0) return;
    this.focused = Math.max(0, Math.min(this.rowCount - 1, row));
    this.scrollTo(this.focused);
    this.render();
  },

  // ---- Variables and the GOSUB stack --------------------------------------

  showVariables(text) {
    const values = new Map();
    for (const line of text.split('\n')) {
      const tab = line.indexOf('\t');
      if (tab > 0) values.set(line.slice(0, tab), line.slice(tab + 1));
    }
    this.values = values;
    const body = this.element('variables');
    const rows = [];
    for (const [name, value] of values) {
      const row = document.createElement('tr');
      const changed = this.pausedValues.get(name) !== value && (this.paused || this.current !== null);
      row.classList.toggle('changed', changed);
      const nameCell = document.createElement('th');
      nameCell.scope = 'row';
      nameCell.textContent = name;
      const valueCell = document.createElement('td');
      valueCell.textContent = value;
      if (changed) {
        const note = document.createElement('span');
        note.className = 'visually-hidden';
        note.textContent = ` (${pageText('changed')})`;
        valueCell.appendChild(note);
      }
      row.append(nameCell, valueCell);
      rows.push(row);
    }
    body.replaceChildren(...rows);
    this.element('variables-none').hidden = values.size > 0;
  },

  showGosub(text) {
    const list = this.element('gosub');
    const items = [];
    for (const line of text.split('\n')) {
      if (!line) continue;
      const [caller, back] = line.split('\t');
      const item = document.createElement('li');
      item.textContent = back ? pageText('returnsTo').replace('{back}', back).replace('{caller}', caller)
        : pageText('returnsToEnd').replace('{caller}', caller);
      items.push(item);
    }
    // The call RETURN takes first comes first.
    list.replaceChildren(...items.reverse());
    this.element('gosub-none').hidden = items.length > 0;
  },

  // ---- The interpreter's news ------------------------------------------

  // The worker sent its state: `how` is what the interpreter does now.
  state(message) {
    if (message.program) this.setProgram(message.program.text, message.program.classes);
    const wasPaused = this.paused;
    this.paused = message.how === 'paused';
    this.current = message.how === 'paused' || message.how === 'line' ? message.line : null;
    if (message.how === 'prompt') {
      this.sentLine = null;
      if (this.stepping) {
        this.stepping = false;
        this.updateWatch();
      }
    }
    this.showVariables(message.variables);
    this.showGosub(message.gosub);
    if (this.paused) {
      this.pausedValues = new Map(this.values);
      const row = this.rowOf(message.line);
      if (row >= 0) {
        this.scrollTo(row);
        notice('pausedAt', { line: message.line, text: this.rowText(row) });
      }
    } else if (wasPaused && noticeKey === 'pausedAt') {
      notice('hint');
    }
    if (this.current !== null && !this.paused) {
      const row = this.rowOf(this.current);
      if (row >= 0) this.scrollTo(row);
    }
    this.render();
    this.refreshControls();
  },

  resumed() {
    this.paused = false;
    this.refreshControls();
  },

  // An error line was written; `line` the stored line that reported it (-1
  // for a typed line: one the pane typed is marked on its line).
  error(line, message) {
    if (line >= 0) this.markError(line, message);
    else if (this.sentLine !== null) this.markError(this.sentLine, message);
  },

  // A new command typed at the prompt: the marks of the last run go, unless
  // it only stores a line.
  commandTyped(line) {
    if (!/^\s*\d/.test(line) && this.errors.size > 0) {
      this.errors.clear();
      this.render();
    }
  },

  // ---- Running ---------------------------------------------------------

  updateWatch() {
    if (!session.channel) return;
    let bits = 0;
    if (this.stepping) bits |= Channel.WATCH_STEP;
    if (this.breakpoints.size > 0) bits |= Channel.WATCH_BREAKPOINTS;
    const delay = SPEEDS[this.speed] || 0;
    if (delay > 0) bits |= Channel.WATCH_SLOW;
    session.channel.setBreakpoints([...this.breakpoints]);
    session.channel.setWatch(bits, delay);
  },

  run() {
    this.stepping = false;
    this.updateWatch();
    session.typeLine('RUN');
  },

  step() {
    this.stepping = true;
    this.updateWatch();
    if (this.paused) {
      this.leavePause(Channel.RESUME_STEP);
    } else if (session.reading && session.atPrompt) {
      session.typeLine('RUN');
    }
  },

  continueRun() {
    if (!this.paused) return;
    this.stepping = false;
    this.updateWatch();
    this.leavePause(Channel.RESUME_CONTINUE);
  },

  leavePause(how) {
    session.leavePause();
    this.paused = false;
    session.channel.resume(how);
    this.refreshControls();
  },

  stop() {
    // At the prompt there is nothing to stop (and the line typed stays).
    if (session.activity() === null && session.reading) return;
    this.stepping = false;
    this.updateWatch();
    session.interrupt();
  },

  setSpeed(value) {
    this.speed = Math.max(0, Math.min(SPEEDS.length - 1, value));
    kept.setItem('basic.speed', String(this.speed));
    this.element('speed').value = String(this.speed);
    this.showSpeed();
    this.updateWatch();
  },

  showSpeed() {
    const delay = SPEEDS[this.speed];
    const label = delay === 0 ? pageText('fullSpeed') : pageText('linesPerSecond').replace('{n}', String(Math.round(1000 / delay)));
    this.element('speed-value').textContent = label;
    this.element('speed').setAttribute('aria-valuetext', label);
  },

  // Run and Step are there while nothing runs (a line on its way waits for
  // them), Stop while a run goes on (see session.activity()).
  refreshControls() {
    const focused = document.activeElement;
    const activity = session.activity();
    const idle = session.started && !session.ended && activity === null;
    this.element('run').disabled = !idle;
    this.element('step').disabled = !idle && activity !== 'paused' && activity !== 'running';
    this.element('continue').disabled = !this.paused;
    this.element('stop').disabled = activity === null;
    document.body.classList.toggle('running', activity === 'running' || activity === 'input');
    document.body.classList.toggle('paused', this.paused);
    showSessionState();
    // A control that was used and can no longer be hands the focus to the
    // terminal.
    if (focused instanceof HTMLButtonElement && focused.disabled) terminal.focus();
  },

  // ---- Wiring ----------------------------------------------------------

  wire() {
    const view = this.element('program');
    view.addEventListener('scroll', () => this.render(true));
    view.addEventListener('click', (event) => {
      const lineNumber = event.target.closest('.t-l');
      const row = event.target.closest('.row');
      if (!row || event.target.closest('.line-edit')) return;
      const index = Number(row.id.slice(4));
      if (lineNumber || event.target.closest('.gutter')) {
        this.focused = index;
        this.toggleBreakpoint(this.numbers[index]);
        return;
      }
      this.edit(index);
    });
    view.addEventListener('keydown', (event) => {
      if (event.target !== view) return;
      const page = Math.max(1, Math.floor(view.clientHeight / ROW_HEIGHT) - 1);
      const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
      if (event.key in moves) this.moveFocus(this.focused + moves[event.key]);
      else if (event.key === 'Home') this.moveFocus(0);
      else if (event.key === 'End') this.moveFocus(this.rowCount - 1);
      else if (event.key === 'Enter') this.edit(this.focused);
      else if (event.key === 'Delete') this.deleteLine(this.focused);
      else if (event.key === 'F9' || event.key === 'b') {
        if (this.rowCount > 0) this.toggleBreakpoint(this.numbers[this.focused]);
      } else return;
      event.preventDefault();
    });
    const newLine = this.element('new-line');
    newLine.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      if (this.sendLine(newLine.value, null)) newLine.value = '';
    });
    // Run, Continue and Stop pressed hand the focus to the terminal, where
    // the run prints and asks; Step keeps it, to step again.
    const toTerminal = (button, action) => {
      this.element(button).onclick = () => {
        action();
        if (document.activeElement === this.element(button)) terminal.focus();
      };
    };
    toTerminal('run', () => this.run());
    this.element('step').onclick = () => this.step();
    toTerminal('continue', () => this.continueRun());
    toTerminal('stop', () => this.stop());
    const speed = this.element('speed');
    speed.max = String(SPEEDS.length - 1);
    speed.value = String(this.speed);
    speed.addEventListener('input', () => this.setSpeed(Number(speed.value)));
    this.showSpeed();
    // The shortcuts work everywhere on the page, the terminal included.
    window.addEventListener('keydown', (event) => {
      const shortcut = SHORTCUTS.find((s) => s.key === event.key && s.shift === event.shiftKey);
      if (!shortcut || event.ctrlKey || event.altKey || event.metaKey) return;
      event.preventDefault();
      event.stopPropagation();
      const button = this.element(shortcut.button);
      if (!button.disabled) button.click();
    }, true);
  },
};

// The keys of the run's controls, shown in their buttons' titles.
const SHORTCUTS = [
  { button: 'run', key: 'F5', shift: false, label: 'F5' },
  { button: 'stop', key: 'F5', shift: true, label: 'Shift+F5' },
  { button: 'step', key: 'F10', shift: false, label: 'F10' },
  { button: 'continue', key: 'F8', shift: false, label: 'F8' },
];
