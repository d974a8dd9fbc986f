// The error-report action.
#pragma once

#include "parser/actions.h"

namespace basic {

class Interpreter;

// Reports the code it is given, with the text of the error named by its
// kind filled with its arguments, made now in the language in force (slot
// 6; the parser's errors and the REPORT instruction of compiled code).
void report_error(Interpreter& interpreter, const ActionArgs& args);

}  // namespace basic
