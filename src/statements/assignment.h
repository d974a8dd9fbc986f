// Assignment: LET, INC and DEC.
#pragma once

#include "parser/actions.h"

namespace basic {

class Interpreter;

void let_assign(Interpreter& interpreter, const ActionArgs& args);
void increment_variable(Interpreter& interpreter, const ActionArgs& args);
void decrement_variable(Interpreter& interpreter, const ActionArgs& args);

}  // namespace basic
