#include "statements/evaluation.h"

#include <cmath>
#include <optional>

#include "statements/operands.h"
#include "runtime/interpreter.h"

namespace basic {

namespace {

struct Operands {
  double left;
  double right;
};

// Pops the right and then the left operand, each with the sign marker
// beneath it. Reports error 37 when either is missing or not an operand.
std::optional<Operands> take_operands(Interpreter& interpreter) {
  const std::optional<Value> right = interpreter.value_stack.pop();
  const int right_sign = take_sign(interpreter);
  const std::optional<Value> left = interpreter.value_stack.pop();
  const int left_sign = take_sign(interpreter);
  if (!right || !left || !right->is_operand() || !left->is_operand()) {
    interpreter.report(LB_ERROR_INVALID_OPERAND);
    return std::nullopt;
  }
  return Operands{apply_sign(left_sign, operand_value(interpreter, *left)),
                  apply_sign(right_sign, operand_value(interpreter, *right))};
}

}  // namespace

void apply_operator(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) return;
  if (args.symbol == '~') {
    interpreter.value_stack.push(Value::sign());
    return;
  }
  if (!is_arithmetic(args.symbol)) return;  // '(' ')' '=' and line feeds carry no work
  const std::optional<Operands> operands = take_operands(interpreter);
  if (!operands) return;
  const double left = operands->left;
  const double right = operands->right;
  if (args.symbol == '/' && is_zero_divisor(right)) {
    interpreter.report(LB_ERROR_DIVIDE_BY_ZERO);
    return;
  }
  const double result = arithmetic(args.symbol, left, right);
  interpreter.value_stack.push(Value::of_number(result));
}

void apply_relop(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) return;
  const std::optional<Operands> operands = take_operands(interpreter);
  if (!operands) return;
  const double left = operands->left;
  const double right = operands->right;
  // Codes other than 0 to 5 are never true.
  interpreter.value_stack.push(Value::of_truth(compare_values(args.mode, left, right)));
}

}  // namespace basic
