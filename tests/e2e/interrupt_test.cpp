// Ctrl-C stops what runs and comes back to the prompt with everything kept.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/run_basic.h"

namespace {

using namespace std::chrono_literals;
using basic_test::InteractiveBasic;

// Types `line` and waits for the prompt that follows it.
void type_line(InteractiveBasic& basic, const std::string& line) {
  const std::size_t before = basic.output().size();
  basic.type(line + "\n");
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s, before)) << "no prompt after " << line << ", output: " << basic.output();
}

void expect_clean_end(InteractiveBasic& basic) {
  const basic_test::RunResult run = basic.finish();
  EXPECT_FALSE(run.timed_out);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 0);
}

// Runaway loops of the shapes the run image runs differently: a GOTO loop,
// a count loop and a loop of steps, whose passes run without a dispatch.
struct Runaway {
  const char* lines[3];
  const char* breaks[3];  // the lines a break may name
};

TEST(Interrupt, StopsARunawayProgramAndKeepsProgramAndVariables) {
  const Runaway cases[] = {
      {{"20 INC A", "30 GOTO 20", nullptr}, {"20", "30", nullptr}},
      {{"20 INC A", "30 IF A > 0 THEN GOTO 20", nullptr}, {"20", "30", nullptr}},
      {{"20 INC A", "30 B = B + A", "40 IF A > 0 THEN GOTO 20"}, {"20", "30", "40"}},
  };
  for (const Runaway& c : cases) {
    InteractiveBasic basic;
    ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s));
    std::string listing = "10 LET A = 0\n";
    for (const char* line : {"PREC 0", "LANG PT", "B = 0", "10 LET A = 0"}) type_line(basic, line);
    for (const char* line : c.lines) {
      if (line == nullptr) continue;
      type_line(basic, line);
      listing += std::string(line) + "\n";
    }
    const std::size_t at_run = basic.output().size();
    basic.type("RUN\n");
    std::this_thread::sleep_for(200ms);
    basic.interrupt();
    ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s, at_run)) << basic.output();
    bool named = false;
    for (const char* line : c.breaks) {
      named = named || (line != nullptr &&
                        basic.output().find(std::string("\n*** Interrompido na linha ") + line + "\n> ") != std::string::npos);
    }
    EXPECT_TRUE(named) << basic.output();
    const std::size_t before = basic.output().size();
    type_line(basic, "LIST");
    EXPECT_EQ(basic.output().substr(before), listing + "> ");
    type_line(basic, "IF A > 1000 THEN PRINTLN 1");
    EXPECT_EQ(basic.output().substr(basic.output().size() - 4), "1\n> ");
    expect_clean_end(basic);
  }
}

TEST(Interrupt, EndsSleepAtOnceAndNamesNoLineForATypedStatement) {
  InteractiveBasic basic;
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s));
  const auto start = std::chrono::steady_clock::now();
  basic.type("SLEEP 60000\n");
  std::this_thread::sleep_for(200ms);
  basic.interrupt();
  ASSERT_TRUE(basic.wait_for_output_ending("\n*** Break\n> ", 5s)) << basic.output();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  expect_clean_end(basic);
}

TEST(Interrupt, EndsAWaitInInputWithoutAnError) {
  InteractiveBasic basic;
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s));
  basic.type("10 INPUT \"N? \", N\nRUN\n");
  ASSERT_TRUE(basic.wait_for_output_ending("N? ", 5s)) << basic.output();
  std::this_thread::sleep_for(100ms);
  basic.interrupt();
  ASSERT_TRUE(basic.wait_for_output_ending("N? \n*** Break in line 10\n> ", 5s)) << basic.output();
  type_line(basic, "VARS");
  EXPECT_NE(basic.output().find("*** None of the variables"), std::string::npos);
  expect_clean_end(basic);
}

// Ctrl-C during a SLEEP in a loop that runs compiled: the break names the
// SLEEP's line and no further pass of the loop runs (T stays as printed).
TEST(Interrupt, EndsASleepInACompiledLoopAtTheSleep) {
  InteractiveBasic basic;
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s));
  for (const char* line : {"PREC 0", "T = 0", "10 INC T", "20 PRINTLN T", "30 IF T > 3 THEN SLEEP 60000",
                           "40 IF T < 1000 THEN GOTO 10"}) {
    type_line(basic, line);
  }
  const std::size_t at_run = basic.output().size();
  basic.type("RUN\n");
  ASSERT_TRUE(basic.wait_for_output_ending("4\n", 5s, at_run)) << basic.output();
  std::this_thread::sleep_for(300ms);
  basic.interrupt();
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s, at_run)) << basic.output();
  EXPECT_EQ(basic.output().substr(at_run), "1\n2\n3\n4\n\n*** Break in line 30\n> ");
  const std::size_t before = basic.output().size();
  type_line(basic, "PRINTLN T");
  EXPECT_EQ(basic.output().substr(before), "4\n> ");
  expect_clean_end(basic);
}

