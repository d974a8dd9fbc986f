/*
 * Writes a readable listing of the interpreter's value stack and then its GOSUB stack to the
 * interpreter's output, reading both by index and leaving them unchanged.
 */
#include "statements/stack_dump.h"

#include "parser/statement_table.h"
#include "runtime/interpreter.h"
#include "statements/operands.h"

namespace basic {

namespace {

// One line per value; each label is right-aligned in six columns. A text
// shows up to its first NUL, as a C string would.
std::string dump_line(const Value& value) {
  switch (value.kind) {
    case ValueKind::kNumber:
      // Fixed notation with 15 decimals, so 42 shows as 42.000000000000000.
      return format_text("NUMBER: %.*f\n", 15, value.number);
    case ValueKind::kText:
      // The size goes in as the precision, which bounds the read even when no NUL ends the text.
      return format_text("STRING: %.*s\n", static_cast<int>(value.text.size()), value.text.data());
    case ValueKind::kSign:
      return "SYMBOL: ~\n";
    case ValueKind::kVariable:
      return format_text("   VAR: %c\n", variable_letter(value.variable));
    case ValueKind::kTruth:
      return format_text("  BOOL: %s\n", value.truth ? "true" : "false");
  }
  // Reached only by a kind without a case above; the empty result adds no line to the dump.
  return {};
}

}  // namespace

void stack_dump(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(parameter_error(LB_ACTION_STACK_DUMP));
    return;
  }
  // A stop already requested ends the statement before the first heading, so no partial dump
  // appears.
  if (interpreter.stop_requested()) return;
  std::ostream& out = interpreter.out;
  out << interpreter.language.ui_text(LB_UI_TOKEN_STACK) << '\n';
  for (std::size_t i = 0; i < interpreter.value_stack.count(); ++i) out << dump_line(interpreter.value_stack[i]);
  out << '\n';
  out << interpreter.language.ui_text(LB_UI_GOSUB_STACK) << '\n';
  // Only the first count entries are printed; an empty stack leaves just its heading and the blank
  // line.
  for (std::size_t i = 0; i < interpreter.gosub_stack.count; ++i) out << interpreter.gosub_stack.lines[i] << '\n';
  out << '\n';
}

}  // namespace basic
