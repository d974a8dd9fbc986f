// The shell: the prompt loop over typed lines, the script mode of a program
// file, and the reporting of Ctrl-C.
#pragma once

#include <memory>

#include "io/line_reader.h"
#include "runtime/interpreter.h"

namespace basic {

class Shell {
 public:
  // Reads typed lines from the interpreter's input stream.
  explicit Shell(Interpreter& interpreter);
  // Reads typed lines from `reader` (a line editor at a terminal), which
  // also reads INPUT answers when it can.
  Shell(Interpreter& interpreter, std::unique_ptr<LineReader> reader);

  // Prints the banner and the hint, then runs typed lines until EXIT, the
  // end of the input, or SIGTERM or SIGHUP.
  void run_session();
  // The two halves of a session.
  void greet();
  void run_prompt_loop();
  // Runs the stored program as a script would be run: no banner, no prompt.
  // Answers the exit status: 128 + the signal's number when SIGTERM or
  // SIGHUP stopped it, 130 when Ctrl-C did, 1 when an error was reported or
  // the output could not be written, 0 otherwise.
  int run_script();
  // Writes every stored line with the instructions it compiles to.
  void disassemble_program();

 private:
  // Runs one typed line (its line feed taken off) and reports a break.
  // Answers whether Ctrl-C stopped it.
  bool run_line(std::string_view line);
  // Tells the user that Ctrl-C stopped the typed line, and lowers the flag.
  void report_break();
  // Whether SIGTERM or SIGHUP asked the process to end: the prompt loop and
  // the script then stop, and nothing more is run.
  bool ending() const;

  Interpreter& interpreter_;
  std::unique_ptr<LineReader> reader_;
};

}  // namespace basic
