// libFuzzer target: arbitrary bytes are typed at the prompt of a fresh
// interpreter, and serve as INPUT answers too. Runaway programs are
// legitimate input, so every typed line has a budget of turns (the same
// stop as Ctrl-C) and SLEEP is capped. The interpreter's files are kept in
// memory: a LOAD of a name nothing was saved under reads the lines of the
// input that begin with a digit as a program file.
//
// Each input runs twice, once with stored lines parsed every time they run
// and once with them compiled; both runs must print exactly the same. The
// input is also read as a program text on its own, whose lines must be what
// the reading promises. The seeds in corpus/ are replayed through both paths
// by the unit tests as well (unit/corpus_replay_test.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "program/program_file.h"
#include "runtime/interpreter.h"
#include "support/two_paths.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "program text: %s\n", what);
  std::abort();
}

// A text that is refused names a line of it and keeps no lines; a text that
// is taken gives lines numbered from 1, of at most 1023 characters, with no
// NUL, no line feed, no carriage return when carriage returns end its lines,
// and no blank right after the line number.
void check_program_text(const std::string& input) {
  const basic::ProgramText text = basic::parse_program_text(input);
  if (text.fault != basic::ProgramTextFault::kNone) {
    if (text.fault_line == 0) fail("a fault without a line");
    if (!text.lines.empty()) fail("lines kept from a refused text");
    return;
  }
  if (text.fault_line != 0) fail("a fault line without a fault");
  const bool by_carriage_return = input.find('\n') == std::string::npos;
  for (const basic::ProgramLine& line : text.lines) {
    if (line.number == 0) fail("a line numbered 0");
    if (line.text.size() > 1023) fail("a line longer than 1023 characters");
    if (line.text.find('\0') != std::string::npos) fail("a NUL byte in a line");
    if (line.text.find('\n') != std::string::npos) fail("a line feed in a line");
    if (by_carriage_return && line.text.find('\r') != std::string::npos) fail("a carriage return in a line");
    if (!line.text.empty() && (line.text[0] == ' ' || line.text[0] == '\t')) fail("a blank after the line number");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  check_program_text(input);
  const basic_test::OutputDigest plain = basic_test::digest_on_path(input, basic::ExecutionPath::kPlain);
  const basic_test::OutputDigest compiled = basic_test::digest_on_path(input, basic::ExecutionPath::kCompiled);
  if (!(plain == compiled)) {
    std::fprintf(stderr, "plain and compiled runs differ\n--- plain:\n%s\n--- compiled:\n%s\n", plain.head.c_str(),
                 compiled.head.c_str());
    std::abort();
  }
  return 0;
}
