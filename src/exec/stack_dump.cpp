/*
 * Prints the value stack and then the GOSUB stack to the interpreter's output, each under its own
 * heading and closed by a blank line; entries are read by index, so nothing is popped.
 */
#include "exec/stack_dump.h"

#include "exec/interpreter.h"

namespace basic {

namespace {

// Keeps a null pointer from reaching %s; a text that is present but empty still prints as empty,
// not as NULL.
const char* text_or_null(const Token& token) { return token.text ? token.text->c_str() : "NULL"; }

// One line per entry; each label is right-aligned in six columns.
std::string dump_line(const Token& token) {
  const int type = token.type;
  if (type == LB_TOKEN_NULL) return "  NULL: \\0\n";
  if (type == LB_TOKEN_ERROR) return format_text(" ERROR: %s\n", text_or_null(token));
  if (type == LB_TOKEN_OTHER_SYMBOL) return format_text(" OTHER: %c\n", token.symbol);
  if (type == LB_TOKEN_STRING) return format_text("STRING: %s\n", text_or_null(token));
  if (type == LB_TOKEN_VAR) return format_text("   VAR: %c\n", token.symbol);
  if (type == LB_TOKEN_NUMBER) return format_text("NUMBER: %.*f\n", 15, token.number);
  if (type == LB_TOKEN_BOOLEAN) return format_text("  BOOL: %s\n", token.boolean ? "true" : "false");
  if (type == LB_TOKEN_NEWLINE) return "ESCAPE: NEWLINE\n";
  if (type == LB_TOKEN_EOF) return "ESCAPE: EOF\n";
  if (token_is_symbol_type(type)) return format_text("SYMBOL: %c\n", token.symbol);
  if (token_is_keyword(type)) return format_text("  STMT: %s\n", text_or_null(token));
  // The symbol holds a number here, not a character; going through signed char makes byte 0xFF
  // print as -1 even where plain char is unsigned.
  if (token_is_relop(type)) return format_text(" RELOP: %d\n", static_cast<int>(static_cast<signed char>(token.symbol)));
  // A type that no test matched adds nothing to the dump, not even an empty line.
  return {};
}

}  // namespace

void stack_dump(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(LB_ERROR_STACK_PARAMETERS);
    return;
  }
  if (interpreter.stopping()) return;
  std::ostream& out = interpreter.out;
  out << interpreter.language.ui_text(LB_UI_TOKEN_STACK) << '\n';
  for (std::size_t i = 0; i < interpreter.value_stack.count(); ++i) out << dump_line(interpreter.value_stack[i]);
  out << '\n';
  out << interpreter.language.ui_text(LB_UI_GOSUB_STACK) << '\n';
  // Calls are pushed at `count`, so the oldest caller comes first and the one RETURN would take
  // comes last.
  for (std::size_t i = 0; i < interpreter.gosub_stack.count; ++i) out << interpreter.gosub_stack.lines[i] << '\n';
  out << '\n';
}

}  // namespace basic
