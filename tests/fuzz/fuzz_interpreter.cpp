// libFuzzer target: arbitrary bytes are typed at the prompt of a fresh
// interpreter, and serve as INPUT answers too. Runaway programs are
// legitimate input, so every typed line has a statement budget (the same
// stop as Ctrl-C) and SLEEP is capped.
//
// Each input runs twice, once with stored lines parsed every time they run
// and once with them compiled; both runs must print exactly the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>

#include "shell/interpreter.h"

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
  interpreter.run_shell();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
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
