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

TEST(Interrupt, StopsARunawayProgramAndKeepsProgramAndVariables) {
  InteractiveBasic basic;
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s));
  for (const char* line : {"PREC 0", "LANG PT", "10 LET A = 0", "20 INC A", "30 GOTO 20"}) type_line(basic, line);
  const std::size_t at_run = basic.output().size();
  basic.type("RUN\n");
  std::this_thread::sleep_for(200ms);
  basic.interrupt();
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s, at_run)) << basic.output();
  EXPECT_TRUE(basic.output().find("\n*** Interrompido na linha 20\n> ") != std::string::npos ||
              basic.output().find("\n*** Interrompido na linha 30\n> ") != std::string::npos)
      << basic.output();
  const std::size_t before = basic.output().size();
  type_line(basic, "LIST");
  EXPECT_EQ(basic.output().substr(before), "10 LET A = 0\n20 INC A\n30 GOTO 20\n> ");
  type_line(basic, "IF A > 1000 THEN PRINTLN 1");
  EXPECT_EQ(basic.output().substr(basic.output().size() - 4), "1\n> ");
  expect_clean_end(basic);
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
