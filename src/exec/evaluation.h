// Arithmetic and relational evaluation on the value stack.
#pragma once

#include <cmath>

#include "parser/actions.h"

namespace basic {

class Interpreter;

// Below this, a divisor counts as zero and two values count as equal.
inline constexpr double kZeroTolerance = 2.220446049250313e-16;

// The relation of relational code 0 to 5 (<, <=, >, >=, =, <>) between two
// values; any comparison with a NaN is false, equality included.
inline bool compare_values(int code, double left, double right) {
  switch (code) {
    case 0:
      return left < right;
    case 1:
      return left <= right;
    case 2:
      return left > right;
    case 3:
      return left >= right;
    case 4:
      return std::fabs(left - right) < kZeroTolerance;
    case 5:
      return std::fabs(left - right) >= kZeroTolerance;
    default:
      return false;
  }
}

// Whether a divisor counts as zero.
inline bool is_zero_divisor(double right) { return std::fabs(right) < kZeroTolerance; }

// `left` `symbol` `right` for '+', '-', '*', '/' and '^' (the power function
// for '^'); the divisor has been checked.
inline double arithmetic(char symbol, double left, double right) {
  switch (symbol) {
    case '+':
      return left + right;
    case '-':
      return left - right;
    case '*':
      return left * right;
    case '/':
      return left / right;
    default:
      return std::pow(left, right);
  }
}

void apply_operator(Interpreter& interpreter, const ActionArgs& args);
void apply_relop(Interpreter& interpreter, const ActionArgs& args);

}  // namespace basic
