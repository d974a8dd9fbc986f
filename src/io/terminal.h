// What the interpreter needs from the terminal a person types at: INPUT
// answers read through the line editor, and word of where the cursor is.
// The shell fills these in; without a terminal they stay empty.
#pragma once

#include <functional>
#include <string>

namespace basic {

enum class ReadResult {
  kLine,         // a line (its line feed, if read, still at its end)
  kEnd,          // no more input
  kInterrupted,  // Ctrl-C while the line was being typed
};

struct TerminalHooks {
  // Reads an INPUT answer, its prompt already written. Empty when answers
  // are read from the input stream.
  std::function<ReadResult(std::string&)> read_answer;
  // The terminal's cursor is at the start of a line, whatever was written.
  std::function<void()> mark_line_start;
};

}  // namespace basic
