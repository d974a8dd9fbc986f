// libFuzzer target: arbitrary bytes are typed at the prompt of a fresh
// interpreter, and serve as INPUT answers too. Runaway programs are
// legitimate input, so every typed line has a statement budget (the same
// stop as Ctrl-C) and SLEEP is capped.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>

#include "shell/interpreter.h"

namespace {

// Discards what it is given; the fuzzer looks for faults, not output.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  NullBuffer sink;
  std::ostream out(&sink);
  basic::ConsoleOptions options;
  options.statement_budget = 500;
  options.sleep_limit_ms = 1;
  basic::Interpreter interpreter(in, out, options);
  interpreter.seed_random(1);
  interpreter.run_shell();
  return 0;
}
