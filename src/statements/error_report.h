// The error-report action.
#pragma once

#include "parser/actions.h"

namespace basic {

class Interpreter;

// Reports the code and message it is given (slot 6).
void report_error(Interpreter& interpreter, const ActionArgs& args);

}  // namespace basic
