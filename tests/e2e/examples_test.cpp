// The programs in examples/ run through the real binary, fed exactly as
// `cat NAME.bas NAME.in | basic` would feed them: the program, its RUN line,
// then the answers its INPUT statements read. Each also runs as a script,
// `basic NAME.bas < NAME.in`.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_basic.h"

namespace {

const char* const kDeterministic[] = {"countdown", "fibonacci", "interest", "newton",
                                      "squares",   "temperature", "times", "trem"};
const char* const kRandom[] = {"guess", "pi"};

std::filesystem::path example_file(const std::string& name, const std::string& extension) {
  return std::filesystem::path(BASIC_EXAMPLES_DIR) / (name + extension);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The answers for the example's INPUT statements, if it has any.
std::string answers(const std::string& name) {
  return std::filesystem::exists(example_file(name, ".in")) ? read_file(example_file(name, ".in")) : std::string();
}

// Output of the example after the start-up header; fails when the run did not
// end cleanly.
std::string run_example(const std::string& name) {
  const std::string input = read_file(example_file(name, ".bas")) + answers(name);
  const basic_test::RunResult run = basic_test::run_basic(input);
  EXPECT_FALSE(run.timed_out);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 0);
  const std::string header = basic_test::startup_header();
  EXPECT_EQ(run.output.substr(0, header.size()), header);
  return run.output.substr(std::min(header.size(), run.output.size()));
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every typed line of the program file is met by a prompt; the program's own
// output starts after the prompt of its RUN line.
std::string after_program_prompts(const std::string& name, const std::string& output) {
  const std::size_t typed = split_lines(read_file(example_file(name, ".bas"))).size();
  std::string expected;
  for (std::size_t i = 0; i < typed; ++i) expected += "> ";
  EXPECT_EQ(output.substr(0, expected.size()), expected);
  return output.substr(std::min(expected.size(), output.size()));
}

class Example : public ::testing::TestWithParam<const char*> {};

TEST_P(Example, PrintsExactlyItsExpectedOutput) {
  const std::string name = GetParam();
  EXPECT_EQ(run_example(name), read_file(example_file(name, ".out")));
}

// As a script the example prints what it prints at the prompt, less the
// prompts: one for each line of the file before the program's output, and
// the last one, that met the end of the input.
TEST_P(Example, RunsAsAScriptWithTheSameOutputLessThePrompts) {
  const std::string name = GetParam();
  const std::string piped = read_file(example_file(name, ".out"));
  const std::size_t typed = split_lines(read_file(example_file(name, ".bas"))).size();
  std::string before;
  for (std::size_t i = 0; i < typed; ++i) before += "> ";
  ASSERT_EQ(piped.substr(0, before.size()), before);
  ASSERT_GE(piped.size(), before.size() + 2);
  ASSERT_EQ(piped.substr(piped.size() - 2), "> ");
  const std::string expected = piped.substr(before.size(), piped.size() - before.size() - 2);

  basic_test::RunOptions options;
  options.arguments = {example_file(name, ".bas").string()};
  const basic_test::RunResult run = basic_test::run_basic_with(answers(name), options);
  EXPECT_FALSE(run.timed_out);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(run.output, expected);
}

INSTANTIATE_TEST_SUITE_P(Deterministic, Example, ::testing::ValuesIn(kDeterministic),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(ExampleFolder, EveryProgramIsRunByATest) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(BASIC_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".bas") found.insert(entry.path().stem().string());
  }
  std::set<std::string> covered(std::begin(kDeterministic), std::end(kDeterministic));
  covered.insert(std::begin(kRandom), std::end(kRandom));
  EXPECT_EQ(found, covered);
}

// guess.in answers every number from 1 to 100 once, in the order a binary
// search visits them level by level, so whatever number was drawn the game is
// won, and the hints before that can be checked against it.
TEST(RandomExample, GuessingGameHintsLeadToTheDrawnNumber) {
  std::vector<int> answers;
  for (const std::string& line : split_lines(read_file(example_file("guess", ".in")))) {
    answers.push_back(std::stoi(line));
  }
  ASSERT_EQ(answers.size(), 100u);

  const std::string output = after_program_prompts("guess", run_example("guess"));
  const std::string intro = "I am thinking of a whole number from 1 to 100.\n";
  ASSERT_EQ(output.substr(0, intro.size()), intro);
  const std::vector<std::string> lines = split_lines(output.substr(intro.size()));

  const std::regex hint(R"(Your guess\? (\d+) is too (low|high)\.)");
  const std::regex win(R"(Your guess\? (\d+) is right! You found it in (\d+) guesses\.)");
  std::vector<std::pair<int, std::string>> hints;
  std::smatch match;
  std::size_t i = 0;
  for (; i < lines.size() && std::regex_match(lines[i], match, hint); ++i) {
    hints.emplace_back(std::stoi(match[1]), match[2]);
  }
  ASSERT_EQ(i + 2, lines.size()) << "expected the winning line and the last prompts after the hints:\n" << output;
  ASSERT_TRUE(std::regex_match(lines[i], match, win)) << lines[i];
  const int secret = std::stoi(match[1]);
  const std::size_t tries = std::stoul(match[2]);
  ASSERT_EQ(tries, hints.size() + 1);
  ASSERT_LE(tries, answers.size());
  EXPECT_EQ(secret, answers[tries - 1]);
  for (std::size_t k = 0; k < hints.size(); ++k) {
    EXPECT_EQ(hints[k].first, answers[k]);
    EXPECT_EQ(hints[k].second, hints[k].first < secret ? "low" : "high") << "guess " << hints[k].first;
  }
  // The answers left over reach the prompt as line numbers without text
  // (deleting lines of the finished program), then the input ends.
  std::string prompts;
  for (std::size_t k = tries; k <= answers.size(); ++k) prompts += "> ";
  EXPECT_EQ(lines[i + 1], prompts);
}

TEST(RandomExample, PiEstimateGrowsCloseToPi) {
  const std::string output = after_program_prompts("pi", run_example("pi"));
  const std::vector<std::string> lines = split_lines(output);
  ASSERT_EQ(lines.size(), 12u) << output;
  EXPECT_EQ(lines[0], "Points   Inside   Estimate of pi");

  const std::regex row(R"( *(\d+) +(\d+) +(\d\.\d{4}))");
  int inside_before = 0;
  std::string estimate;
  for (int r = 1; r <= 8; ++r) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[r], match, row)) << lines[r];
    ASSERT_EQ(lines[r].size(), 32u) << "columns out of line: " << lines[r];
    const int points = std::stoi(match[1]);
    const int inside = std::stoi(match[2]);
    EXPECT_EQ(points, 500 * r);
    EXPECT_GE(inside, inside_before);
    EXPECT_LE(inside - inside_before, 500);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.4f", 4.0 * inside / points);
    EXPECT_EQ(match[3], expected);
    inside_before = inside;
    estimate = match[3];
  }
  EXPECT_EQ(lines[9], "");

  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[10], match, std::regex(R"(Pi is about (\d\.\d{4}), off by (\d\.\d{4})\.)")))
      << lines[10];
  EXPECT_EQ(match[1], estimate);
  const double pi_estimate = std::stod(match[1]);
  EXPECT_GT(pi_estimate, 2.9);
  EXPECT_LT(pi_estimate, 3.4);
  EXPECT_NEAR(std::stod(match[2]), std::fabs(pi_estimate - 3.14159265), 0.00011);
  EXPECT_EQ(lines[11], "> ");
}

}  // namespace
