// The turn budget stops a runaway typed line the way Ctrl-C does, on both
// ways of running stored lines, whatever the program spends its time on: a
// run can only go on for ever by going back to lines it ran, and every time
// it does is a turn.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/interpreter.h"
#include "shell/shell.h"

namespace {

struct Runaway {
  const char* what;
  const char* program;
  const char* break_message;
};

std::string run_with_budget(const std::string& input, basic::ExecutionPath path) {
  std::istringstream in(input);
  std::ostringstream out;
  basic::ConsoleOptions options;
  options.turn_budget = 1000;
  basic::Interpreter interpreter(in, out, options);
  interpreter.path = path;
  basic::Shell(interpreter).run_session();
  return out.str();
}

TEST(TurnBudget, StopsRunawayProgramsAndKeepsThem) {
  const Runaway cases[] = {
      {"a GOTO loop", "10 GOTO 10\n", "*** Break in line 10"},
      {"a loop of statements", "10 A = 1\n20 IF A = 1 THEN GOTO 10\n", "*** Break in line 20"},
      // Turns alternate: RETURN (30 to 20), then GOTO (20 to 10); the
      // 1001st is a RETURN.
      {"a loop through GOSUB and RETURN", "10 GOSUB 30\n20 GOTO 10\n30 RETURN\n", "*** Break in line 30"},
      // Two turns a round: the GOSUB back to line 30 and the GOTO back to
      // line 40 (the RETURN goes forward, to line 60).
      {"a loop through a GOSUB to an earlier line", "10 I = 0\n20 GOTO 40\n30 RETURN\n40 INC I\n50 GOSUB 30\n60 GOTO 40\n",
       "*** Break in line 50"},
      // Three turns a round: the GOTO back to line 20, the RETURN to line
      // 20 itself (the line after the caller), the GOTO back to line 10;
      // line 20's second RETURN finds no GOSUB and reports it. The 1001st
      // turn is the RETURN to its own line.
      {"a loop through a RETURN to its own line", "10 GOSUB 100\n20 IF B = 1 THEN RETURN\n30 GOTO 10\n100 LET B = 1\n110 GOTO 20\n",
       "*** Break in line 20"},
      // Line 20 stores line 25, which removes itself when it runs and so
      // sends the run back to line 20: no statement ever runs, but the run
      // turns back after line 25 every time.
      {"a loop that only stores and removes lines", "20 25 25\n", "*** Break in line 25"},
      // Its steps and tests run pass after pass once the lines are compiled;
      // every pass is a turn all the same.
      {"a loop of steps", "10 I = 0\n20 I = I + 1\n30 J = I * 2\n40 IF I > 0 THEN GOTO 20\n", "*** Break in line 40"},
      {"a count loop", "10 I = 0\n20 INC I\n30 IF I > 0 THEN GOTO 20\n", "*** Break in line 30"},
  };
  for (const Runaway& c : cases) {
    std::string outputs[2];
    for (const basic::ExecutionPath path : {basic::ExecutionPath::kPlain, basic::ExecutionPath::kCompiled}) {
      // VARS shows where the budget stopped the run: the same turn on both.
      const std::string input = std::string(c.program) + "RUN\nLIST\nPRINT 7\nVARS\n";
      const std::string out = run_with_budget(input, path);
      const bool plain = path == basic::ExecutionPath::kPlain;
      EXPECT_NE(out.find(std::string(c.break_message) + "\n"), std::string::npos) << c.what << (plain ? " (plain)" : "") << out;
      // The program is still there and the prompt still works.
      EXPECT_NE(out.find(std::string("> ") + c.program), std::string::npos) << c.what << (plain ? " (plain)" : "");
      EXPECT_NE(out.find("> 7.000000000000000"), std::string::npos) << c.what << (plain ? " (plain)" : "");
      outputs[plain ? 0 : 1] = out;
    }
    EXPECT_EQ(outputs[0], outputs[1]) << c.what;
  }
}

}  // namespace
