// Flow control: IF, GOTO, GOSUB, RETURN, END, RUN and the loop that runs
// the stored program. The rules of the jumps and of where the run goes
// after a line live here, for lines run on their own and for the run image
// alike.
#pragma once

#include <cstddef>
#include <optional>

#include "exec/interpreter.h"
#include "parser/actions.h"
#include "program/program_store.h"

namespace basic {

void if_condition(Interpreter& interpreter, const ActionArgs& args);
void goto_line(Interpreter& interpreter, const ActionArgs& args);
void gosub_line(Interpreter& interpreter, const ActionArgs& args);
void return_from_gosub(Interpreter& interpreter, const ActionArgs& args);
void end_program(Interpreter& interpreter, const ActionArgs& args);
void run_program(Interpreter& interpreter, const ActionArgs& args);

// The RUN loop: executes stored lines from the cursor on until the cursor
// falls off the end of the program or the work must stop. Compiled lines run
// through the program's image; the others one by one, each followed by
// move_on_after_line.
void run_stored_lines(Interpreter& interpreter);

// What GOTO and GOSUB do once their target is looked up (end() when the
// line is not stored).
void goto_found_line(Interpreter& interpreter, ProgramStore::Cursor line);
void gosub_found_line(Interpreter& interpreter, ProgramStore::Cursor line);

// GOSUB under RUN: pushes the caller and where it stands in the run image
// (if anywhere). False, after error 24, when the stack is full: the run ends.
bool push_return(Interpreter& interpreter, LineNumber caller, GosubStack::ImagePlace place);
// RETURN: takes the last caller off the GOSUB stack; nothing, after error
// 45, when none is waiting.
std::optional<GosubStack::Entry> pop_return(Interpreter& interpreter);

// The line under the cursor, whose straight path in the image stopped at a
// place where values were left on the value stack: the rest of it runs as
// calls from its generic instruction `generic`, then the run moves on.
void run_rest_of_line(Interpreter& interpreter, std::size_t generic);

}  // namespace basic
