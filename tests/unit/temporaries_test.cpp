// Compiled expressions keep their intermediate results in temporaries, the
// slots after the variables', and read them as they read variables: through
// the check that a variable is set. The temporaries must therefore be set
// from the start and stay set whatever clears the variables; otherwise
// every expression would quietly take its slow way.
#include <gtest/gtest.h>

#include <sstream>

#include "runtime/interpreter.h"

namespace basic {
namespace {

void expect_temporaries_set(const Interpreter& interpreter, const char* when) {
  for (int slot = kVariableCount; slot < kSlotCount; ++slot) {
    EXPECT_TRUE(interpreter.variables.is_set[static_cast<std::size_t>(slot)]) << "temporary " << slot - kVariableCount << " " << when;
  }
}

TEST(Temporaries, AreSetFromTheStartAndAfterEveryReset) {
  std::istringstream in;
  std::ostringstream out;
  Interpreter interpreter(in, out);
  expect_temporaries_set(interpreter, "at start-up");
  interpreter.run_typed_line("A = 1");
  interpreter.run_typed_line("10 LET S = (A + 1) * (A + 2)");
  interpreter.run_typed_line("RUN");
  expect_temporaries_set(interpreter, "after a run");
  interpreter.run_typed_line("CLEAR");
  expect_temporaries_set(interpreter, "after CLEAR");
  EXPECT_FALSE(interpreter.variables.is_set[0]) << "CLEAR left A set";
  VariableTable fresh;
  variables_reset(fresh);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    EXPECT_EQ(fresh.is_set[static_cast<std::size_t>(slot)], slot >= kVariableCount) << "slot " << slot << " after a reset";
  }
}

}  // namespace
}  // namespace basic
