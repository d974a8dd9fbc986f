// Where the prompt loop gets its lines: plain reads from the input stream, or
// a line editor with history when a person types at a terminal.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "io/terminal.h"
#include "program/program_store.h"

namespace basic {

// What Tab does to the line being edited, as the one who knows the program
// and the keywords decides: characters before and after the cursor are
// taken out and `insert` put in their place, the cursor after it. When
// several words fit and none is longer, `choices` lists them to be shown
// below the line. Nothing taken, put in or listed: Tab found nothing (a
// beep).
struct TabCompletion {
  std::size_t erase_before = 0;
  std::size_t erase_after = 0;
  std::string insert;
  std::vector<std::string> choices;
};
// Given the text before and after the cursor, answers what Tab does there,
// or nothing when it is a tab like any other character.
using TabCompleter = std::function<std::optional<TabCompletion>(std::string_view before, std::string_view after)>;

class LineReader {
 public:
  virtual ~LineReader() = default;
  // Shows the prompt and reads one whole line, up to and including its line
  // feed. Of a line longer than kMaxLineLength characters only the first
  // kMaxLineLength + 1 are handed over (without the line feed), which tells
  // the caller that the line was too long; the rest is read and dropped.
  virtual ReadResult read_line(const char* prompt, std::string& line) = 0;
  // Whether INPUT answers are read through read_answer (a line editor)
  // rather than from the input stream.
  virtual bool reads_answers() const { return false; }
  // Reads one INPUT answer, its prompt already written; answers are not
  // kept in the history.
  virtual ReadResult read_answer(std::string&) { return ReadResult::kEnd; }
  // The terminal's cursor went to the start of a line by other means.
  virtual void mark_line_start() {}
  // What Tab does at the prompt (not in INPUT answers), when the reader
  // edits lines.
  virtual void set_tab_completer(TabCompleter) {}
};

// Reads from a stream, writing the prompt to `out` first.
class StreamLineReader : public LineReader {
 public:
  StreamLineReader(std::istream& in, std::ostream& out, const std::atomic<bool>& interrupted)
      : in_(in), out_(out), interrupted_(interrupted) {}
  ReadResult read_line(const char* prompt, std::string& line) override;

 private:
  std::istream& in_;
  std::ostream& out_;
  const std::atomic<bool>& interrupted_;
};

// Passes output on to another buffer and remembers what the terminal's
// current line holds: nothing at the start of a line, otherwise the text
// written since the last line feed (as long as that stays short).
class LineStartTracker : public std::streambuf {
 public:
  explicit LineStartTracker(std::streambuf* target) : target_(target) {}
  bool at_line_start() const { return known_ && line_.empty(); }
  // The text of the current line, when it is known.
  const std::string* current_line() const { return known_ ? &line_ : nullptr; }
  // The cursor went to the start of a line by other means (the terminal's
  // echo of a typed line feed, a cleared screen).
  void mark_line_start() {
    line_.clear();
    known_ = true;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    note(&character, 1);
    return target_->sputc(character);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (count > 0) note(text, static_cast<std::size_t>(count));
    return target_->sputn(text, count);
  }
  int sync() override { return target_->pubsync(); }

 private:
  // Longer current lines are not kept: the line editor then starts its
  // line where the cursor stands, with no prompt of its own.
  static constexpr std::size_t kLongestKept = 4096;

  void note(const char* text, std::size_t count) {
    std::size_t start = 0;
    for (std::size_t i = count; i > 0; --i) {
      if (text[i - 1] == '\n') {
        mark_line_start();
        start = i;
        break;
      }
    }
    if (!known_) return;
    if (line_.size() + (count - start) > kLongestKept) {
      known_ = false;
      line_.clear();
      return;
    }
    line_.append(text + start, count - start);
  }

  std::streambuf* target_;
  std::string line_;
  bool known_ = true;
};

// A line editor on the terminal (arrow keys, Home/End, history and its
// search), or nothing when the program was built without one. Ctrl-C while
// a line is typed answers kInterrupted; Ctrl-D on an empty line, kEnd.
// `out` is flushed before the editor writes to the terminal; the editor
// draws its line from the first column, so when `tracker` says the output
// stopped in the middle of a line, that line is ended first (at the prompt)
// or drawn again as the answer's prompt (for INPUT), from its last row when
// the terminal wrapped it. Pasted text is taken as it is, tabs included, a
// line at a time. Typed at the prompt, Tab does what the completer set with
// set_tab_completer says. The history is read from `history_file` at the start, and
// the lines typed are appended to it at the end, when one is given; a file
// that cannot be read or written is passed over in silence. Characters are
// read in the user's locale, or in UTF-8 when it is C or POSIX.
std::unique_ptr<LineReader> make_terminal_line_editor(const std::atomic<bool>& interrupted, std::ostream& out,
                                                      LineStartTracker& tracker, std::string history_file);

// The history file in the user's state folder ($XDG_STATE_HOME, or
// ~/.local/state, then basic/history); empty when there is no such folder.
std::string default_history_file();

}  // namespace basic
