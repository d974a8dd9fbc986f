// The statement budget stops a runaway typed line the way Ctrl-C does, on
// both ways of running stored lines, whatever the program spends its time
// on.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "exec/interpreter.h"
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
  options.statement_budget = 1000;
  basic::Interpreter interpreter(in, out, options);
  interpreter.path = path;
  basic::Shell(interpreter).run_session();
  return out.str();
}

TEST(StatementBudget, StopsRunawayProgramsAndKeepsThem) {
  const Runaway cases[] = {
      {"a GOTO loop", "10 GOTO 10\n", "*** Break in line 10"},
      {"a loop of statements", "10 A = 1\n20 IF A = 1 THEN GOTO 10\n", "*** Break in line 10"},
      // Line 20 stores line 25, which removes itself when it runs and so
      // sends the run back to line 20: no statement ever runs. The budget
      // runs out as line 25 is about to remove itself.
      {"a loop that only stores and removes lines", "20 25 25\n", "*** Break in line 25"},
  };
  for (const Runaway& c : cases) {
    for (const basic::ExecutionPath path : {basic::ExecutionPath::kPlain, basic::ExecutionPath::kCompiled}) {
      const std::string input = std::string(c.program) + "RUN\nLIST\nPRINT 7\n";
      const std::string out = run_with_budget(input, path);
      const bool plain = path == basic::ExecutionPath::kPlain;
      EXPECT_NE(out.find(std::string(c.break_message) + "\n"), std::string::npos) << c.what << (plain ? " (plain)" : "") << out;
      // The program is still there and the prompt still works.
      EXPECT_NE(out.find(std::string("> ") + c.program), std::string::npos) << c.what << (plain ? " (plain)" : "");
      EXPECT_NE(out.find("> 7.000000000000000"), std::string::npos) << c.what << (plain ? " (plain)" : "");
    }
  }
}

}  // namespace
