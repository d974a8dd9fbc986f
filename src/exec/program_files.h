// SAVE and LOAD: the stored program to and from a file.
#pragma once

#include <cstddef>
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
};

// What reading a program file came to: an error, and then nothing has
// changed; or the program taken in, but for its lines numbered 0, which are
// refused as typed ones would be.
struct LoadOutcome {
  FileError error;
  std::size_t zero_lines = 0;
};

// Reads the program file at `path` (taken as it is) and, when it is a
// program text, makes it the stored program and clears the variables, as
// LOAD does. Reports nothing: the caller reports the error, or the lines
// numbered 0 with `report_zero_lines` (LOAD at once; a session begun with a
// file after its banner).
LoadOutcome load_program_file(Interpreter& interpreter, const std::string& path);
void report_zero_lines(Interpreter& interpreter, const LoadOutcome& outcome);

}  // namespace basic
