// The one table of the actions, in the order of the action slots.
#include "runtime/interpreter.h"
#include "statements/assignment.h"
#include "statements/commands.h"
#include "statements/console.h"
#include "statements/error_report.h"
#include "statements/evaluation.h"
#include "statements/flow.h"
#include "statements/operands.h"
#include "statements/program_editing.h"
#include "statements/save_load.h"
#include "statements/stack_dump.h"

namespace basic {

const std::array<ActionFunction, kActionSlotCount> kActionFunctions = {
#define LB_ACTION(number, name, action, traits) &action,
#include "parser/action_slots.def"
#undef LB_ACTION
};

}  // namespace basic
