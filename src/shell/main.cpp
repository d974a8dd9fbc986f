// The interpreter's entry: a prompt loop on standard input and output.
#include <unistd.h>

#include <iostream>

#include "shell/interpreter.h"

int main() {
  std::ios::sync_with_stdio(false);
  basic::ConsoleOptions options;
  options.input_is_terminal = isatty(STDIN_FILENO) != 0;
  options.output_is_terminal = isatty(STDOUT_FILENO) != 0;
  basic::Interpreter interpreter(std::cin, std::cout, options);
  interpreter.run_shell();
  return 0;
}