// Ctrl-C at an INPUT that a loop has asked several times (so that its lines
// run compiled): a break at the INPUT, and the session goes on with the
// program and the variables kept.
TEST(Interrupt, EndsAnInputInALoopAndTheSessionGoesOn) {
  InteractiveBasic basic;
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s));
  for (const char* line : {"PREC 0", "10 INPUT \"N? \", N", "20 PRINTLN N", "30 GOTO 10"}) type_line(basic, line);
  basic.type("RUN\n");
  for (const char* answer : {"1", "2", "3", "4"}) {
    ASSERT_TRUE(basic.wait_for_output_ending("N? ", 5s, basic.output().size())) << basic.output();
    basic.type(std::string(answer) + "\n");
  }
  ASSERT_TRUE(basic.wait_for_output_ending("4\nN? ", 5s)) << basic.output();
  std::this_thread::sleep_for(100ms);
  basic.interrupt();
  ASSERT_TRUE(basic.wait_for_output_ending("4\nN? \n*** Break in line 10\n> ", 5s)) << basic.output();
  std::size_t before = basic.output().size();
  type_line(basic, "LIST");
  EXPECT_EQ(basic.output().substr(before), "10 INPUT \"N? \", N\n20 PRINTLN N\n30 GOTO 10\n> ");
  before = basic.output().size();
  type_line(basic, "PRINTLN N");
  EXPECT_EQ(basic.output().substr(before), "4\n> ");
  expect_clean_end(basic);
}

// Ctrl-C during the LIST of a long program ends the listing at once: what
// was listed is a beginning of the program, far from all of it.
TEST(Interrupt, EndsALongListing) {
  basic_test::ScratchDirectory folder;
  std::string program;
  constexpr int kLines = 200000;
  for (int number = 1; number <= kLines; ++number) program += std::to_string(number) + " PRINTLN " + std::to_string(number) + "\n";
  basic_test::write_file(folder.path() / "long.bas", program);
  basic_test::RunOptions options;
  options.arguments = {"-i", "long.bas"};
  options.working_directory = folder.path();
  InteractiveBasic basic(options);
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 10s));
  const std::size_t at_list = basic.output().size();
  // Nothing is read while it lists, so the listing soon waits on a full pipe.
  basic.type("LIST\n");
  std::this_thread::sleep_for(300ms);
  basic.interrupt();
  ASSERT_TRUE(basic.wait_for_output_ending("\n*** Break\n> ", 10s, at_list)) << basic.output().size();
  const std::string listed = basic.output().substr(at_list);
  EXPECT_LT(listed.size(), program.size() / 4);
  const std::size_t last_line = listed.rfind('\n', listed.size() - std::string("\n*** Break\n> ").size() - 1);
  EXPECT_EQ(program.compare(0, last_line + 1, listed, 0, last_line + 1), 0) << "not a beginning of the listing";
  type_line(basic, "PRINTLN 7");
  EXPECT_TRUE(basic.output().ends_with("\n*** Break\n> 7.000000000000000\n> ")) << basic.output().substr(basic.output().size() - 40);
  expect_clean_end(basic);
}

TEST(Interrupt, AtThePromptDropsTheTypedLine) {
  InteractiveBasic basic;
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s));
  basic.type("PRINTLN 1");  // no line feed yet: still being typed
  std::this_thread::sleep_for(100ms);
  basic.interrupt();
  ASSERT_TRUE(basic.wait_for_output_ending("> \n> ", 5s)) << basic.output();
  type_line(basic, "PRINTLN 2");
  // The dropped "PRINTLN 1" printed nothing: the prompt after Ctrl-C takes "PRINTLN 2".
  EXPECT_EQ(basic.output(), basic_test::startup_header() + "> \n> 2.000000000000000\n> ");
  expect_clean_end(basic);
}

}  // namespace
