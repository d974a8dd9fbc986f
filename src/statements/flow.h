// Flow control: IF, GOTO, GOSUB, RETURN, END and RUN. The rules of the
// jumps live here, for lines run on their own and for the run image alike;
// the RUN loop and where the run goes after a line are the engine's
// (engine/runner.cpp).
#pragma once

#include <cstddef>
#include <optional>

#include "runtime/interpreter.h"
#include "parser/actions.h"
#include "program/program_store.h"

namespace basic {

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

// GOSUB under RUN: pushes the caller and where it stands in the run image
// (if anywhere). False, after error 24, when the stack is full: the run ends.
[[nodiscard]] bool push_return(Interpreter& interpreter, LineNumber caller, GosubStack::ImagePlace place);
// RETURN: takes the last caller off the GOSUB stack; nothing, after error
// 45, when none is waiting.
[[nodiscard]] std::optional<GosubStack::Entry> pop_return(Interpreter& interpreter);
// Where RETURN resumes a call made from line `caller`: the line after it;
// end() when there is none, or when the caller is no longer stored.
ProgramStore::Cursor resume_after(ProgramStore& program, LineNumber caller);

}  // namespace basic
