// The terminal line editor, on libedit when the build found it.
#include "shell/line_reader.h"

#ifdef BASIC_HAVE_LIBEDIT

#include <histedit.h>

#include <cstdio>

namespace basic {

namespace {

class LineEditor : public LineReader {
 public:
  LineEditor(const std::atomic<bool>& interrupted, std::ostream& out, const LineStartTracker& tracker)
      : interrupted_(interrupted), out_(out), tracker_(tracker) {
    editor_ = el_init("basic", stdin, stdout, stderr);
    history_ = history_init();
    if (editor_ == nullptr || history_ == nullptr) return;
    HistEvent event;
    history(history_, &event, H_SETSIZE, kHistorySize);
    history(history_, &event, H_SETUNIQUE, 1);
    el_set(editor_, EL_CLIENTDATA, this);
    el_set(editor_, EL_EDITOR, "emacs");
    el_set(editor_, EL_PROMPT, &LineEditor::prompt_of);
    el_set(editor_, EL_HIST, history, history_);
    el_set(editor_, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    el_set(editor_, EL_BIND, "^S", "em-inc-search-next", nullptr);
  }

  ~LineEditor() override {
    if (editor_ != nullptr) el_end(editor_);
    if (history_ != nullptr) history_end(history_);
  }

  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  bool ready() const { return editor_ != nullptr && history_ != nullptr; }

  ReadResult read_line(const char* prompt, std::string& line) override {
    line.clear();
    if (!pending_.empty()) {
      out_ << prompt;
      return take_piece(line);
    }
    // The editor writes to the terminal itself: what is buffered goes first.
    if (!tracker_.at_line_start()) out_ << '\n';
    out_.flush();
    prompt_ = prompt;
    int count = 0;
    const char* text = el_gets(editor_, &count);
    if (interrupted_.load(std::memory_order_relaxed)) {
      el_reset(editor_);
      return ReadResult::kInterrupted;
    }
    if (text == nullptr || count <= 0) return ReadResult::kEnd;
    pending_.assign(text, static_cast<std::size_t>(count));
    if (pending_.size() > 1) {
      HistEvent event;
      std::string entry = pending_;
      if (!entry.empty() && entry.back() == '\n') entry.pop_back();
      history(history_, &event, H_ENTER, entry.c_str());
    }
    return take_piece(line);
  }

 private:
  // Lines kept for recall with the arrow keys; in memory only.
  static constexpr int kHistorySize = 1000;

  // Hands out an edited line in pieces of at most kMaxLineLength characters,
  // as a long line typed into a plain read would arrive.
  ReadResult take_piece(std::string& line) {
    const std::size_t size = pending_.size() < kMaxLineLength ? pending_.size() : kMaxLineLength;
    line.assign(pending_, 0, size);
    pending_.erase(0, size);
    return ReadResult::kLine;
  }

  static const char* prompt_of(EditLine* editor) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return static_cast<LineEditor*>(data)->prompt_;
  }

  const std::atomic<bool>& interrupted_;
  std::ostream& out_;
  const LineStartTracker& tracker_;
  EditLine* editor_ = nullptr;
  History* history_ = nullptr;
  const char* prompt_ = "";
  std::string pending_;
};

}  // namespace

std::unique_ptr<LineReader> make_terminal_line_editor(const std::atomic<bool>& interrupted, std::ostream& out,
                                                      const LineStartTracker& tracker) {
  auto editor = std::make_unique<LineEditor>(interrupted, out, tracker);
  if (!editor->ready()) return nullptr;
  return editor;
}

}  // namespace basic

#else

namespace basic {

std::unique_ptr<LineReader> make_terminal_line_editor(const std::atomic<bool>&, std::ostream&,
                                                      const LineStartTracker&) {
  return nullptr;
}

}  // namespace basic

#endif
