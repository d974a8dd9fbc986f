// libFuzzer target: arbitrary bytes are typed at the prompt of a fresh
// interpreter, and serve as INPUT answers too. Runaway programs are
// legitimate input, so every typed line has a statement budget (the same
// stop as Ctrl-C) and SLEEP is capped. The interpreter's files are kept in
// memory: a LOAD of a name nothing was saved under reads the input itself as
// a program file.
//
// Each input runs twice, once with stored lines parsed every time they run
// and once with them compiled; both runs must print exactly the same. The
// input is also read as a program text on its own, whose lines must be what
// the reading promises.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include "program/program_file.h"
#include "exec/interpreter.h"
#include "shell/shell.h"

namespace {

// Keeps the length and a hash of what it is given, and its first bytes for
// the report when two runs differ. Not the code under test, so it carries no
// coverage instrumentation.
#define BASIC_FUZZ_UNINSTRUMENTED __attribute__((no_sanitize("coverage")))

class DigestBuffer : public std::streambuf {
 public:
  std::uint64_t length = 0;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  std::string head;

 protected:
  BASIC_FUZZ_UNINSTRUMENTED int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char byte = traits_type::to_char_type(c);
      xsputn(&byte, 1);
    }
    return traits_type::not_eof(c);
  }
  BASIC_FUZZ_UNINSTRUMENTED std::streamsize xsputn(const char* data, std::streamsize count) override {
    for (std::streamsize i = 0; i < count; ++i) hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    if (head.size() < 4096) head.append(data, static_cast<std::size_t>(std::min<std::streamsize>(count, 4096)));
    length += static_cast<std::uint64_t>(count);
    return count;
  }
};

void run(const std::string& input, basic::ExecutionPath path, DigestBuffer& digest) {
  std::istringstream in(input);
  std::ostream out(&digest);
  basic::ConsoleOptions options;
  options.statement_budget = 100;
  options.sleep_limit_ms = 0;
  basic::Interpreter interpreter(in, out, options);
  interpreter.path = path;
  interpreter.seed_random(1);
  auto files = std::make_unique<basic::MemoryFiles>();
  files->fallback = &input;
  interpreter.set_files(std::move(files));
  basic::Shell(interpreter).run_session();
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "program text: %s\n", what);
  std::abort();
}

// A text that is refused names a line of it and keeps no lines; a text that
// is taken gives lines of at most 1023 characters, with no NUL, no line feed,
// no carriage return when carriage returns end its lines, and no blank right
// after the line number.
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
  DigestBuffer plain;
  DigestBuffer compiled;
  run(input, basic::ExecutionPath::kPlain, plain);
  run(input, basic::ExecutionPath::kCompiled, compiled);
  if (plain.length != compiled.length || plain.hash != compiled.hash) {
    std::fprintf(stderr, "plain and compiled runs differ\n--- plain:\n%s\n--- compiled:\n%s\n", plain.head.c_str(),
                 compiled.head.c_str());
    std::abort();
  }
  return 0;
}
