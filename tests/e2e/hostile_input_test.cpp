// Input no user should send, sent anyway: through the real binary, nothing
// may crash, hang or lose its way. Each case checks the exact outcome.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/interpreter.h"
#include "support/run_basic.h"

namespace {

using basic_test::run_basic;

// Output after the start-up header; fails when the run did not end cleanly.
std::string session(const std::string& input) {
  const basic_test::RunResult run = run_basic(input);
  EXPECT_FALSE(run.timed_out);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 0);
  const std::string header = basic_test::startup_header();
  EXPECT_EQ(run.output.substr(0, header.size()), header);
  return run.output.substr(std::min(header.size(), run.output.size()));
}

TEST(HostileInput, NulByteEndsTheLineItSitsIn) {
  const std::string input("PRINT 1\0PRINT 2\nPRINTLN 3\n", 26);
  EXPECT_EQ(session(input), "> 1.000000000000000> 3.000000000000000\n> ");
}

TEST(HostileInput, EveryByteAloneAndInsideAWordIsHandled) {
  std::string input;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == '\n') continue;
    input += static_cast<char>(byte);
    input += "\nPRINT X";
    input += static_cast<char>(byte);
    input += "Y\n";
  }
  input += "PRINTLN 42\n";
  const std::string output = session(input);
  EXPECT_NE(output.find("*** ERROR (code 11): Invalid token '\x01'."), std::string::npos);
  EXPECT_NE(output.find("*** ERROR (code 11): Invalid token '\xff'."), std::string::npos);
  const std::string tail = "> 42.000000000000000\n> ";
  ASSERT_GE(output.size(), tail.size());
  EXPECT_EQ(output.substr(output.size() - tail.size()), tail);
}

TEST(HostileInput, CarriageReturnsEndStatementsLikeLineFeeds) {
  EXPECT_EQ(session("PRINTLN \"A\"\r\nPRINTLN \"B\"\rPRINTLN \"C\"\n10 PRINT 1\r\nLIST\n"),
            "> A\n> B\nC\n> > 10 PRINT 1\r\n> ");
}

TEST(HostileInput, AVeryLongLineIsRefusedWholeAndTheNextLineRuns) {
  const std::string refused =
      "> *** ERROR (code 79): The line is longer than 1023 characters: nothing of it was stored or run.\n";
  // 5000 blanks then PRINTLN 9: cut in pieces, the last would print.
  EXPECT_EQ(session(std::string(5000, ' ') + "PRINTLN 9\nPRINTLN 1\n"), refused + "> 1.000000000000000\n> ");
  // Ten megabytes in one line, then one without a line feed at the end.
  EXPECT_EQ(session("10 REM " + std::string(10'000'000, 'x') + "\nLIST\n" + std::string(2000, '9')),
            refused + "> " + refused + "> ");
}

TEST(HostileInput, DeepestParenthesesThatFitInALine) {
  const int depth = (1022 - 9) / 2;  // "PRINTLN " and the digit 1, below 1023
  const std::string line = "PRINTLN " + std::string(depth, '(') + "1" + std::string(depth, ')');
  ASSERT_LE(line.size(), 1023u);
  EXPECT_EQ(session(line + "\n"), "> 1.000000000000000\n> ");
}

TEST(HostileInput, LongIfThenIfChainInOneLine) {
  std::string line;
  while (line.size() + 7 + 10 <= 1023) line += "IF 1=1 ";
  line += "PRINTLN 7";
  EXPECT_EQ(session(line + "\n"), "> 7.000000000000000\n> ");
}

TEST(HostileInput, TwoHundredLevelIfChainHandedToTheDispatcher) {
  // Too long for one typed line (1023 characters), so given to the line
  // dispatcher directly, as a stored line of any length would be.
  std::string line;
  for (int level = 0; level < 200; ++level) line += "IF 1=1 THEN ";
  line += "PRINTLN 7 ELSE PRINTLN 8";
  std::istringstream in;
  std::ostringstream out;
  basic::Interpreter interpreter(in, out);
  interpreter.dispatch_line(line);
  EXPECT_EQ(out.str(), "7.000000000000000\n");
  out.str("");
  // A false condition at the top walks to the first ELSE on the line.
  interpreter.dispatch_line("IF 1=2 THEN " + line);
  EXPECT_EQ(out.str(), "8.000000000000000\n");
}

TEST(HostileInput, InputAtEndOfInputDoesNotWait) {
  EXPECT_EQ(session("INPUT A"), "> A: *** ERROR (code 41): A variable only accepts a numeric value.\n> ");
}

TEST(HostileInput, HundredThousandLinesInOrderAreStoredAndListed) {
  std::string input;
  std::string listing;
  for (int number = 1; number <= 100000; ++number) {
    input += std::to_string(number) + " PRINT " + std::to_string(number) + "\n";
    listing += std::to_string(number) + " PRINT " + std::to_string(number) + "\n";
  }
  input += "LIST\n";
  const std::string output = session(input);
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += "> ";
  expected += "> " + listing + "> ";
  EXPECT_EQ(output.size(), expected.size());
  EXPECT_TRUE(output == expected);
}

TEST(HostileInput, ClosedOutputPipeEndsARunawayProgram) {
  const basic_test::RunResult run =
      basic_test::run_basic_into_closed_pipe("10 PRINTLN 1\n20 GOTO 10\nRUN\n", 64 * 1024);
  EXPECT_FALSE(run.timed_out);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 0);
  // A reader that stopped reading is no failure worth a word.
  EXPECT_EQ(run.error_output, "");
}

}  // namespace
