/*
 * Changes the interpreter's variables, either by assignment or by a step of one, with operands
 * popped off the value stack. A nonzero kind marks a malformed statement: it is reported, and the
 * stack and variables are left alone. Assignment marks its variable as set, and stepping depends
 * on that mark.
 */
#include "statements/assignment.h"

#include <cstddef>
#include <optional>

#include "parser/statement_table.h"
#include "runtime/interpreter.h"
#include "statements/evaluation.h"
#include "statements/operands.h"

namespace basic {

namespace {

void step_variable(Interpreter& interpreter, const ActionArgs& args, ErrorCode error, double step) {
  if (args.kind != 0) {
    interpreter.report(error);
    return;
  }
  const std::optional<Value> target = interpreter.value_stack.pop();
  if (!target || target->kind != ValueKind::kVariable) return;
  const std::size_t slot = target->variable;
  // An unset variable is reported rather than counted from zero, and it stays unset.
  if (!interpreter.variables.is_set[slot]) {
    report_unset_variable(interpreter, variable_letter(slot));
    return;
  }
  interpreter.variables.value[slot] += step;
}

}  // namespace

void let_assign(Interpreter& interpreter, const ActionArgs& args) {
  static constexpr struct {
    std::uint32_t bit;
    ErrorCode code;
  } kFaults[] = {
      {let_kind::kNoVariable, LB_ERROR_LET_MISSING_VARIABLE},
      {let_kind::kNoEquals, LB_ERROR_LET_MISSING_EQUALS},
      {let_kind::kBadExpression, LB_ERROR_LET_INVALID_EXPRESSION},
      {let_kind::kNotAtEnd, LB_ERROR_LET_NOT_NUMERIC},
  };
  // Fault bits can be combined, so each one present gets its own message, in table order.
  for (const auto& fault : kFaults) {
    if (args.kind & fault.bit) interpreter.report(fault.code);
  }
  if (args.kind != 0) return;
  // The value lies above the target, and its sign is taken between the two pops. For A = -5, the 5
  // comes off first, then the minus, then A.
  const std::optional<Value> value = interpreter.value_stack.pop();
  if (!value) return;
  const int sign = take_sign(interpreter);
  if (!value->is_operand()) return;
  const std::optional<Value> target = interpreter.value_stack.pop();
  if (!target || target->kind != ValueKind::kVariable) return;
  const std::size_t slot = target->variable;
  interpreter.variables.value[slot] = apply_sign(sign, operand_value(interpreter, *value));
  interpreter.variables.is_set[slot] = true;
}

void increment_variable(Interpreter& interpreter, const ActionArgs& args) {
  step_variable(interpreter, args, parameter_error(LB_ACTION_INCREMENT_VARIABLE), 1.0);
}

void decrement_variable(Interpreter& interpreter, const ActionArgs& args) {
  step_variable(interpreter, args, parameter_error(LB_ACTION_DECREMENT_VARIABLE), -1.0);
}

}  // namespace basic
