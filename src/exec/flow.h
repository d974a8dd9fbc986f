// Flow control: IF, GOTO, GOSUB, RETURN, END and the stored-program loop.
#pragma once

#include "parser/actions.h"
#include "program/program_store.h"

namespace basic {

class Interpreter;

void if_condition(Interpreter& interpreter, const ActionArgs& args);
void goto_line(Interpreter& interpreter, const ActionArgs& args);
void gosub_line(Interpreter& interpreter, const ActionArgs& args);
void return_from_gosub(Interpreter& interpreter, const ActionArgs& args);
void end_program(Interpreter& interpreter, const ActionArgs& args);
void run_program(Interpreter& interpreter, const ActionArgs& args);

// What GOTO and GOSUB do once their target is looked up (end() when the
// line is not stored).
void goto_found_line(Interpreter& interpreter, ProgramStore::Cursor line);
void gosub_found_line(Interpreter& interpreter, ProgramStore::Cursor line);

}  // namespace basic
