// The terminal line editor, on libedit when the build found it.
#include "io/line_reader.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace basic {

std::string default_history_file() {
  std::filesystem::path state;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // A relative $XDG_STATE_HOME is to be ignored.
  if (xdg != nullptr && xdg[0] == '/') {
    state = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    state = std::filesystem::path(home) / ".local" / "state";
  } else {
    return {};
  }
  return (state / "basic" / "history").string();
}

}  // namespace basic

#ifdef BASIC_HAVE_LIBEDIT

#include <histedit.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <new>
#include <string_view>

namespace basic {

namespace {

// Sets the process's umask for as long as it lives.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;

 private:
  mode_t old_;
};

// Characters beyond ASCII are edited as the user's locale encodes them; the
// C and POSIX locales (the default of many servers and containers) know
// none, so UTF-8 is taken then. Only the character type changes: numbers
// are still written and read the C way.
void select_terminal_locale() {
  const char* chosen = std::setlocale(LC_CTYPE, "");
  if (chosen != nullptr && std::strcmp(chosen, "C") != 0 && std::strcmp(chosen, "POSIX") != 0) return;
  for (const char* utf8 : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, utf8) != nullptr) return;
  }
  std::setlocale(LC_CTYPE, "C");
}

// Printable as it stands on a terminal: no control characters (bytes from
// 128 on are parts of characters the terminal encodes).
bool printable(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return false;
  }
  return true;
}

// The columns of the terminal on standard output (80 when it cannot tell).
std::size_t terminal_width() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The part of `text` (one printable line, as the terminal shows it from
// the first column) on the last row the terminal wrapped it into: a row
// ends when its next character would not fit, so the last row may be full.
std::string last_row(const std::string& text, std::size_t width) {
  std::mbstate_t state{};
  std::size_t row_start = 0;
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    wchar_t character = 0;
    std::size_t length = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
    int shown = 1;
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) || length == 0) {
      length = 1;  // not a character of the locale: the terminal shows something one column wide
      state = std::mbstate_t{};
    } else {
      shown = ::wcwidth(character);
      if (shown < 0) shown = 1;
    }
    if (columns + static_cast<std::size_t>(shown) > width) {
      row_start = at;
      columns = 0;
    }
    columns += static_cast<std::size_t>(shown);
    at += length;
  }
  return text.substr(row_start);
}

// Set when the process goes on after it was stopped (Ctrl-Z, then fg): the
// shell that stopped it has put the terminal back as it likes it and drawn
// its own lines below ours.
volatile std::sig_atomic_t continued = 0;
extern "C" void note_continued(int) { continued = 1; }

// Keys the editor sends itself to draw the prompt and the line again on the
// row the cursor is on; no terminal sends them.
constexpr char kRedrawKeys[] = "\x1b[9999~";

// The characters from `from` to `to` in the locale's encoding.
std::string narrow(const wchar_t* from, const wchar_t* to) {
  std::string text;
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (; from < to; ++from) {
    const std::size_t length = std::wcrtomb(bytes, *from, &state);
    if (length != static_cast<std::size_t>(-1)) text.append(bytes, length);
  }
  return text;
}

// Bracketed paste: a terminal told to sends pasted text between these, so
// that it can be taken as it is instead of as keys.
constexpr char kPasteModeOn[] = "\x1b[?2004h";
constexpr char kPasteModeOff[] = "\x1b[?2004l";
constexpr char kPasteStart[] = "\x1b[200~";
constexpr char kPasteEnd[] = "\x1b[201~";

