/*
 * Stores, lists, clears and remarks lines of the program held by the interpreter. Each action
 * checks its arguments before it touches the program, so a refused one reports an error and leaves
 * the lines alone. CLEAR goes through reset_memory, which other code can call with a program of
 * its own to install.
 */
#include "statements/program_editing.h"

#include <string>
#include <utility>

#include "parser/statement_table.h"
#include "statements/operands.h"
#include "program/program_file.h"
#include "runtime/interpreter.h"

namespace basic {

namespace {

char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The length is tested first, so the three reads stay within the text; rem and Rem match as well.
bool begins_with_rem(const std::string& text) {
  return text.size() >= 3 && to_upper(text[0]) == 'R' && to_upper(text[1]) == 'E' && to_upper(text[2]) == 'M';
}

}  // namespace

void store_line(Interpreter& interpreter, const ActionArgs& args) {
  if (args.line == nullptr) {
    interpreter.report(LB_ERROR_STORE_INVALID_DATA);
    return;
  }
  switch (static_cast<LineNumberFault>(args.kind)) {
    case LineNumberFault::kNone:
      break;
    case LineNumberFault::kZero:
      interpreter.report(LB_ERROR_STORE_INVALID_LINE_NUMBER);
      return;
    case LineNumberFault::kTooLarge:
      interpreter.report(LB_ERROR_STORE_LINE_NUMBER_TOO_LARGE);
      return;
  }
  // The line is moved into the store, so the caller's copy must not be relied on afterwards.
  interpreter.program.insert(std::move(*args.line));
}

void clear_memory(Interpreter& interpreter, const ActionArgs& args) {
  if (interpreter.refuses_command(args, LB_ERROR_CLEAR_INDIRECT_MODE, parameter_error(LB_ACTION_CLEAR_MEMORY))) return;
  // An empty program is swapped in; the old one ends up in this local and is freed on return.
  ProgramStore none;
  reset_memory(interpreter, none);
}

void reset_memory(Interpreter& interpreter, ProgramStore& program) {
  variables_reset(interpreter.variables);
  interpreter.value_stack.purge();
  interpreter.program.replace_all(program);
  interpreter.gosub_stack.gosub_stack_reset();
}

void list_program(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(parameter_error(LB_ACTION_LIST_PROGRAM));
    return;
  }
  // A long listing ends at once on Ctrl-C.
  for (const auto& [number, node] : interpreter.program.nodes()) {
    if (interpreter.stop_requested()) return;
    write_listing_line(interpreter.out, number, node.line.text);
  }
}

// Ignores its arguments, so even a nonzero kind goes by without a report.
void remark(Interpreter&, const ActionArgs&) {}

void toggle_remark(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(parameter_error(LB_ACTION_TOGGLE_REMARK));
    return;
  }
  const std::optional<Value> operand = interpreter.value_stack.pop();
  const int sign = take_sign(interpreter);
  if (!operand || operand->kind != ValueKind::kNumber) {
    interpreter.report(parameter_error(LB_ACTION_TOGGLE_REMARK));
    return;
  }
  // Unsigned multiplication by a converted -1 wraps around, so a marker negates the number modulo
  // the range of LineNumber.
  const LineNumber number = to_line_number(operand->number) * static_cast<LineNumber>(sign);
  ProgramStore& program = interpreter.program;
  const ProgramStore::Cursor line = program.find(number);
  if (line == program.end()) {
    interpreter.report(LB_ERROR_TREM_UNKNOWN_LINE);
    return;
  }
  // A reference into the stored line, so the new text is built as a separate string before
  // set_text replaces it.
  const std::string& text = line->second.line.text;
  if (begins_with_rem(text)) {
    // Drops the three letters and the blank an earlier TREM put after them.
    if (text.size() >= 4) program.set_text(line, text.substr(4));
  } else {
    // Running TREM twice restores the line: PRINT A becomes REM PRINT A, then PRINT A again.
    program.set_text(line, "REM " + text);
  }
}

}  // namespace basic
