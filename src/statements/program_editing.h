// The statements that change or show the stored program.
#pragma once

#include "parser/actions.h"
#include "program/program_store.h"

namespace basic {

class Interpreter;

void store_line(Interpreter& interpreter, const ActionArgs& args);
void clear_memory(Interpreter& interpreter, const ActionArgs& args);
void list_program(Interpreter& interpreter, const ActionArgs& args);
void remark(Interpreter& interpreter, const ActionArgs& args);
void toggle_remark(Interpreter& interpreter, const ActionArgs& args);

// Clears the memory as CLEAR does: the variables, the value stack and the
// GOSUB stack are reset and `program` takes the stored program's place (the
// old program goes to it). Allocates nothing, so it cannot fail halfway.
void reset_memory(Interpreter& interpreter, ProgramStore& program);

}  // namespace basic