class LineEditor : public LineReader {
 public:
  LineEditor(const std::atomic<bool>& interrupted, std::ostream& out, LineStartTracker& tracker,
             std::string history_file)
      : interrupted_(interrupted), out_(out), tracker_(tracker), history_file_(std::move(history_file)) {
    select_terminal_locale();
    editor_ = el_init("basic", stdin, stdout, stderr);
    history_ = history_init();
    answers_ = history_init();
    session_ = history_init();
    if (!ready()) return;
    HistEvent event;
    history(history_, &event, H_SETSIZE, kHistorySize);
    history(history_, &event, H_SETUNIQUE, 1);
    history(session_, &event, H_SETSIZE, kHistorySize);
    if (!history_file_.empty()) history(history_, &event, H_LOAD, history_file_.c_str());
    el_set(editor_, EL_CLIENTDATA, this);
    el_set(editor_, EL_EDITOR, "emacs");
    el_set(editor_, EL_PROMPT, &LineEditor::prompt_of);
    el_set(editor_, EL_GETCFN, &LineEditor::read_character_of);
    el_set(editor_, EL_HIST, history, history_);
    el_set(editor_, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    el_set(editor_, EL_BIND, "^S", "em-inc-search-next", nullptr);
    // Through the wide call, which keeps the names it is given instead of
    // copies it would never free.
    el_wset(editor_, EL_ADDFN, L"basic-paste", L"Take pasted text as it is", &LineEditor::paste_of);
    el_set(editor_, EL_BIND, kPasteStart, "basic-paste", nullptr);
    el_wset(editor_, EL_ADDFN, L"basic-tab", L"Recall a line or complete a keyword", &LineEditor::tab_of);
    el_set(editor_, EL_BIND, "^I", "basic-tab", nullptr);
    el_set(editor_, EL_BIND, kRedrawKeys, "ed-redisplay", nullptr);
    struct sigaction on_continue {};
    on_continue.sa_handler = note_continued;
    sigemptyset(&on_continue.sa_mask);
    watching_continue_ = ::sigaction(SIGCONT, &on_continue, &old_continue_) == 0;
  }

  ~LineEditor() override {
    if (watching_continue_) ::sigaction(SIGCONT, &old_continue_, nullptr);
    if (ready()) save_history();
    if (editor_ != nullptr) el_end(editor_);
    if (history_ != nullptr) history_end(history_);
    if (answers_ != nullptr) history_end(answers_);
    if (session_ != nullptr) history_end(session_);
  }

  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  bool ready() const {
    return editor_ != nullptr && history_ != nullptr && answers_ != nullptr && session_ != nullptr;
  }

  ReadResult read_line(const char* prompt, std::string& line) override {
    line.clear();
    // The prompt starts a line of its own.
    if (!tracker_.at_line_start()) out_ << '\n';
    std::string text;
    if (take_pasted_line(text)) {
      // A further line of a paste: shown as if it had been typed.
      out_ << prompt << text;
    } else {
      prompt_ = prompt;
      const ReadResult read = edit(text);
      if (read != ReadResult::kLine) return read;
    }
    remember(text);
    // A line too long is handed over cut one character past the longest,
    // which tells the prompt loop to refuse it.
    line.assign(text, 0, std::min(text.size(), kMaxLineLength + 1));
    return ReadResult::kLine;
  }

  bool reads_answers() const override { return true; }
  void mark_line_start() override { tracker_.mark_line_start(); }
  void set_tab_completer(TabCompleter completer) override { completer_ = std::move(completer); }

  ReadResult read_answer(std::string& line) override {
    line.clear();
    if (take_pasted_line(line)) {
      out_ << line;
      return ReadResult::kLine;
    }
    // The answer's prompt is what the current row of the terminal shows: the
    // editor draws it again from the first column, and knows where the
    // answer begins. A message the terminal wrapped is drawn again only
    // from its last row, so that it shows once.
    const std::string* shown = tracker_.current_line();
    answer_prompt_ = shown != nullptr && printable(*shown) ? last_row(*shown, terminal_width()) : std::string();
    if (!answer_prompt_.empty()) out_ << '\r';
    prompt_ = answer_prompt_.c_str();
    // Arrow keys recall nothing in an answer, and answers are not kept; Tab
    // is a character of the answer.
    el_set(editor_, EL_HIST, history, answers_);
    answering_ = true;
    const ReadResult read = edit(line);
    answering_ = false;
    el_set(editor_, EL_HIST, history, history_);
    return read;
  }

 private:
  // Lines kept for recall with the arrow keys.
  static constexpr int kHistorySize = 1000;
  // Lines the history file may grow to, sessions appending to it, before it
  // is cut back to the last kHistorySize.
  static constexpr std::size_t kHistoryFileLimit = 2 * kHistorySize;

  // Edits one line with prompt_ shown, into `text` (its line feed at its
  // end). Pasted text arrives as it is; the part of a paste after its last
  // line end is put back into the line to be edited.
  ReadResult edit(std::string& text) {
    // A Ctrl-C that came while nothing waited for it drops this line.
    if (interrupted_.load(std::memory_order_relaxed)) return interrupted_edit();
    // A stop and a return before this line have nothing of it to draw again.
    continued = 0;
    if (!pasted_.empty()) {
      replay_paste_ = true;
      el_push(editor_, kPasteStart);
    }
    out_.flush();
    // Written past the output stream, which keeps track of what the
    // terminal's current line shows.
    write_to_terminal(kPasteModeOn);
    int count = 0;
    errno = 0;
    const char* got = el_gets(editor_, &count);
    const int error = errno;
    write_to_terminal(kPasteModeOff);
    if (interrupted_.load(std::memory_order_relaxed)) return interrupted_edit();
    if (pasted_line_) {
      text = std::move(*pasted_line_);
      pasted_line_.reset();
      return ReadResult::kLine;
    }
    // The editor could not hold the line: that is no end of the input.
    if (got == nullptr && count < 0 && error == ENOMEM) throw std::bad_alloc();
    if (got == nullptr || count <= 0) return ReadResult::kEnd;
    text.assign(got, static_cast<std::size_t>(count));
    return ReadResult::kLine;
  }

  // Ctrl-C while a line was edited: the line is dropped, and what was left
  // of a paste with it.
  ReadResult interrupted_edit() {
    el_reset(editor_);
    pasted_.clear();
    pasted_line_.reset();
    replay_paste_ = false;
    return ReadResult::kInterrupted;
  }

  static void write_to_terminal(const char* text) {
    const std::size_t length = std::strlen(text);
    for (std::size_t done = 0; done < length;) {
      const ssize_t written = ::write(STDOUT_FILENO, text + done, length - done);
      if (written <= 0) {
        if (written < 0 && errno == EINTR) continue;
        return;
      }
      done += static_cast<std::size_t>(written);
    }
  }

  // Takes the next whole line of a paste, its line end made a line feed.
  bool take_pasted_line(std::string& line) {
    const std::size_t end = pasted_.find_first_of("\r\n");
    if (end == std::string::npos) return false;
    line.assign(pasted_, 0, end);
    line.push_back('\n');
    pasted_.erase(0, line_end_after(pasted_, end));
    return true;
  }

  // Where the line end at `end` of `text` stops: a carriage return, a line
  // feed, or the two together, as a terminal may send a pasted line end.
  static std::size_t line_end_after(const std::string& text, std::size_t end) {
    return text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
  }

  // Called by the editor at the start of a paste: reads the pasted text to
  // its end straight from the terminal, byte for byte. Text up to a line
  // end completes the line being edited, which is entered; the rest waits
  // in pasted_ for the lines that follow.
  static unsigned char paste_of(EditLine* editor, int) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return static_cast<LineEditor*>(data)->take_paste();
  }

