// Program files: the text SAVE writes (the program as LIST shows it), the
// reading of such a text back into numbered lines, and the files themselves.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "program/program_store.h"

namespace basic {

// Writes every stored line as "<number> <text>\n", in line-number order.
void write_program(std::ostream& out, const ProgramStore& program);
// The same text, as a string. Running out of memory throws, where a string
// stream would only stop writing.
std::string program_text(const ProgramStore& program);

// The file a SAVE or LOAD name stands for: a name whose last part has no
// extension gets ".bas" (a name that can only be a folder is left alone).
std::string program_file_name(std::string_view name);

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

// Where program files are read and written. Each call answers 0 or the
// errno value of the failure.
class ProgramFiles {
 public:
  virtual ~ProgramFiles() = default;
  // Reads a whole file into `bytes`. Reading may stop early at a NUL byte,
  // since such a file is refused anyway.
  virtual int read(const std::string& path, std::string& bytes) = 0;
  // Replaces the file with `bytes` as a whole or not at all: a failure
  // leaves an existing file as it was.
  virtual int write(const std::string& path, std::string_view bytes) = 0;
};

// The files of the file system, relative to the working directory. A write
// goes to a new file in the same folder, flushed to the disk, given the old
// one's permissions (and owner and group, where it may), which is then
// renamed over the old one; through a symbolic link, to the file it names,
// made when missing. A file with several names (hard links) is rewritten in
// place instead, its old contents written back when that fails. A file the
// user may not write is left alone (EACCES).
class DiskFiles : public ProgramFiles {
 public:
  // A read from a pipe or a terminal can wait: it gives up with EINTR when
  // `interrupted` is raised.
  explicit DiskFiles(const std::atomic<bool>* interrupted = nullptr) : interrupted_(interrupted) {}
  int read(const std::string& path, std::string& bytes) override;
  int write(const std::string& path, std::string_view bytes) override;

 private:
  const std::atomic<bool>* interrupted_;
};

// Files kept in memory, for tests and the fuzzer. A name that is not there
// reads as `fallback` when one is set, otherwise as missing.
class MemoryFiles : public ProgramFiles {
 public:
  int read(const std::string& path, std::string& bytes) override;
  int write(const std::string& path, std::string_view bytes) override;

  std::map<std::string, std::string> files;
  const std::string* fallback = nullptr;
};

}  // namespace basic
