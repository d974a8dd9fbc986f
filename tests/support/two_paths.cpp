#include "support/two_paths.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string_view>

#include "io/files.h"
#include "shell/shell.h"

// The digest is not the code under test: in the fuzz build it carries no
// coverage instrumentation, so that the fuzzer is not steered by it.
#if defined(__clang__)
#define BASIC_TEST_UNINSTRUMENTED __attribute__((no_sanitize("coverage")))
#else
#define BASIC_TEST_UNINSTRUMENTED
#endif

namespace basic_test {

namespace {

class DigestBuffer : public std::streambuf {
 public:
  DigestBuffer() { setp(block_.data(), block_.data() + block_.size()); }

  // The digest of everything written, once the writing is over.
  BASIC_TEST_UNINSTRUMENTED OutputDigest finish() {
    take_block();
    return std::move(digest_);
  }

 protected:
  BASIC_TEST_UNINSTRUMENTED int_type overflow(int_type c) override {
    take_block();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

 private:
  // The output is hashed in blocks of a fixed size, whatever the pieces it
  // was written in: only the last one is shorter.
  BASIC_TEST_UNINSTRUMENTED void take_block() {
    const std::string_view block(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    if (block.empty()) return;
    const std::size_t room = OutputDigest::kHeadLength - std::min(digest_.head.size(), OutputDigest::kHeadLength);
    digest_.head.append(block.substr(0, room));
    digest_.hash = (digest_.hash ^ std::hash<std::string_view>{}(block)) * 1099511628211ull;
    digest_.length += block.size();
    setp(block_.data(), block_.data() + block_.size());
  }

  std::array<char, 4096> block_{};
  OutputDigest digest_;
};

}  // namespace

void run_on_path(const std::string& input, basic::ExecutionPath path, std::ostream& out) {
  std::istringstream in(input);
  basic::ConsoleOptions options;
  options.turn_budget = 100;
  options.sleep_limit_ms = 0;
  basic::Interpreter interpreter(in, out, options);
  interpreter.path = path;
  interpreter.seed_random(1);
  // The lines that begin with a digit, which a program file may hold; the
  // typed lines that run them would refuse the file.
  std::string numbered_lines;
  for (std::size_t start = 0; start < input.size();) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    if (input[start] >= '0' && input[start] <= '9') numbered_lines.append(input, start, end + 1 - start);
    start = end + 1;
  }
  auto files = std::make_unique<basic::MemoryFiles>();
  files->fallback = &numbered_lines;
  interpreter.set_files(std::move(files));
  basic::Shell(interpreter).run_session();
}

std::string output_on_path(const std::string& input, basic::ExecutionPath path) {
  std::ostringstream out;
  run_on_path(input, path, out);
  return std::move(out).str();
}

OutputDigest digest_on_path(const std::string& input, basic::ExecutionPath path) {
  DigestBuffer buffer;
  std::ostream out(&buffer);
  run_on_path(input, path, out);
  return buffer.finish();
}

const char* path_name(basic::ExecutionPath path) {
  return path == basic::ExecutionPath::kPlain ? "plain" : "compiled";
}

}  // namespace basic_test