  unsigned char take_paste() {
    std::string text;
    if (replay_paste_) {
      replay_paste_ = false;
      text.swap(pasted_);
    } else if (!read_paste(text)) {
      return CC_EOF;  // Ctrl-C
    }
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string::npos) {
      el_insertstr(editor_, text.c_str());
      return CC_REFRESH;
    }
    // The line as typed so far, with the paste put in at the cursor.
    const LineInfo* typed = el_line(editor_);
    std::string line(typed->buffer, typed->cursor);
    line.append(text, 0, end);
    line.append(typed->cursor, typed->lastchar);
    line.push_back('\n');
    pasted_line_ = std::move(line);
    pasted_.assign(text, line_end_after(text, end));
    // Shown as it will be entered, then entered as Enter would.
    el_insertstr(editor_, text.substr(0, end).c_str());
    el_push(editor_, "\n");
    return CC_REFRESH;
  }

  // Reads the terminal up to the end of a paste. Answers false when Ctrl-C
  // stopped it.
  bool read_paste(std::string& text) {
    const std::size_t end_length = std::strlen(kPasteEnd);
    for (;;) {
      char byte = 0;
      const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
      if (count < 0 && errno == EINTR) {
        if (interrupted_.load(std::memory_order_relaxed)) return false;
        continue;
      }
      if (count <= 0) return true;  // the terminal is gone: what came is all there is
      text.push_back(byte);
      if (text.size() >= end_length && text.compare(text.size() - end_length, end_length, kPasteEnd) == 0) {
        text.resize(text.size() - end_length);
        return true;
      }
    }
  }

  // Tab: what the completer says, or a tab put in the line.
  static unsigned char tab_of(EditLine* editor, int) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return static_cast<LineEditor*>(data)->tab();
  }

  unsigned char tab() {
    const LineInfoW* line = el_wline(editor_);
    std::optional<TabCompletion> completion;
    if (!answering_ && completer_) {
      completion = completer_(narrow(line->buffer, line->cursor), narrow(line->cursor, line->lastchar));
    }
    if (!completion) {
      el_insertstr(editor_, "\t");
      return CC_REFRESH;
    }
    if (!completion->choices.empty()) {
      // Listed below the line, which is then drawn again under them.
      std::string listed;
      for (const std::string& choice : completion->choices) listed += (listed.empty() ? "\n" : "  ") + choice;
      listed += '\n';
      std::fflush(stdout);
      write_to_terminal(listed.c_str());
      return CC_REDISPLAY;
    }
    if (completion->erase_before == 0 && completion->erase_after == 0 && completion->insert.empty()) {
      return CC_REFRESH_BEEP;
    }
    el_cursor(editor_, static_cast<int>(completion->erase_after));
    el_deletestr(editor_, static_cast<int>(completion->erase_before + completion->erase_after));
    if (!completion->insert.empty() && el_insertstr(editor_, completion->insert.c_str()) != 0) return CC_REFRESH_BEEP;
    return CC_REFRESH;
  }

  // Keeps a typed line for recall (not a line with nothing typed), and for
  // the history file.
  void remember(const std::string& typed) {
    if (typed.size() <= 1) return;
    std::string entry = typed;
    if (entry.back() == '\n') entry.pop_back();
    HistEvent event;
    const bool repeated = history(history_, &event, H_FIRST) == 0 && event.str != nullptr && entry == event.str;
    history(history_, &event, H_ENTER, entry.c_str());
    if (!repeated) history(session_, &event, H_ENTER, entry.c_str());
  }

  // Appends the lines typed in this session to the history file, readable
  // by the user alone; the folder is made when it is missing. Lines another
  // session wrote in the meantime stay; a file grown far past the history's
  // size is cut back to its last lines.
  void save_history() {
    if (history_file_.empty()) return;
    HistEvent event;
    if (history(session_, &event, H_GETSIZE) != 0 || event.num <= 0) return;
    const std::filesystem::path folder = std::filesystem::path(history_file_).parent_path();
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    UmaskGuard private_files(077);
    ::mkdir(folder.c_str(), 0700);
    std::FILE* file = std::fopen(history_file_.c_str(), "a");
    if (file == nullptr) return;
    history(session_, &event, H_SAVE_FP, file);
    std::fclose(file);
    history(session_, &event, H_CLEAR);
    if (lines_in(history_file_) > kHistoryFileLimit) trim_history_file(folder);
  }

  static std::size_t lines_in(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::size_t lines = 0;
    for (std::string line; std::getline(file, line);) ++lines;
    return lines;
  }

  // Rewrites the history file with its last kHistorySize lines, through a
  // new file renamed over it.
  void trim_history_file(const std::filesystem::path& folder) const {
    History* kept = history_init();
    if (kept == nullptr) return;
    HistEvent event;
    history(kept, &event, H_SETSIZE, kHistorySize);
    if (history(kept, &event, H_LOAD, history_file_.c_str()) >= 0) {
      std::string temporary = (folder / ".history-XXXXXX").string();
      const int descriptor = ::mkstemp(temporary.data());
      if (descriptor >= 0) {
        ::close(descriptor);
        if (history(kept, &event, H_SAVE, temporary.c_str()) < 0 ||
            std::rename(temporary.c_str(), history_file_.c_str()) != 0) {
          std::remove(temporary.c_str());
        }
      }
    }
    history_end(kept);
  }

  // How long a wait for a key lasts before the flag is looked at again.
  static constexpr int kLookMs = 100;

  // Reads one character for the editor as libedit's own reader does (the
  // bytes decoded in the locale; an invalid byte dropped; of an invalid
  // sequence, its last byte tried again alone), but waits for a key in
  // poll() and looks at the flag before each wait and after each period: a
  // Ctrl-C, SIGTERM or SIGHUP that came between the last look and a read
  // would otherwise leave the read waiting for the next key. Answers 1 with
  // the character, 0 at the end of the input, -1 (errno EINTR when the flag
  // is raised) on a failure.
  static int read_character_of(EditLine* editor, wchar_t* character) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    const std::atomic<bool>& interrupted = static_cast<LineEditor*>(data)->interrupted_;
    *character = L'\0';
    char bytes[MB_LEN_MAX];
    std::size_t count = 0;
    for (;;) {
      if (interrupted.load(std::memory_order_relaxed)) {
        errno = EINTR;
        return -1;
      }
      if (continued != 0 && count == 0) {
        // Back after a stop: the terminal set for editing again, and the
        // prompt and the line drawn again where the cursor now is, through
        // keys bound to that.
        continued = 0;
        el_set(editor, EL_PREP_TERM, 0);
        el_set(editor, EL_PREP_TERM, 1);
        write_to_terminal(kPasteModeOn);
        el_push(editor, kRedrawKeys + 1);
        *character = L'\x1b';
        return 1;
      }
      pollfd key{STDIN_FILENO, POLLIN, 0};
      const int polled = ::poll(&key, 1, kLookMs);
      if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
      if (polled < 0) return -1;
      const ssize_t got = ::read(STDIN_FILENO, bytes + count, 1);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return got < 0 ? -1 : 0;
      ++count;
      for (;;) {
        std::mbstate_t state{};
        const std::size_t length = std::mbrtowc(character, bytes, count, &state);
        if (length == static_cast<std::size_t>(-2)) {
          if (count < sizeof bytes) break;  // the character goes on: read its next byte
          *character = L'\0';
          errno = EILSEQ;
          return -1;
        }
        if (length != static_cast<std::size_t>(-1)) return 1;
        if (count == 1) {
          count = 0;  // an invalid byte is dropped
          break;
        }
        bytes[0] = bytes[count - 1];
        count = 1;
      }
    }
  }

  static const char* prompt_of(EditLine* editor) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return static_cast<LineEditor*>(data)->prompt_;
  }

  const std::atomic<bool>& interrupted_;
  std::ostream& out_;
  LineStartTracker& tracker_;
  std::string history_file_;
  EditLine* editor_ = nullptr;
  History* history_ = nullptr;
  History* answers_ = nullptr;
  // The lines this session added to history_, for the history file.
  History* session_ = nullptr;
  const char* prompt_ = "";
  std::string answer_prompt_;
  // An INPUT answer is being edited.
  bool answering_ = false;
  TabCompleter completer_;
  struct sigaction old_continue_ {};
  bool watching_continue_ = false;
  // What a paste held after the line it completed, and that line.
  std::string pasted_;
  std::optional<std::string> pasted_line_;
  // The next paste the editor sees is the rest of pasted_, put back.
  bool replay_paste_ = false;
};

}  // namespace

std::unique_ptr<LineReader> make_terminal_line_editor(const std::atomic<bool>& interrupted, std::ostream& out,
                                                      LineStartTracker& tracker, std::string history_file) {
  auto editor = std::make_unique<LineEditor>(interrupted, out, tracker, std::move(history_file));
  if (!editor->ready()) return nullptr;
  return editor;
}

}  // namespace basic

#else

namespace basic {

std::unique_ptr<LineReader> make_terminal_line_editor(const std::atomic<bool>&, std::ostream&,
                                                      LineStartTracker&, std::string) {
  return nullptr;
}

}  // namespace basic

#endif
