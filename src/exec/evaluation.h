// Arithmetic and relational evaluation on the value stack.
#pragma once

#include "parser/actions.h"

namespace basic {

class Interpreter;

// Below this, a divisor counts as zero and two values count as equal.
inline constexpr double kZeroTolerance = 2.220446049250313e-16;

void apply_operator(Interpreter& interpreter, const ActionArgs& args);
void apply_relop(Interpreter& interpreter, const ActionArgs& args);

}  // namespace basic
