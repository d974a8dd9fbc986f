#include "messages/report.h"

#include <string>

#include "shell/interpreter.h"

namespace basic {

void Interpreter::report_error(std::uint32_t code, std::string_view message) {
  value_stack.purge();
  // A wrong token shows only through the error its statement reports next.
  if (code == LB_ERROR_PARSER_INCORRECT_TOKEN) return;
  ++errors_reported_;
  // The message is an argument of the format, never a format itself.
  const std::string text(message);
  out << format_text(language.ui_text(LB_UI_ERROR_FORMAT), static_cast<int>(code), text.c_str());
}

void Interpreter::report(std::uint32_t code) { report_error(code, language.error_text(code)); }

void report_error(Interpreter& interpreter, const ActionArgs& args) { interpreter.report_error(args.code, args.text); }

}  // namespace basic
