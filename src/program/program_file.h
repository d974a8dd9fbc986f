// Program files: the text SAVE writes (the program as LIST shows it) and the
// reading of such a text back into numbered lines. The files themselves are
// io/files.h's.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "program/program_store.h"

namespace basic {

// Writes one line as LIST shows it and SAVE writes it: "<number> <text>\n".
// Allocates nothing: a program can be listed when memory has run out.
void write_listing_line(std::ostream& out, LineNumber number, std::string_view text);
// Every stored line so, in line-number order: the text SAVE writes.
// Running out of memory throws, where a string stream would only stop
// writing.
std::string program_text(const ProgramStore& program);

// The file a SAVE or LOAD name stands for: a name whose last part has no
// extension gets ".bas" (a name that can only be a folder is left alone).
std::string program_file_name(std::string_view name);

// `text` without the blanks (and a stray carriage return) at either end, as
// a typed or read line is taken.
std::string_view trimmed(std::string_view text);

// What is wrong with a program text, if anything, and on which line (counted
// from 1).
enum class ProgramTextFault {
  kNone,
  kLineTooLong,           // more than the prompt's 1023 characters
  kNotText,               // a NUL byte
  kNoLineNumber,          // neither numbered nor one of the lines passed over
  kLineNumberZero,        // numbered 0
  kLineNumberTooLarge,    // numbered beyond 2^64 - 1
  kNoBlankAfterNumber,    // digits run into the text: "30PRINTLN", "2O PRINTLN"
};

struct ProgramText {
  ProgramTextFault fault = ProgramTextFault::kNone;
  std::uint64_t fault_line = 0;
  // The numbered lines, in the order of the file. A line number alone (an
  // empty text) deletes, as it would when typed.
  std::vector<ProgramLine> lines;
};

// Splits a program text into lines and keeps the numbered ones, split as
// the prompt splits a typed line, blanks before the number allowed. Lines
// end with a line feed; in a text in which every line feed follows a
// carriage return, with the two; in a text without any line feed, with a
// carriage return. A carriage return anywhere else belongs to its line, so
// that a program whose lines hold carriage returns comes back as it was
// saved (unless every line ends with one).
// Passed over: a UTF-8 byte-order mark at the start, a first line that
// begins with "#!", empty and blank lines, and two kinds of lines without a
// number: a comment (REM and whatever follows it) and RUN alone (in any
// case, with blanks around). Any other line refuses the whole text, as do a
// NUL byte and a line longer than the prompt's 1023 characters; the first
// such line is the fault.
ProgramText parse_program_text(std::string_view bytes);

}  // namespace basic
