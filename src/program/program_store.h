// The program memory: numbered lines in ascending order, with the run cursor
// that RUN and the jump statements move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace basic {

using LineNumber = std::uint64_t;

// The longest line the prompt takes and a program file may hold; a longer
// one is refused whole.
inline constexpr std::size_t kMaxLineLength = 1023;

// One numbered line: its number and its text without the number.
struct ProgramLine {
  LineNumber number = 0;
  std::string text;
};

// Why a numbered line cannot be stored.
enum class LineNumberFault : std::uint8_t {
  kNone,
  kZero,      // line numbers begin at 1
  kTooLarge,  // more than 2^64 - 1
};

// A typed line split into its number and its text.
struct NumberedLine {
  ProgramLine line;  // with a fault, line.number is 0
  LineNumberFault fault = LineNumberFault::kNone;
};

// Splits a typed line into its line number and the text after the blanks
// that follow the number; nothing when the line is not a numbered line: it
// must begin with a digit, and its digits must be followed by a blank or the
// end. A number of 0 or beyond 2^64 - 1 comes with its fault.
std::optional<NumberedLine> split_line_number(std::string_view text);

// Whether a stored text is itself a numbered line (it begins with a digit):
// run, it goes to the store as a typed numbered line would.
constexpr bool is_numbered_text(std::string_view text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

// Whether a stored text begins with GOTO: the four characters exactly, in
// upper case, as stored. After such a line jumped (or changed the program)
// the run stays where the jump put it, even on the line itself, so that
// 10 GOTO 10 loops; a line that begins with "goto" in lower case moves on.
constexpr bool begins_with_goto(std::string_view text) { return text.substr(0, 4) == "GOTO"; }

// Converts a computed value to a line number, truncating toward zero.
// Negative values wrap around modulo 2^64 (values below -2^63 give 2^63);
// NaN and values of 2^64 or more give 2^64 - 1. Every value that is not a
// whole number from 0 to 2^63 - 1 thus lands at 2^63 or above.
LineNumber to_line_number(double value);

// What the store keeps for each line. Nodes never move: replacing a line's
// text keeps its node, so a cursor on it stays valid.
struct CompiledLine;

struct ProgramNode {
  ProgramLine line;
  // The line's compiled form, made when it first runs and dropped whenever
  // its text changes. Shared, so that a line that rewrites itself can finish.
  std::shared_ptr<const CompiledLine> compiled;
  // The line ran once from its text: the next run compiles it.
  bool ran_once = false;
};

class ProgramStore {
 public:
  ProgramStore() = default;
  ProgramStore(const ProgramStore&) = delete;
  ProgramStore& operator=(const ProgramStore&) = delete;

  using Nodes = std::map<LineNumber, ProgramNode>;
  using Cursor = Nodes::iterator;

  // Inserts, replaces or deletes by line number; an empty text deletes.
  // Answers true when the store took the line, false when it did not (a
  // deletion, or an empty text for a line that is not stored).
  bool insert(ProgramLine line);
  // Removes a stored line. A cursor on it moves to the next line, or to the
  // new last line when the removed line was the last one.
  void remove(Cursor node);
  // The node of a line number, or end() when it is not stored.
  Cursor find(LineNumber number);
  // Removes every line; the cursor becomes none.
  void clear();
  // Takes the lines of `other` in place of its own (which `other` gets);
  // the cursor becomes none. Allocates nothing, so it cannot fail halfway.
  void replace_all(ProgramStore& other) noexcept;
  // Replaces the text of a stored line in place.
  void set_text(Cursor node, std::string text);

  std::size_t count() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }
  Cursor begin() { return nodes_.begin(); }
  Cursor end() { return nodes_.end(); }
  const Nodes& nodes() const { return nodes_; }

  // Goes up with every change of a line's text and every insertion or
  // removal.
  std::uint64_t revision() const { return revision_; }
  // The lines as they stand are those of a file: they were saved or loaded.
  void mark_saved() { saved_revision_ = revision_; }
  // Whether lines changed since they were last saved or loaded: lines typed
  // and deleted again, or all cleared, count too.
  bool changed_since_saved() const { return revision_ != saved_revision_; }

  // The run cursor; end() stands for none.
  Cursor cursor() const { return cursor_; }
  bool has_cursor() const { return cursor_ != nodes_.end(); }
  void set_cursor(Cursor node) { cursor_ = node; }
  void clear_cursor() { cursor_ = nodes_.end(); }

 private:
  Nodes nodes_;
  Cursor cursor_ = nodes_.end();
  std::uint64_t revision_ = 0;
  std::uint64_t saved_revision_ = 0;
};

}  // namespace basic
