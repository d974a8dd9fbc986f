// The sessions that the fuzz target and the corpus replay compare run with
// the settings they promise: a budget of turns, no waiting in SLEEP, a fixed
// random seed, and files in memory that fall back to the input. A setting
// lost here would leave runaway seeds hanging the replay, or make the two
// paths differ for reasons that have nothing to do with them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "support/two_paths.h"

namespace basic_test {
namespace {

constexpr basic::ExecutionPath kPaths[] = {basic::ExecutionPath::kPlain, basic::ExecutionPath::kCompiled};

// What PRINT shows for a number at the starting precision of 15.
std::string shown(double value) {
  char text[512];
  std::snprintf(text, sizeof text, "%.15f", value);
  return text;
}

TEST(TwoPaths, ARunawayProgramIsStoppedByTheTurnBudget) {
  // Each pass through the loop is one turn; the budget of 100 stops the
  // RUN after 100 passes or so, and the session goes on.
  const std::string input = "5 A = 0\n10 A = A + 1\n20 GOTO 10\nRUN\nPRINT A\n";
  for (const basic::ExecutionPath path : kPaths) {
    const std::string output = output_on_path(input, path);
    EXPECT_NE(output.find("*** Break in line "), std::string::npos) << path_name(path) << "\n" << output;
    bool stopped_near_a_hundred = false;
    for (int passes = 95; passes <= 105; ++passes) {
      stopped_near_a_hundred = stopped_near_a_hundred || output.find("> " + shown(passes)) != std::string::npos;
    }
    EXPECT_TRUE(stopped_near_a_hundred) << path_name(path) << "\n" << output;
  }
}

TEST(TwoPaths, SleepDoesNotWait) {
  const auto start = std::chrono::steady_clock::now();
  for (const basic::ExecutionPath path : kPaths) {
    const std::string output = output_on_path("SLEEP 60000\nPRINT 7\n", path);
    EXPECT_NE(output.find("> " + shown(7)), std::string::npos) << path_name(path) << "\n" << output;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(TwoPaths, RandomNumbersStartFromSeedOne) {
  // RAND is the low 15 bits of the next minstd_rand number over 32767.
  std::minstd_rand expected(1);
  const double first = static_cast<double>(expected() % 32768u) / 32767.0;
  const double second = static_cast<double>(expected() % 32768u) / 32767.0;
  for (const basic::ExecutionPath path : kPaths) {
    const std::string output = output_on_path("PRINT RAND\nPRINT RAND\n", path);
    EXPECT_NE(output.find("> " + shown(first) + "> " + shown(second)), std::string::npos)
        << path_name(path) << "\n" << output;
  }
}

TEST(TwoPaths, FilesStayInMemoryAndFallBackToTheInput) {
  for (const basic::ExecutionPath path : kPaths) {
    // SAVE writes into memory, not into the working directory: LOAD gets
    // the saved program back.
    const std::string saved =
        output_on_path("10 PRINT 41 + 1\nSAVE \"TWO-PATHS-SAVED\"\nCLEAR\nLOAD \"TWO-PATHS-SAVED\"\nRUN\n", path);
    EXPECT_NE(saved.find(shown(42)), std::string::npos) << path_name(path) << "\n" << saved;
    EXPECT_FALSE(std::filesystem::exists("TWO-PATHS-SAVED.bas")) << path_name(path);
    // A name nothing was saved under reads the input itself: its numbered
    // line is loaded and run before it is typed.
    const std::string fallback = output_on_path("LOAD \"NEVER-SAVED\"\nRUN\n10 PRINT 6 * 7\n", path);
    EXPECT_NE(fallback.find(shown(42)), std::string::npos) << path_name(path) << "\n" << fallback;
  }
}

TEST(TwoPaths, TheDigestKeepsTheLengthTheFirstBytesAndAHashOfAllOfIt) {
  // Some 10 KB of output, past the head and over several blocks of the hash.
  std::string input;
  for (int i = 0; i < 10; ++i) input += "PRINT \"" + std::string(1000, static_cast<char>('a' + i)) + "\"\n";
  for (const basic::ExecutionPath path : kPaths) {
    const std::string output = output_on_path(input, path);
    ASSERT_GT(output.size(), 2 * OutputDigest::kHeadLength) << path_name(path);
    const OutputDigest digest = digest_on_path(input, path);
    EXPECT_EQ(digest.length, output.size()) << path_name(path);
    EXPECT_EQ(digest.head, output.substr(0, OutputDigest::kHeadLength)) << path_name(path);
    EXPECT_TRUE(digest == digest_on_path(input, path)) << path_name(path);
  }
  // Outputs of the same length that differ in one byte, far past the head.
  std::string other = input;
  other[other.size() - 10] = 'z';
  const OutputDigest digest = digest_on_path(input, basic::ExecutionPath::kPlain);
  const OutputDigest changed = digest_on_path(other, basic::ExecutionPath::kPlain);
  EXPECT_EQ(digest.length, changed.length);
  EXPECT_EQ(digest.head, changed.head);
  EXPECT_FALSE(digest == changed);
  EXPECT_FALSE(digest_on_path("PRINT 1\n", basic::ExecutionPath::kPlain) ==
               digest_on_path("PRINT 2\n", basic::ExecutionPath::kPlain));
}

}  // namespace
// Each IF of a chain whose statements fail doubles the ways through a line:
// a line with more ways than are laid out runs from its text, as the plain
// path runs it, instead of being compiled for ever.
TEST(TwoPaths, ALineWithTooManyWaysThroughItsIfsRunsFromItsText) {
  std::string line = "10 ";
  for (int i = 0; i < 24; ++i) line += "IF A = 0 [\r";
  const std::string input = line + "\nA = 0\nRUN\nRUN\nRUN\nA = 1\nRUN\n";
  const std::string plain = output_on_path(input, basic::ExecutionPath::kPlain);
  EXPECT_NE(plain.find("ERRO"), std::string::npos) << plain;
  EXPECT_EQ(output_on_path(input, basic::ExecutionPath::kCompiled), plain);
}

}  // namespace basic_test
