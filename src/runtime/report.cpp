// The Interpreter's reporter: every error line goes out through it.
#include <cstdio>

#include "runtime/interpreter.h"
#include "messages/error_line.h"

namespace basic {

void Interpreter::report_error(std::uint32_t code, std::string_view message) {
  value_stack.purge();
  // A wrong token shows only through the error its statement reports next.
  if (code == LB_ERROR_PARSER_INCORRECT_TOKEN) return;
  ++errors_reported_;
  write_report(code, message);
}

void Interpreter::write_report(std::uint32_t code, std::string_view message) noexcept {
  if (options.error_reported) {
    try {
      options.error_reported(current_line(), code, message);
    } catch (...) {
      // The listener's trouble is not the program's.
    }
  }
  if (error_out_ == nullptr) {
    write_error_line(out, language, code, message);
    return;
  }
  // The error comes after what was printed before it, wherever both go.
  out.flush();
  std::ostream& errors = *error_out_;
  // In the same file as the output, it starts a line of its own, and the
  // output goes on at the start of the next one.
  if (shared_output_line_ != nullptr && !shared_output_line_->at_line_start()) errors.put('\n');
  errors.write(error_source_.data(), static_cast<std::streamsize>(error_source_.size()));
  errors.put(':');
  if (const std::optional<LineNumber> line = current_line()) {
    char number[24];
    const int length = std::snprintf(number, sizeof number, "%llu:", static_cast<unsigned long long>(*line));
    errors.write(number, length);
  }
  errors.put(' ');
  write_error_line(errors, language, code, message);
  errors.flush();
  if (shared_output_line_ != nullptr) shared_output_line_->mark_line_start();
}

void Interpreter::report(std::uint32_t code) { report_error(code, language.error_text(code)); }

bool Interpreter::refuses_command(const ActionArgs& args, std::uint32_t indirect_error,
                                  std::uint32_t parameters_error) {
  if (mode == LB_MODE_INDIRECT) {
    report(indirect_error);
    return true;
  }
  if (args.kind != 0) {
    report(parameters_error);
    return true;
  }
  return false;
}

void Interpreter::report_out_of_memory() noexcept {
  // Nothing here allocates: emptying the value stack only drops its values.
  value_stack.purge();
  ++errors_reported_;
  write_report(LB_ERROR_OUT_OF_MEMORY, language.error_text(LB_ERROR_OUT_OF_MEMORY));
}

}  // namespace basic
