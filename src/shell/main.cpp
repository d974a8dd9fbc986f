// The interpreter's entry: a prompt loop on standard input and output.
#include <unistd.h>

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
  basic::ignore_broken_pipes();
  interpreter.run_shell();
  return 0;
}
