#include "exec/program_files.h"

#include <utility>

#include "exec/interpreter.h"
#include "program/program_file.h"

namespace basic {

namespace {

// A file name as error messages show it: a long one keeps its end, so that
// the reason after it still fits in the message.
std::string shown_name(const std::string& path) {
  constexpr std::size_t kLongest = 60;
  if (path.size() <= kLongest) return path;
  return "..." + path.substr(path.size() - (kLongest - 3));
}

FileError file_error(const Interpreter& interpreter, std::uint32_t code, const std::string& path, int error_number) {
  const std::string reason = system_reason(interpreter.language.language, error_number);
  return {code, format_message(interpreter.language.error_text(code), shown_name(path).c_str(), reason.c_str())};
}

FileError text_error(const Interpreter& interpreter, std::uint32_t code, const std::string& path, std::uint64_t line) {
  return {code, format_message(interpreter.language.error_text(code), shown_name(path).c_str(),
                               static_cast<unsigned long long>(line))};
}

// The file name a SAVE or LOAD was given: a non-empty string.
std::optional<std::string> take_file_name(Interpreter& interpreter) {
  const std::optional<Token> name = interpreter.value_stack.pop();
  if (!name || name->type != LB_TOKEN_STRING || !name->text || name->text->empty()) return std::nullopt;
  return program_file_name(*name->text);
}

}  // namespace

void save_program(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(LB_ERROR_SAVE_PARAMETERS);
    return;
  }
  const std::optional<std::string> path = take_file_name(interpreter);
  if (!path) {
    interpreter.report(LB_ERROR_SAVE_PARAMETERS);
    return;
  }
  if (const int error = interpreter.files().write(*path, program_text(interpreter.program))) {
    const FileError failure = file_error(interpreter, LB_ERROR_SAVE_FAILED, *path, error);
    interpreter.report_error(failure.code, failure.message);
  }
}

void load_program(Interpreter& interpreter, const ActionArgs& args) {
  // The program would change under a running program's feet.
  if (interpreter.refuses_command(args, LB_ERROR_LOAD_INDIRECT_MODE, LB_ERROR_LOAD_PARAMETERS)) return;
  const std::optional<std::string> path = take_file_name(interpreter);
  if (!path) {
    interpreter.report(LB_ERROR_LOAD_PARAMETERS);
    return;
  }
  const LoadOutcome outcome = load_program_file(interpreter, *path);
  if (outcome.error.code != 0) interpreter.report_error(outcome.error.code, outcome.error.message);
  report_zero_lines(interpreter, outcome);
}

LoadOutcome load_program_file(Interpreter& interpreter, const std::string& path) {
  std::string bytes;
  if (const int error = interpreter.files().read(path, bytes)) {
    return {file_error(interpreter, LB_ERROR_LOAD_FAILED, path, error)};
  }
  ProgramText text = parse_program_text(bytes);
  switch (text.fault) {
    case ProgramTextFault::kLineTooLong:
      return {text_error(interpreter, LB_ERROR_LOAD_LINE_TOO_LONG, path, text.fault_line)};
    case ProgramTextFault::kNotText:
      return {text_error(interpreter, LB_ERROR_LOAD_NOT_TEXT, path, text.fault_line)};
    case ProgramTextFault::kNone:
      break;
  }
  // The new program is made apart, every line as if it were typed, so that
  // running out of memory leaves the old one; then it takes the old one's
  // place at once, as CLEAR would clear it.
  ProgramStore loaded;
  std::size_t zero_lines = 0;
  for (ProgramLine& line : text.lines) {
    if (line.number == 0) {
      ++zero_lines;
    } else {
      loaded.insert(std::move(line));
    }
  }
  variables_reset(interpreter.variables);
  interpreter.value_stack.purge();
  interpreter.program.replace_all(loaded);
  interpreter.gosub_stack.gosub_stack_reset();
  return {.error = {}, .zero_lines = zero_lines};
}

void report_zero_lines(Interpreter& interpreter, const LoadOutcome& outcome) {
  // A line 0 is refused as a typed one would be.
  for (std::size_t i = 0; i < outcome.zero_lines; ++i) interpreter.report(LB_ERROR_STORE_INVALID_LINE_NUMBER);
}

}  // namespace basic
