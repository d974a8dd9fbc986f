// SAVE and LOAD: the stored program to and from a file.
#pragma once

#include <cstdint>
#include <string>

#include "parser/actions.h"

namespace basic {

class Interpreter;

void save_program(Interpreter& interpreter, const ActionArgs& args);
void load_program(Interpreter& interpreter, const ActionArgs& args);

// An error that a file operation met, not yet reported: its code and its
// message, filled in with the file's name and the reason.
struct FileError {
  std::uint32_t code = 0;
  std::string message;
  // The line of the file at fault, counted from 1; 0 when the file could
  // not be read at all.
  std::uint64_t line = 0;
};

// Reads the program file at `path` (taken as it is) and, when every line of
// it can be stored, makes it the stored program and clears the variables, as
// LOAD does; otherwise nothing changes. Answers the error, which the caller
// reports (code 0 when there is none).
FileError load_program_file(Interpreter& interpreter, const std::string& path);

// Whether a command that would drop the stored program (EXIT, the end of the
// input, LOAD) must stop for the work not saved in it: when the session
// guards unsaved work and the program changed since it was last saved or
// loaded, the first such command writes a warning and answers true; doing
// the same again before the program changes goes ahead.
bool stops_for_unsaved_work(Interpreter& interpreter);

}  // namespace basic
