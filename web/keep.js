// Keeping a pupil's work. The program being worked on is kept in the browser
// (IndexedDB, database `basic-work`) each time the interpreter reports it
// changed, with the file it was last saved to or loaded from and whether it
// changed since, and a new interpreter gets it back before its first prompt:
// after a reload, or in a new tab. The interpreter stays its one owner: the
// kept copy is written only from what it reports. The page asks before it
// replaces a program that SAVE has not kept, and a tab about to close warns
// only when the work could not be kept. Also here: "My programs" (the files
// SAVE kept in the page), the lesson a link may carry (a title and a short
// text, shown as text above the program) and the manual.
'use strict';

const KEEP_DATABASE = 'basic-work';
// A lesson's title and text are cut to this many characters.
const LESSON_TITLE_ROOM = 200;
const LESSON_TEXT_ROOM = 2000;

// The last part of a path.
function baseName(path) {
  return path.slice(path.lastIndexOf('/') + 1);
}

const keep = {
  database: null,
  opened: null,
  // What the interpreter last reported of its program: its text (as SAVE
  // writes it), the file it was last saved to or loaded from, and whether
  // it changed since.
  text: null,
  file: '',
  unsaved: false,
  // The lesson shown with the program, or null.
  lesson: null,
  // A write in progress, another one due after it, and whether the last one
  // failed.
  writing: false,
  due: false,
  failed: false,
  // The address holds the program Share put there, until the program changes.
  addressShared: false,
  // The kept work handed to the interpreter has lines.
  restoring: false,

  open() {
    if (this.opened === null) {
      this.opened = new Promise((resolve) => {
        let request;
        try {
          request = indexedDB.open(KEEP_DATABASE, 1);
        } catch {
          return resolve();  // no storage: the work is not kept, and closing warns
        }
        request.onupgradeneeded = () => request.result.createObjectStore('work');
        request.onsuccess = () => {
          this.database = request.result;
          // Another page drops or upgrades the database: this one lets go.
          this.database.onversionchange = () => {
            this.database.close();
            this.database = null;
          };
          resolve();
        };
        request.onerror = () => resolve();
      });
    }
    return this.opened;
  },

  // The work kept last, for a new interpreter ({ text, file, unsaved }), or
  // null; its lesson is shown again.
  async load() {
    await this.open();
    if (this.database === null) return null;
    const record = await new Promise((resolve) => {
      try {
        const request = this.database.transaction('work').objectStore('work').get('work');
        request.onsuccess = () => resolve(request.result || null);
        request.onerror = () => resolve(null);
      } catch {
        resolve(null);
      }
    });
    if (record === null) return null;
    this.restoring = record.text.length > 0;
    this.showLesson(record.lesson);
    return { text: record.text, file: record.file, unsaved: record.unsaved };
  },

  // The interpreter's news (web/worker.js's state message).
  state(message) {
    let changed = false;
    if (message.program) {
      this.text = message.program.text;
      changed = true;
      if (this.addressShared) this.leaveAddress();
    }
    if (message.file !== this.file || message.unsaved !== this.unsaved) {
      this.file = message.file;
      this.unsaved = message.unsaved;
      changed = true;
    }
    if (changed) this.write();
  },

  // Writes the work as the interpreter last reported it; a write asked for
  // while one is in progress follows it.
  write() {
    if (this.text === null) return;
    if (this.database === null) {
      this.failed = true;
      return;
    }
    if (this.writing) {
      this.due = true;
      return;
    }
    this.writing = true;
    this.due = false;
    const done = (kept) => {
      this.writing = false;
      this.failed = !kept;
      if (this.due) this.write();
    };
    let transaction;
    try {
      transaction = this.database.transaction('work', 'readwrite');
      transaction.objectStore('work').put(
        { text: this.text, file: this.file, unsaved: this.unsaved, lesson: this.lesson }, 'work');
    } catch {
      // Refused at once (a transaction left empty still completes: it is
      // not heard).
      done(false);
      return;
    }
    transaction.oncomplete = () => done(true);
    transaction.onabort = () => done(false);
  },

  // Whether closing the tab now would lose work: a program not saved whose
  // last state could not be kept. (A write under way when the tab closes
  // still completes.)
  atRisk() {
    return this.unsaved && (this.database === null || this.failed);
  },

  // The interpreter took the kept work back (or could not).
  restored(restored) {
    if (restored && this.restoring) notice('restored');
    this.restoring = false;
  },

  // Before the page replaces the program (an example, a file, a link, one of
  // My programs) with `bytes` (unknown: null): answers whether it may,
  // asking when the program has changes SAVE did not keep and would go.
  // Going ahead drops the lesson shown with it.
  mayReplace(bytes = null) {
    const same = bytes !== null && this.text !== null && bytes.length === this.text.length &&
      bytes.every((byte, at) => byte === this.text[at]);
    if (this.unsaved && !same && !window.confirm(pageText('replaceUnsaved'))) return false;
    this.showLesson(null);
    return true;
  },

  // The name Download gives the program: that of its file, else program.bas.
  downloadName() {
    const base = baseName(this.file);
    if (base === '') return 'program.bas';
    return /\.[^.]*$/.test(base) ? base : `${base}.bas`;
  },

  // ---- The address -------------------------------------------------------

  // Share put the program in the address.
  shared() {
    this.addressShared = true;
  },
  // The address goes back to the plain page, so that a reload does not
  // bring back an old copy of the program over newer work.
  leaveAddress() {
    this.addressShared = false;
    history.replaceState(null, '', location.pathname + location.search);
  },

  // ---- Lessons -----------------------------------------------------------

  // The lesson of a link's parameters (title, text), or null.
  lessonOf(parameters) {
    const cut = (value, room) => (value.length > room ? `${value.slice(0, room - 1)}…` : value);
    const title = cut((parameters.get('title') || '').trim(), LESSON_TITLE_ROOM);
    const text = cut((parameters.get('text') || '').trim(), LESSON_TEXT_ROOM);
    return title || text ? { title, text } : null;
  },
  // The lesson shown, as link parameters to follow the program's.
  lessonParameters() {
    if (this.lesson === null) return '';
    const parameters = new URLSearchParams();
    if (this.lesson.title) parameters.set('title', this.lesson.title);
    if (this.lesson.text) parameters.set('text', this.lesson.text);
    return `&${parameters}`;
  },
  // Shows a lesson above the program (null: none), as text only.
  showLesson(lesson) {
    const changed = JSON.stringify(lesson || null) !== JSON.stringify(this.lesson);
    this.lesson = lesson || null;
    const box = document.getElementById('lesson');
    box.hidden = this.lesson === null;
    document.getElementById('lesson-title').textContent = this.lesson ? this.lesson.title : '';
    document.getElementById('lesson-text').textContent = this.lesson ? this.lesson.text : '';
    if (changed) this.write();
  },

  // ---- My programs -------------------------------------------------------

  // The name LOAD takes for a kept file: its path from the programs' folder,
  // without ".bas".
  loadName(path) {
    const folder = `${Channel.FOLDER}/`;
    return (path.startsWith(folder) ? path.slice(folder.length) : path).replace(/\.bas$/, '');
  },

  // Does `action` once the interpreter waits at its prompt, in turn with the
  // page's own lines; the line it answers, if any, is typed then. When a
  // program runs, waits or is paused, says why not, in the list.
  atPrompt(action) {
    if (session.refused()) {
      this.say(noticeKey);
      return false;
    }
    session.typeOwnLine({ line: () => action() ?? null });
    return true;
  },
  say(key, values = {}) {
    document.getElementById('programs-status').textContent = key ? pageText(key, values) : '';
  },

  async showPrograms() {
    const files = (await store.all()).sort(([a], [b]) => this.loadName(a).localeCompare(this.loadName(b)));
    const list = document.getElementById('programs-list');
    const rows = files.map(([path, bytes], index) => {
      const row = document.createElement('li');
      const name = document.createElement('span');
      name.className = 'program-name';
      name.id = `program-name-${index}`;
      name.textContent = this.loadName(path);
      row.appendChild(name);
      for (const [text, action] of [
        ['programOpen', () => this.openProgram(path, bytes)],
        ['programRename', () => this.renameProgram(path, bytes)],
        ['programDelete', () => this.deleteProgram(path)],
        ['programDownload', () => download(bytes, baseName(path))],
      ]) {
        const button = document.createElement('button');
        button.dataset.text = text;
        button.textContent = pageText(text);
        button.setAttribute('aria-describedby', name.id);
        button.onclick = action;
        row.appendChild(button);
      }
      return row;
    });
    list.replaceChildren(...rows);
    document.getElementById('programs-none').hidden = rows.length > 0;
  },

  openProgram(path, bytes) {
    const dialog = document.getElementById('programs');
    this.atPrompt(() => {
      if (!this.mayReplace(bytes)) return null;
      dialog.close();
      return `LOAD "${this.loadName(path)}"`;
    });
  },

  renameProgram(path, bytes) {
    const answer = window.prompt(pageText('renamePrompt', { name: this.loadName(path) }), this.loadName(path));
    if (answer === null || answer.trim() === '') return;
    const name = programName(answer.trim());
    const target = `${Channel.FOLDER}/${name}.bas`;
    if (target === path) return;
    store.all().then((files) => {
      if (files.some(([other]) => other === target)) {
        this.say('renameTaken', { name });
        return;
      }
      // The file under its new name first, then the old one goes.
      this.atPrompt(() => {
        session.fileWaiters.push((file) => {
          store.put(file.name, file.bytes);
          session.channel.removeFile(path);
        });
        session.channel.putFile(`${name}.bas`, bytes);
        this.say('');
      });
    });
  },

  deleteProgram(path) {
    if (!window.confirm(pageText('deleteConfirm', { name: this.loadName(path) }))) return;
    if (this.atPrompt(() => session.channel.removeFile(path))) this.say('');
  },

  // ---- Wiring ------------------------------------------------------------

  wire() {
    const programs = document.getElementById('programs');
    document.getElementById('programs-open').onclick = async () => {
      this.say('');
      // The list first, so that the focus goes to its first program.
      await this.showPrograms();
      programs.showModal();
    };
    document.getElementById('programs-close').onclick = () => programs.close();
    programs.addEventListener('close', () => terminal.focus());

    const manual = document.getElementById('manual');
    const manualText = document.getElementById('manual-text');
    document.getElementById('manual-open').onclick = async () => {
      manual.showModal();
      if (manualText.textContent !== '') return;
      try {
        manualText.textContent = await (await fetch('manual.md')).text();
      } catch {
        manualText.textContent = '';
      }
    };
    document.getElementById('manual-close').onclick = () => manual.close();
    manual.addEventListener('close', () => terminal.focus());

    document.getElementById('lesson-close').onclick = () => this.showLesson(null);

    window.addEventListener('beforeunload', (event) => {
      if (!this.atRisk()) return;
      event.preventDefault();
      event.returnValue = '';
    });
  },
};
