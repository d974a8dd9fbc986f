#include "statements/save_load.h"

#include <utility>

#include "parser/statement_table.h"
#include "runtime/interpreter.h"
#include "statements/program_editing.h"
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
  return {code,
          format_message(interpreter.language.error_text(code), shown_name(path).c_str(),
                         static_cast<unsigned long long>(line)),
          line};
}

// The error that refuses a program text with `fault`; 0 for none.
std::uint32_t fault_code(ProgramTextFault fault) {
  switch (fault) {
    case ProgramTextFault::kNone:
      return 0;
    case ProgramTextFault::kLineTooLong:
      return LB_ERROR_LOAD_LINE_TOO_LONG;
    case ProgramTextFault::kNotText:
      return LB_ERROR_LOAD_NOT_TEXT;
    case ProgramTextFault::kNoLineNumber:
      return LB_ERROR_LOAD_NO_LINE_NUMBER;
    case ProgramTextFault::kLineNumberZero:
      return LB_ERROR_LOAD_LINE_NUMBER_ZERO;
    case ProgramTextFault::kLineNumberTooLarge:
      return LB_ERROR_LOAD_LINE_NUMBER_TOO_LARGE;
    case ProgramTextFault::kNoBlankAfterNumber:
      return LB_ERROR_LOAD_NO_BLANK_AFTER_NUMBER;
  }
  return 0;
}

// The file name a SAVE or LOAD was given: a non-empty string.
std::optional<std::string> take_file_name(Interpreter& interpreter) {
  const std::optional<Value> name = interpreter.value_stack.pop();
  if (!name || name->kind != ValueKind::kText || name->text.empty()) return std::nullopt;
  return program_file_name(name->text);
}

}  // namespace

void save_program(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(parameter_error(LB_ACTION_SAVE_PROGRAM));
    return;
  }
  const std::optional<std::string> path = take_file_name(interpreter);
  if (!path) {
    interpreter.report(parameter_error(LB_ACTION_SAVE_PROGRAM));
    return;
  }
  if (const int error = interpreter.files().write(*path, program_text(interpreter.program))) {
    const FileError failure = file_error(interpreter, LB_ERROR_SAVE_FAILED, *path, error);
    interpreter.report_error(failure.code, failure.message);
    return;
  }
  interpreter.program.mark_saved();
}

void load_program(Interpreter& interpreter, const ActionArgs& args) {
  // The program would change under a running program's feet.
  if (interpreter.refuses_command(args, LB_ERROR_LOAD_INDIRECT_MODE, parameter_error(LB_ACTION_LOAD_PROGRAM))) return;
  const std::optional<std::string> path = take_file_name(interpreter);
  if (!path) {
    interpreter.report(parameter_error(LB_ACTION_LOAD_PROGRAM));
    return;
  }
  if (stops_for_unsaved_work(interpreter)) return;
  const FileError error = load_program_file(interpreter, *path);
  if (error.code != 0) interpreter.report_error(error.code, error.message);
}

FileError load_program_file(Interpreter& interpreter, const std::string& path) {
  std::string bytes;
  if (const int error = interpreter.files().read(path, bytes)) {
    return {file_error(interpreter, LB_ERROR_LOAD_FAILED, path, error)};
  }
  ProgramText text = parse_program_text(bytes);
  if (const std::uint32_t code = fault_code(text.fault)) return {text_error(interpreter, code, path, text.fault_line)};
  // The new program is made apart, every line as if it were typed, so that
  // running out of memory leaves the old one; then it takes the old one's
  // place at once, as CLEAR would clear it.
  ProgramStore loaded;
  for (ProgramLine& line : text.lines) loaded.insert(std::move(line));
  reset_memory(interpreter, loaded);
  interpreter.program.mark_saved();
  return {};
}

bool stops_for_unsaved_work(Interpreter& interpreter) {
  ProgramStore& program = interpreter.program;
  if (!interpreter.options.guards_unsaved_work || !program.changed_since_saved()) return false;
  if (interpreter.unsaved_warning_given == program.revision()) return false;
  interpreter.unsaved_warning_given = program.revision();
  interpreter.out << unsaved_work_text(interpreter.language.language) << '\n';
  return true;
}

}  // namespace basic
