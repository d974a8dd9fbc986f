// STACK: prints the value stack and the GOSUB stack.
#pragma once

#include "parser/actions.h"

namespace basic {

class Interpreter;

void stack_dump(Interpreter& interpreter, const ActionArgs& args);

}  // namespace basic
