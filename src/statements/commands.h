// The statements that show information about the interpreter, switch its
// language or end it.
#pragma once

#include <cstddef>
#include <string>

#include "parser/actions.h"

namespace basic {

class Interpreter;

void show_about(Interpreter& interpreter, const ActionArgs& args);
void set_language(Interpreter& interpreter, const ActionArgs& args);
void show_help(Interpreter& interpreter, const ActionArgs& args);
void exit_interpreter(Interpreter& interpreter, const ActionArgs& args);
void show_variables(Interpreter& interpreter, const ActionArgs& args);
// The value of variable `index` (0 for A) as VARS shows it, in the
// precision set by PREC.
std::string variable_value_text(const Interpreter& interpreter, std::size_t index);

}  // namespace basic
