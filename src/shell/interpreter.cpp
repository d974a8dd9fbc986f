/*
 * Sets up an interpreter and takes it down again. The constructor binds the streams, fills the
 * action table the parser is given, seeds the random numbers and hands the one interrupt flag to
 * both the line reader and the file access.
 */
#include "shell/interpreter.h"

#include <ctime>
#include <utility>

#include "exec/console.h"
#include "exec/evaluation.h"
#include "exec/flow.h"
#include "exec/operands.h"
#include "exec/program_files.h"
#include "exec/stack_dump.h"
#include "messages/commands.h"
#include "messages/report.h"
#include "program/editing.h"

namespace basic {

void variables_reset(VariableTable& variables) {
  variables.is_set.fill(false);
  variables.value.fill(0.0);
}

void action_not_implemented(Interpreter& interpreter, const ActionArgs&) {
  interpreter.out << "****** ERROR: CALLBACK NOT IMPLEMENTED! ******\n";
}

ActionTable make_action_table() {
  ActionTable table;
  // Slots from 1 up first get the stub, so one that the list below leaves out prints an error when
  // called.
  for (std::size_t slot = 1; slot < kActionSlotCount; ++slot) table.slots[slot] = action_not_implemented;
#define LB_ACTION(number, name, action, traits) table.slots[number] = action;
#include "parser/action_slots.def"
#undef LB_ACTION
  return table;
}

Interpreter::Interpreter(std::istream& input, std::ostream& output, ConsoleOptions console)
    : in(input), out(output), options(console), actions(make_action_table()), parser(*this, actions) {
  variables_reset(variables);
  // The seed counts whole seconds: interpreters made within the same second draw the same numbers.
  random_.seed(static_cast<std::uint32_t>(std::time(nullptr)));
  line_reader_ = std::make_unique<StreamLineReader>(in, out, interrupted);
  files_ = std::make_unique<DiskFiles>(&interrupted);
}

Interpreter::~Interpreter() {
  // Taken down in a fixed order: the parser's tokens, the variables, the
  // value stack and the program.
  running = false;
  parser.reset();
  variables_reset(variables);
  value_stack.purge();
  program.clear();
  gosub_stack.gosub_stack_reset();
}

// The result runs from 0 to 32767: a draw of 32769 gives 1.
int Interpreter::draw_random() {
  // minstd_rand yields 1 to 2^31 - 2; its low 15 bits are evenly spread.
  return static_cast<int>(random_() % 32768u);
}

}  // namespace basic
