// The terminal line editor, on libedit when the build found it.
#include "shell/line_reader.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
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

#include <cerrno>
#include <cstdio>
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

// Printable as it stands on a terminal: no control characters (bytes from
// 128 on are parts of characters the terminal encodes).
bool printable(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return false;
  }
  return true;
}

class LineEditor : public LineReader {
 public:
  LineEditor(const std::atomic<bool>& interrupted, std::ostream& out, LineStartTracker& tracker,
             std::string history_file)
      : interrupted_(interrupted), out_(out), tracker_(tracker), history_file_(std::move(history_file)) {
    editor_ = el_init("basic", stdin, stdout, stderr);
    history_ = history_init();
    answers_ = history_init();
    if (!ready()) return;
    HistEvent event;
    history(history_, &event, H_SETSIZE, kHistorySize);
    history(history_, &event, H_SETUNIQUE, 1);
    if (!history_file_.empty()) history(history_, &event, H_LOAD, history_file_.c_str());
    el_set(editor_, EL_CLIENTDATA, this);
    el_set(editor_, EL_EDITOR, "emacs");
    el_set(editor_, EL_PROMPT, &LineEditor::prompt_of);
    el_set(editor_, EL_HIST, history, history_);
    el_set(editor_, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    el_set(editor_, EL_BIND, "^S", "em-inc-search-next", nullptr);
  }

  ~LineEditor() override {
    if (ready()) save_history();
    if (editor_ != nullptr) el_end(editor_);
    if (history_ != nullptr) history_end(history_);
    if (answers_ != nullptr) history_end(answers_);
  }

  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  bool ready() const { return editor_ != nullptr && history_ != nullptr && answers_ != nullptr; }

  ReadResult read_line(const char* prompt, std::string& line) override {
    line.clear();
    // The editor writes to the terminal itself: what is buffered goes first.
    if (!tracker_.at_line_start()) out_ << '\n';
    out_.flush();
    prompt_ = prompt;
    int count = 0;
    errno = 0;
    const char* text = el_gets(editor_, &count);
    if (interrupted_.load(std::memory_order_relaxed)) {
      el_reset(editor_);
      return ReadResult::kInterrupted;
    }
    // The editor could not hold the line: that is no end of the input.
    if (text == nullptr && count < 0 && errno == ENOMEM) throw std::bad_alloc();
    if (text == nullptr || count <= 0) return ReadResult::kEnd;
    const std::string_view typed(text, static_cast<std::size_t>(count));
    if (typed.size() > 1) {
      HistEvent event;
      std::string entry(typed.substr(0, typed.back() == '\n' ? typed.size() - 1 : typed.size()));
      history(history_, &event, H_ENTER, entry.c_str());
    }
    // A line too long is handed over cut one character past the longest,
    // which tells the prompt loop to refuse it.
    line.assign(typed.substr(0, kMaxLineLength + 1));
    return ReadResult::kLine;
  }

  bool reads_answers() const override { return true; }
  void mark_line_start() override { tracker_.mark_line_start(); }

  ReadResult read_answer(std::string& line) override {
    line.clear();
    // The answer's prompt is what the current line shows: the editor draws
    // it again from the first column, and knows where the answer begins.
    const std::string* shown = tracker_.current_line();
    answer_prompt_ = shown != nullptr && printable(*shown) ? *shown : std::string();
    if (!answer_prompt_.empty()) out_ << '\r';
    out_.flush();
    prompt_ = answer_prompt_.c_str();
    // Arrow keys recall nothing in an answer, and answers are not kept.
    el_set(editor_, EL_HIST, history, answers_);
    int count = 0;
    errno = 0;
    const char* text = el_gets(editor_, &count);
    el_set(editor_, EL_HIST, history, history_);
    if (interrupted_.load(std::memory_order_relaxed)) {
      el_reset(editor_);
      return ReadResult::kInterrupted;
    }
    if (text == nullptr && count < 0 && errno == ENOMEM) throw std::bad_alloc();
    if (text == nullptr || count <= 0) return ReadResult::kEnd;
    line.assign(text, static_cast<std::size_t>(count));
    return ReadResult::kLine;
  }

 private:
  // Lines kept for recall with the arrow keys.
  static constexpr int kHistorySize = 1000;

  // Writes the history back, readable by the user alone; the folder is made
  // when it is missing.
  void save_history() {
    if (history_file_.empty()) return;
    const std::filesystem::path folder = std::filesystem::path(history_file_).parent_path();
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    UmaskGuard private_files(077);
    ::mkdir(folder.c_str(), 0700);
    HistEvent event;
    history(history_, &event, H_SAVE, history_file_.c_str());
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
  const char* prompt_ = "";
  std::string answer_prompt_;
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
