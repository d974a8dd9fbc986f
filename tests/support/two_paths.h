// Runs an input through a fresh interpreter on one execution path, as the
// fuzz target does: the bytes are typed at the prompt and serve as INPUT
// answers too, every typed line has a budget of 100 turns, SLEEP does
// not wait, the random numbers start from seed 1, and files are kept in
// memory, a LOAD of a name nothing was saved under reading the lines of the
// input that begin with a digit.
// Runs of the same input on the two paths must print exactly the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "runtime/interpreter.h"

namespace basic_test {

// Writes what the session prints to `out`.
void run_on_path(const std::string& input, basic::ExecutionPath path, std::ostream& out);

// Everything the session prints.
std::string output_on_path(const std::string& input, basic::ExecutionPath path);

// What a session printed, kept small: its length, a hash of all of it, and
// its first bytes for a report.
struct OutputDigest {
  static constexpr std::size_t kHeadLength = 4096;
  std::uint64_t length = 0;
  std::uint64_t hash = 14695981039346656037ull;
  std::string head;
  bool operator==(const OutputDigest& other) const { return length == other.length && hash == other.hash; }
};

OutputDigest digest_on_path(const std::string& input, basic::ExecutionPath path);

// A name for a path in reports: "plain" or "compiled".
const char* path_name(basic::ExecutionPath path);

}  // namespace basic_test
