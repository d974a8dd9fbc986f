// The error reporter, as the parser reaches it through the action table.
#pragma once

#include "parser/actions.h"

namespace basic {

class Interpreter;

// Reports `code` with the message in `text`.
void report_error(Interpreter& interpreter, const ActionArgs& args);

}  // namespace basic
