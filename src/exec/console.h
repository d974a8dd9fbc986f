// Assignment and the console statements.
#pragma once

#include "parser/actions.h"

namespace basic {

// Gives the assignment and console statements one common signature: the interpreter to act on, by
// reference, and the arguments of the action. References need no complete type, so a forward
// declaration of the interpreter is enough here.
class Interpreter;

void let_assign(Interpreter& interpreter, const ActionArgs& args);
void print_item(Interpreter& interpreter, const ActionArgs& args);
void input_value(Interpreter& interpreter, const ActionArgs& args);
void increment_variable(Interpreter& interpreter, const ActionArgs& args);
void decrement_variable(Interpreter& interpreter, const ActionArgs& args);
void sleep_ms(Interpreter& interpreter, const ActionArgs& args);
void clear_screen(Interpreter& interpreter, const ActionArgs& args);
void set_precision(Interpreter& interpreter, const ActionArgs& args);

}  // namespace basic
