// A script's errors name the program line that reported them, on both ways
// of running stored lines: after jumps, calls, returns and loops.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/interpreter.h"
#include "shell/shell.h"

namespace {

// Runs small BASIC programs that fail on purpose and compares the whole error text with the file
// name and line number expected. Each run gets a fresh interpreter, with its path and error stream
// set before the first line is typed; the numbered lines are stored, and the shell then runs them
// as a script. The table is tried on both execution paths, while the last test types an unnumbered
// line, whose error has no line to name.
std::string errors_of(const std::string& program, basic::ExecutionPath path) {
  std::istringstream in("");
  std::ostringstream out;
  std::ostringstream errors;
  basic::Interpreter interpreter(in, out, {});
  interpreter.path = path;
  interpreter.send_errors_to(errors, "prog.bas");
  std::istringstream lines(program);
  for (std::string line; std::getline(lines, line);) interpreter.run_typed_line(line);
  basic::Shell(interpreter).run_script();
  return errors.str();
}

TEST(ErrorPlace, EachErrorNamesTheLineBeingRunOnBothPaths) {
  const struct {
    const char* what;
    const char* program;
    const char* errors;
  } cases[] = {
      {"lines in order", "10 PRINTLN 1\n20 LET X = 1 / 0\n30 PRINTLN Q\n",
       "prog.bas:20: *** ERROR (code 36): Divide by zero.\n"
       "prog.bas:30: *** ERROR (code 35): Variable 'Q' not set.\n"},
      {"a call and its return", "10 GOSUB 100\n20 LET X = 1 / 0\n30 END\n100 LET Y = Z\n110 RETURN\n",
       "prog.bas:100: *** ERROR (code 35): Variable 'Z' not set.\n"
       "prog.bas:20: *** ERROR (code 36): Divide by zero.\n"},
      // The loop's lines run compiled from the second pass on.
      {"a loop, long after it started", "10 LET I = 0\n20 INC I\n30 IF I = 300 THEN LET X = 1 / 0\n40 IF I < 400 THEN GOTO 20\n",
       "prog.bas:30: *** ERROR (code 36): Divide by zero.\n"},
      {"a loop, then a jump past the end", "10 LET I = 0\n20 INC I\n30 IF I < 500 THEN GOTO 20\n40 GOTO 99\n",
       "prog.bas:40: *** ERROR (code 21): Unknown line number in GOTO statement.\n"},
  };
  for (const auto& c : cases) {
    for (const basic::ExecutionPath path : {basic::ExecutionPath::kCompiled, basic::ExecutionPath::kPlain}) {
      EXPECT_EQ(errors_of(c.program, path), c.errors)
          << c.what << (path == basic::ExecutionPath::kPlain ? " (plain)" : " (compiled)");
    }
  }
}

TEST(ErrorPlace, AnErrorOutsideAStoredLineNamesOnlyTheFile) {
  std::istringstream in("");
  std::ostringstream out;
  std::ostringstream errors;
  basic::Interpreter interpreter(in, out, {});
  interpreter.send_errors_to(errors, "prog.bas");
  interpreter.run_typed_line("PRINTLN 1 / 0");
  // Without a stored line the number and its colon drop out of the prefix.
  EXPECT_EQ(errors.str(), "prog.bas: *** ERROR (code 36): Divide by zero.\n");
  // What was printed stays on the output.
  EXPECT_EQ(out.str(), "\n");
}

}  // namespace
