// Operand actions: the pushes of variables, strings, numbers and RAND, the
// NEG marker of a unary minus, and the sign rule that resolves it.
#pragma once

#include "lexer/token.h"
#include "parser/actions.h"

namespace basic {

class Interpreter;

void push_variable(Interpreter& interpreter, const ActionArgs& args);
void push_string(Interpreter& interpreter, const ActionArgs& args);
void push_number(Interpreter& interpreter, const ActionArgs& args);
void push_random(Interpreter& interpreter, const ActionArgs& args);

// Takes a NEG marker off the top of the value stack: -1 when there was one,
// +1 otherwise. Consumers call it right after popping an operand.
int take_sign(Interpreter& interpreter);
// NUMBER and VAR tokens are operands.
bool is_operand(const Token& token);
// The value an operand stands for; a VAR reads its variable now.
double operand_value(const Interpreter& interpreter, const Token& token);
// Error 35 for a variable without a value.
void report_unset_variable(Interpreter& interpreter, char letter);
// Index 0 to 25 of a variable letter, -1 for anything else.
int variable_index(char letter);

}  // namespace basic
