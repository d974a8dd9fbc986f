/*
 * Puts operands on the value stack and resolves them for the statements that pop them. A variable
 * travels as its index and is read only when consumed, while a number carries its value. The
 * marker of a unary minus lies beneath its operand: push_number absorbs it at once, but a variable
 * leaves it for the consumer to take.
 */
#include "statements/evaluation.h"
#include "statements/operands.h"

#include "runtime/interpreter.h"

namespace basic {

int variable_index(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  return -1;
}

double operand_value(const Interpreter& interpreter, const Value& value) {
  if (value.kind == ValueKind::kNumber) return value.number;
  if (value.kind == ValueKind::kVariable) return interpreter.variables.value[value.variable];
  return 0.0;
}

int take_sign(Interpreter& interpreter) {
  // Looks before popping, so a value that is no sign marker stays for its own consumer.
  const Value* top = interpreter.value_stack.top();
  if (top == nullptr || top->kind != ValueKind::kSign) return 1;
  interpreter.value_stack.pop();
  return -1;
}

void report_unset_variable(Interpreter& interpreter, char letter) {
  interpreter.report_error(LB_ERROR_VARIABLE_NOT_SET,
                           format_message(interpreter.language.error_text(LB_ERROR_VARIABLE_NOT_SET), letter));
}

void push_variable(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) return;
  const int index = variable_index(args.symbol);
  if (index < 0) return;
  // Reading needs a variable that has been set; a target may still be unset, as it is about to be
  // named for storing.
  if (args.mode == LB_VARIABLE_VALUE) {
    if (!interpreter.variables.is_set[static_cast<std::size_t>(index)]) {
      report_unset_variable(interpreter, args.symbol);
      return;
    }
  } else if (args.mode != LB_VARIABLE_TARGET) {
    return;
  }
  interpreter.value_stack.push(Value::of_variable(index));
}

void push_string(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) return;
  interpreter.value_stack.push(Value::of_text(args.text));
}

void push_number(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) return;
  const int sign = take_sign(interpreter);
  interpreter.value_stack.push(Value::of_number(apply_sign(sign, args.number)));
}

void push_random(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) return;
  // Dividing by a double keeps the fraction: a draw of 16383 gives about 0.49998.
  interpreter.value_stack.push(Value::of_number(interpreter.draw_random() / 32767.0));
}

}  // namespace basic
