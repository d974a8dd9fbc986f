// Flow control: IF, GOTO, GOSUB, RETURN, END, RUN and the loop that runs
// the stored program.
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

// The RUN loop: executes stored lines from the cursor on until the cursor
// falls off the end of the program or the work must stop. After each line
// the cursor moves to the next line, unless the line moved it or changed
// the GOSUB stack; a line that begins with GOTO and jumped or changed the
// program stays where it is (10 GOTO 10 loops). A GOTO line that neither
// jumped nor changed anything would only repeat its error for ever, so it
// moves on. Compiled lines run through the program's image.
void run_stored_lines(Interpreter& interpreter);

// What GOTO and GOSUB do once their target is looked up (end() when the
// line is not stored).
void goto_found_line(Interpreter& interpreter, ProgramStore::Cursor line);
void gosub_found_line(Interpreter& interpreter, ProgramStore::Cursor line);

}  // namespace basic
