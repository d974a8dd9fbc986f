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
  switch (static_cast<Relation>(code)) {
    case Relation::kLess:
      return left < right;
    case Relation::kLessOrEqual:
      return left <= right;
    case Relation::kGreater:
      return left > right;
    case Relation::kGreaterOrEqual:
      return left >= right;
    case Relation::kEqual:
      return std::fabs(left - right) < kZeroTolerance;
    case Relation::kNotEqual:
      return std::fabs(left - right) >= kZeroTolerance;
    default:
      return false;
  }
}

// A value under its sign (+1, or -1 for a sign marker): the product of the
// two, as the processor's multiply leaves it: a NaN keeps its own sign.
// Written out, so that a sign known when compiling gives the same bits.
inline double apply_sign(int sign, double value) { return sign < 0 && !std::isnan(value) ? -value : value; }

// Whether `symbol` is one of the arithmetic operators + - * / ^.
inline bool is_arithmetic(char symbol) {
  return symbol == '+' || symbol == '-' || symbol == '*' || symbol == '/' || symbol == '^';
}

// Whether the operator action does anything for this character: computes
// (is_arithmetic) or pushes the sign marker ('~'). The parser also passes
// '(' ')' '=' and line feeds, which carry no work.
inline bool operator_does_work(char symbol) { return is_arithmetic(symbol) || symbol == '~'; }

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
