/*
 * Carries out jumps, conditions and runs by moving the stored program's cursor. GOTO and GOSUB pop
 * a target from the value stack, look up its line and then branch on the mode: in a run they only
 * set the cursor, in direct mode they dispatch the target line on the spot. A GOSUB in a run also
 * pushes its caller's line number, which RETURN pops to find where to resume. Clearing the cursor
 * is how END and a failed jump in a run leave no next line.
 */
#include "statements/flow.h"

#include <iterator>

#include "parser/statement_table.h"
#include "statements/operands.h"
#include "runtime/interpreter.h"

namespace basic {

namespace {

// In DIRECT MODE a jump runs its target line at once, within the bound on
// jumps per typed line.
void jump_directly(Interpreter& interpreter, ProgramStore::Cursor target) {
  ++interpreter.jump_count;
  // The count goes up before the test, so jump number kMaxJumps still runs and the next one is
  // refused.
  if (interpreter.jump_count > Interpreter::kMaxJumps) {
    interpreter.report(LB_ERROR_STACK_OVERFLOW);
    return;
  }
  interpreter.stored_line_running = target->first;
  interpreter.dispatch_stored_line(target);
}

}  // namespace

void if_condition(Interpreter& interpreter, const ActionArgs& args) {
  switch (args.kind) {
    case kKindAccepted: {
      const std::optional<Value> condition = interpreter.value_stack.pop();
      // A missing value, or one that is not a truth value, counts as false.
      const bool truth = condition && condition->kind == ValueKind::kTruth && condition->truth;
      if (args.flag != nullptr) *args.flag = truth;
      return;
    }
    case if_kind::kNoLeftExpression:
      interpreter.report(LB_ERROR_IF_MISSING_LEFT);
      return;
    case if_kind::kNoRightExpression:
      interpreter.report(LB_ERROR_IF_MISSING_RIGHT);
      return;
    case if_kind::kNoRelation:
      interpreter.report(LB_ERROR_IF_MISSING_RELOP);
      return;
    default:
      return;
  }
}

void goto_line(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(parameter_error(LB_ACTION_GOTO_LINE));
    return;
  }
  // Only a number literal is accepted here; a variable is refused, whereas GOSUB takes both.
  const std::optional<Value> target = interpreter.value_stack.pop();
  take_sign(interpreter);  // a number literal has already taken its sign
  if (!target || target->kind != ValueKind::kNumber) {
    interpreter.report(parameter_error(LB_ACTION_GOTO_LINE));
    return;
  }
  goto_found_line(interpreter, interpreter.program.find(to_line_number(target->number)));
}

void goto_found_line(Interpreter& interpreter, ProgramStore::Cursor line) {
  if (line == interpreter.program.end()) {
    interpreter.report(LB_ERROR_GOTO_UNKNOWN_LINE);
    if (interpreter.mode == LB_MODE_INDIRECT) interpreter.program.clear_cursor();
    return;
  }
  if (interpreter.mode == LB_MODE_INDIRECT) {
    interpreter.program.set_cursor(line);
    // Records the jump even when the cursor ends up where it was: 10 GOTO 10 leaves the cursor
    // unchanged, but the count still moves.
    ++interpreter.indirect_gotos;
  } else {
    jump_directly(interpreter, line);
  }
}

void gosub_line(Interpreter& interpreter, const ActionArgs& args) {
  // The test for an empty stack comes first because the popped target is dereferenced below
  // without another check.
  if (args.kind != 0 || interpreter.value_stack.empty()) {
    interpreter.report(parameter_error(LB_ACTION_GOSUB_LINE));
    return;
  }
  const std::optional<Value> target = interpreter.value_stack.pop();
  const int sign = take_sign(interpreter);
  if (!target->is_operand()) {
    interpreter.report(parameter_error(LB_ACTION_GOSUB_LINE));
    return;
  }
  // Unsigned arithmetic: GOSUB -A with A holding -100 calls line 100.
  const LineNumber number = to_line_number(operand_value(interpreter, *target)) * static_cast<LineNumber>(sign);
  gosub_found_line(interpreter, interpreter.program.find(number));
}

void gosub_found_line(Interpreter& interpreter, ProgramStore::Cursor line) {
  if (line == interpreter.program.end()) {
    interpreter.report(LB_ERROR_GOSUB_UNKNOWN_LINE);
    return;
  }
  // No caller is pushed in direct mode, so a RETURN reached this way finds no entry from this
  // call.
  if (interpreter.mode == LB_MODE_DIRECT) {
    jump_directly(interpreter, line);
    return;
  }
  ProgramStore& program = interpreter.program;
  // Read before the cursor moves to the target. The number is kept rather than the cursor, so
  // RETURN looks the line up afresh.
  const LineNumber caller = program.has_cursor() ? program.cursor()->first : GosubStack::kFreeSlot;
  if (!push_return(interpreter, caller, GosubStack::ImagePlace{})) {
    program.clear_cursor();
    return;
  }
  program.set_cursor(line);
}

bool push_return(Interpreter& interpreter, LineNumber caller, GosubStack::ImagePlace place) {
  if (interpreter.gosub_stack.push(caller, place)) return true;
  interpreter.report(LB_ERROR_GOSUB_STACK_OVERFLOW);
  return false;
}

ProgramStore::Cursor resume_after(ProgramStore& program, LineNumber caller) {
  const ProgramStore::Cursor line = program.find(caller);
  return line == program.end() ? line : std::next(line);
}

std::optional<GosubStack::Entry> pop_return(Interpreter& interpreter) {
  const std::optional<GosubStack::Entry> entry = interpreter.gosub_stack.pop();
  if (!entry) interpreter.report(LB_ERROR_RETURN_WITHOUT_GOSUB);
  return entry;
}

void return_from_gosub(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(parameter_error(LB_ACTION_RETURN_FROM_GOSUB));
    return;
  }
  const std::optional<GosubStack::Entry> caller = pop_return(interpreter);
  // With nothing to return to, the cursor stays as it was.
  if (!caller) return;
  interpreter.program.set_cursor(resume_after(interpreter.program, caller->line));
}

void end_program(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(parameter_error(LB_ACTION_END_PROGRAM));
    return;
  }
  interpreter.program.clear_cursor();
}

void run_program(Interpreter& interpreter, const ActionArgs& args) {
  if (interpreter.refuses_command(args, LB_ERROR_RUN_INDIRECT_MODE, parameter_error(LB_ACTION_RUN_PROGRAM))) return;
  // The mode must change before the lines run, because the jumps choose between moving the cursor
  // and dispatching directly by it. Leftover values and callers are dropped too, while the
  // variables are not reset here.
  interpreter.mode = LB_MODE_INDIRECT;
  interpreter.value_stack.purge();
  interpreter.gosub_stack.gosub_stack_reset();
  interpreter.program.set_cursor(interpreter.program.begin());
  interpreter.run_stored_lines();
}

}  // namespace basic
