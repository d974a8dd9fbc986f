// Operand actions: the pushes of variables, strings, numbers and RAND, the
// sign marker of a unary minus, and the sign rule that resolves it.
#pragma once

#include "runtime/value.h"
#include "parser/actions.h"

namespace basic {

class Interpreter;

void push_variable(Interpreter& interpreter, const ActionArgs& args);
void push_string(Interpreter& interpreter, const ActionArgs& args);
void push_number(Interpreter& interpreter, const ActionArgs& args);
void push_random(Interpreter& interpreter, const ActionArgs& args);

// Takes a sign marker off the top of the value stack: -1 when there was one,
// +1 otherwise. Consumers call it right after popping an operand.
int take_sign(Interpreter& interpreter);
// The number an operand stands for; a variable is read now. 0 for a value
// that is no operand.
double operand_value(const Interpreter& interpreter, const Value& value);
// Error 35 for a variable without a value.
void report_unset_variable(Interpreter& interpreter, char letter);
// Index 0 to 25 of a variable letter, -1 for anything else.
int variable_index(char letter);
// The letter of variable `index` (0 for A).
inline char variable_letter(std::size_t index) { return static_cast<char>('A' + index); }

}  // namespace basic
