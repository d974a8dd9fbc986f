// Runs every case of the transcript files (see transcripts/README.md) twice:
// through the real binary with its standard input and output on files, and
// in-process on an Interpreter given string streams that tokenizes and parses
// every stored line each time it runs (the binary runs them compiled). Both
// must print exactly the expected output after the start-up header. Each run
// works in a new empty folder of its own, removed afterwards, so that the
// files a case saves meet no others.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lexer/token.h"
#include "runtime/interpreter.h"
#include "shell/shell.h"
#include "support/run_basic.h"

namespace fs = std::filesystem;

namespace {

struct TranscriptCase {
  std::string name;      // test name: file path and title, sanitized
  std::string location;  // file:line of the case, for failure messages
  std::string input;
  std::string expected;
};

// Names a case by where it is written, in test listings and failures.
void PrintTo(const TranscriptCase& c, std::ostream* os) { *os << c.location; }

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string sanitize(const std::string& text) {
  std::string name;
  for (char c : text) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name;
}

// Splits a file into its cases. Lines keep their line feeds.
std::vector<TranscriptCase> parse_file(const fs::path& path, const fs::path& root) {
  std::vector<TranscriptCase> cases;
  std::istringstream text(read_file(path));
  std::string line;
  enum class Section { kPreamble, kInput, kOutput } section = Section::kPreamble;
  int line_number = 0;
  const std::string relative = fs::relative(path, root).string();
  while (std::getline(text, line)) {
    ++line_number;
    const bool had_line_feed = !text.eof();
    if (line.rfind("=== ", 0) == 0) {
      TranscriptCase next;
      next.name = sanitize(relative.substr(0, relative.size() - 4)) + "__" + std::to_string(cases.size() + 1);
      next.location = relative + ":" + std::to_string(line_number) + " (" + line.substr(4) + ")";
      cases.push_back(std::move(next));
      section = Section::kInput;
      continue;
    }
    if (section == Section::kInput && line == "--- output") {
      section = Section::kOutput;
      continue;
    }
    if (section == Section::kPreamble) continue;
    std::string& target = section == Section::kInput ? cases.back().input : cases.back().expected;
    target += line;
    if (had_line_feed) target += '\n';
  }
  // The line feed ending each output section is not part of it.
  for (TranscriptCase& c : cases) {
    if (!c.expected.empty() && c.expected.back() == '\n') c.expected.pop_back();
  }
  return cases;
}

std::vector<TranscriptCase> load_cases() {
  std::vector<TranscriptCase> cases;
  const fs::path root(BASIC_TRANSCRIPT_DIR);
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    for (TranscriptCase& c : parse_file(file, root)) cases.push_back(std::move(c));
  }
  return cases;
}

class Transcript : public testing::TestWithParam<TranscriptCase> {};

void expect_output(const TranscriptCase& c, const std::string& output) {
  const std::string start = basic_test::startup_header();
  ASSERT_EQ(output.substr(0, start.size()), start) << c.location << ": the start-up header is missing";
  EXPECT_EQ(output.substr(start.size()), c.expected) << c.location;
}

TEST_P(Transcript, Binary) {
  const TranscriptCase& c = GetParam();
  const basic_test::ScratchDirectory folder;
  basic_test::RunOptions options;
  options.working_directory = folder.path();
  const basic_test::RunResult run = basic_test::run_basic_with(c.input, options);
  ASSERT_FALSE(run.timed_out) << c.location << ": the interpreter did not end";
  ASSERT_TRUE(run.exited) << c.location << ": the interpreter did not exit normally";
  EXPECT_EQ(run.exit_status, 0) << c.location;
  EXPECT_EQ(run.error_output, "") << c.location;
  expect_output(c, run.output);
}

TEST_P(Transcript, InProcess) {
  const TranscriptCase& c = GetParam();
  std::istringstream in(c.input);
  std::ostringstream out;
  {
    const basic_test::ScratchDirectory folder;
    const basic_test::WorkingDirectoryGuard in_folder(folder.path());
    basic::Interpreter interpreter(in, out);
    // The binary runs stored lines compiled; here they are parsed each time.
    interpreter.path = basic::ExecutionPath::kPlain;
    basic::Shell(interpreter).run_session();
  }
  expect_output(c, out.str());
}

// A statement added to the language comes with its cases: every keyword that
// begins a statement is typed, as a word of its own, in some case.
TEST(TranscriptCoverage, EveryStatementIsTypedInSomeCase) {
  const std::vector<TranscriptCase> cases = load_cases();
  const auto typed = [&](const std::string& keyword) {
    for (const TranscriptCase& c : cases) {
      std::istringstream words(c.input);
      std::string word;
      while (words >> word) {
        if (word == keyword) return true;
      }
    }
    return false;
  };
  for (int type = 0; type < basic::kTokenTypeCount; ++type) {
    const char* keyword = basic::token_keyword(type);
    if (keyword == nullptr || !basic::token_begins_statement(type)) continue;
    EXPECT_TRUE(typed(keyword)) << "no transcript case types " << keyword;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Transcript, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<TranscriptCase>& info) { return info.param.name; });

}  // namespace
