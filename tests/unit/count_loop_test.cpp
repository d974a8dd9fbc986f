// Count loops (a line that only steps a variable, then a line that only
// tests it and jumps back) run their passes with the variable in a register:
// which programs get that form in the run image, and that a budget of turns
// still stops them at exactly the turn where the plain path stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/compiled_line.h"
#include "engine/engine.h"
#include "runtime/interpreter.h"
#include "shell/shell.h"

namespace basic {
namespace {

struct LoopShape {
  const char* what;
  const char* program;  // ends before RUN; every loop in it ends
  std::size_t loops;    // count loop instructions in the image after the run
};

const LoopShape kShapes[] = {
    {"LET counting up", "10 LET I = 0\n20 LET I = I + 1\n30 IF I < 50 THEN GOTO 20\n", 1},
    {"LET counting down by a fraction, without LET or THEN",
     "10 I = 5\n20 I = I - 0.5\n30 IF I > 0 GOTO 20\n", 1},
    {"INC against a variable bound", "10 N = 50\n15 I = 0\n20 INC I\n30 IF I <= N THEN GOTO 20\n", 1},
    {"DEC against a literal, with <>", "10 I = 50\n20 DEC I\n30 IF I <> 0 THEN GOTO 20\n", 1},
    {"the step reads another variable",
     "10 J = 5\n20 LET I = J + 1\n30 IF I > 100 THEN GOTO 20\n40 DEC J\n50 IF J > 0 THEN GOTO 20\n", 0},
    {"the step multiplies", "10 I = 1\n20 LET I = I * 2\n30 IF I < 1000 THEN GOTO 20\n", 0},
    {"the test is on another variable", "10 I = 0\n15 J = 0\n20 INC I\n25 INC J\n30 IF I < 50 THEN GOTO 20\n", 0},
    {"the test has an ELSE, which runs as the loop ends", "10 I = 0\n20 INC I\n30 IF I < 50 THEN GOTO 20 ELSE PRINT I\n", 1},
    {"the jump goes elsewhere", "5 I = 0\n6 J = 0\n10 INC J\n20 INC I\n30 IF I < 50 THEN GOTO 10\n", 0},
    {"the test does something else", "10 I = 0\n20 INC I\n30 IF I < 50 THEN GOSUB 100\n40 IF I < 50 THEN GOTO 20\n50 END\n100 RETURN\n", 0},
    {"a line between the step and the test", "10 I = 0\n20 INC I\n25 A = 1\n30 IF I < 50 THEN GOTO 20\n", 0},
    {"a REM between them, which has no code", "10 I = 0\n20 INC I\n25 REM\n30 IF I < 50 THEN GOTO 20\n", 1},
    {"a step by a variable", "10 I = 0\n15 D = 3\n20 I = I + D\n30 IF I < 50 THEN GOTO 20\n", 1},
    {"a step down by a variable against a variable", "10 I = 90\n15 D = 3\n17 N = 5\n20 I = I - D\n30 IF I > N THEN GOTO 20\n", 1},
    {"a literal on the left of the step", "10 I = 0\n20 I = 2 + I\n30 IF I < 50 THEN GOTO 20\n", 1},
    {"a step by the counter itself", "10 I = 1\n20 I = I + I\n30 IF I < 50 THEN GOTO 20\n", 0},
    {"the test on another variable than the step's", "10 J = 1000\n15 I = 0\n20 INC I\n30 IF J < 5 THEN GOTO 20\n", 0},
};

TEST(CountLoop, OnlyTheStepAndTestShapeGetsTheLoopInstruction) {
  for (const LoopShape& shape : kShapes) {
    std::istringstream in;
    std::ostringstream out;
    Interpreter interpreter(in, out);
    std::istringstream program(shape.program);
    for (std::string line; std::getline(program, line);) interpreter.run_typed_line(line);
    interpreter.run_typed_line("RUN");
    const auto& flat = interpreter.engine().run_image.code;
    const auto loops = static_cast<std::size_t>(std::count_if(flat.begin(), flat.end(), [](const Instruction& in) {
      return in.op == Opcode::kLOOP_ADD || in.op == Opcode::kLOOP_SUB;
    }));
    EXPECT_EQ(loops, shape.loops) << shape.what;
    EXPECT_EQ(out.str().find("ERROR"), std::string::npos) << shape.what << "\n" << out.str();
  }
}

std::string run_with_budget(const std::string& input, ExecutionPath path, std::uint64_t budget) {
  std::istringstream in(input);
  std::ostringstream out;
  ConsoleOptions options;
  options.turn_budget = budget;
  Interpreter interpreter(in, out, options);
  interpreter.path = path;
  Shell(interpreter).run_session();
  return out.str();
}

// A budget counts every turn: the break comes at the same turn and leaves
// the counter at the same value on both paths, wherever in the loop's
// passes (and in the periods at which the budget is looked at) it falls.
TEST(CountLoop, TurnBudgetStopsItAtTheSameTurnAsThePlainPath) {
  const char* const programs[] = {
      "10 LET I = 0\n20 LET I = I + 1\n30 IF I < 1000000 THEN GOTO 20\n",
      "10 LET N = 1000000\n15 I = 0\n20 DEC I\n30 IF I > -N THEN GOTO 20\n",
      "10 I = 0\n20 INC I\n30 IF I = I THEN GOTO 20\n",
  };
  const std::uint64_t budgets[] = {1, 2, 3, 4, 5, 6, 7, 100, 253, 254, 255, 256, 257, 258, 511, 512, 513, 1000, 1001, 1002};
  for (const char* program : programs) {
    for (const std::uint64_t budget : budgets) {
      const std::string input = std::string(program) + "RUN\nPRINTLN I\nRUN\nPRINTLN I\n";
      const std::string plain = run_with_budget(input, ExecutionPath::kPlain, budget);
      const std::string compiled = run_with_budget(input, ExecutionPath::kCompiled, budget);
      EXPECT_NE(plain.find("*** Break in line"), std::string::npos) << program << "budget " << budget << "\n" << plain;
      EXPECT_EQ(compiled, plain) << program << "budget " << budget;
    }
  }
}

}  // namespace
}  // namespace basic
