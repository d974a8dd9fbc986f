// Runs one loop through the interpreter, with the page's line watcher in
// one of three states, for tests/cost/instructions to count the
// instructions of each under valgrind:
//   bare     no watcher and no look-out for breaks, as at a terminal
//   hooked   the page's watcher installed and a look-out that keeps it
//            disarmed, as in the page at full speed with nothing armed
//   armed    the watcher armed, doing nothing: every line is watched
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "runtime/interpreter.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "bare";
  std::istringstream in(
      "10 LET I = 0\n"
      "20 LET S = S + I * 2\n"
      "30 GOSUB 100\n"
      "40 INC I\n"
      "50 IF I < 200000 THEN GOTO 20\n"
      "60 PRINTLN S; T\n"
      "100 LET T = T + 1\n"
      "110 RETURN\n"
      "LET S = 0\n"
      "LET T = 0\n"
      "RUN\n");
  std::ostringstream out;
  basic::Interpreter interpreter(in, out);
  std::uint64_t watched = 0;
  if (mode == "hooked" || mode == "armed") {
    interpreter.set_line_watch([&watched](basic::LineNumber) { ++watched; });
    const bool armed = mode == "armed";
    interpreter.options.watch_break = [&interpreter, armed](std::int64_t) { interpreter.arm_line_watch(armed); };
    interpreter.arm_line_watch(armed);
  } else if (mode != "bare") {
    std::cerr << "hook_cost: no mode " << mode << '\n';
    return 2;
  }
  basic::Shell(interpreter).run_prompt_loop();
  // The run's result, and how many lines were watched.
  std::cout << out.str().substr(out.str().rfind("> ", out.str().size() - 3)) << " watched " << watched << '\n';
  return 0;
}
