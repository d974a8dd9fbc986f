// The interpreter's entry: a prompt loop on standard input and output.
#include <unistd.h>

#include <clocale>
#include <iostream>

#include "shell/console_input.h"
#include "shell/interpreter.h"
#include "shell/interrupt.h"

int main() {
  std::ios::sync_with_stdio(false);
  basic::ConsoleOptions options;
  options.input_is_terminal = isatty(STDIN_FILENO) != 0;
  options.output_is_terminal = isatty(STDOUT_FILENO) != 0;
  std::istream input(nullptr);
  basic::Interpreter interpreter(input, std::cout, options);
  basic::ConsoleInputBuffer input_buffer(STDIN_FILENO, interpreter.interrupted);
  input.rdbuf(&input_buffer);
  basic::install_interrupt_handler(interpreter.interrupted);
  // At a terminal every line shows at once, as with a line-buffered stdout.
  if (options.output_is_terminal) std::cout << std::unitbuf;
  basic::LineStartTracker tracker(std::cout.rdbuf());
  if (options.input_is_terminal && options.output_is_terminal) {
    // Characters beyond ASCII are edited as the terminal encodes them.
    std::setlocale(LC_CTYPE, "");
    if (auto editor = basic::make_terminal_line_editor(interpreter.interrupted, std::cout, tracker)) {
      std::cout.rdbuf(&tracker);
      interpreter.set_line_reader(std::move(editor));
      interpreter.set_line_start_tracker(&tracker);
    }
  }
  basic::ignore_broken_pipes();
  interpreter.run_shell();
  return 0;
}
