// An output that cannot be written is named on the standard error; SIGTERM
// and SIGHUP wind the work up with the output kept; Ctrl-C never ends a
// session; a script names the line of each error.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/run_basic.h"

namespace {

using namespace std::chrono_literals;
using basic_test::InteractiveBasic;
using basic_test::RunOptions;
using basic_test::RunResult;
using basic_test::ScratchDirectory;

TEST(Output, AFullDeviceIsNamedOnStandardErrorInEveryModeAndForEveryOption) {
  const ScratchDirectory folder;
  basic_test::write_file(folder.path() / "ok.bas", "10 PRINTLN \"fine\"\n");
  const std::string english = "basic: cannot write output: No space left on device\n";
  const struct {
    std::vector<std::string> arguments;
    std::string input;
    std::string error;
  } cases[] = {
      {{"ok.bas"}, "", english},
      {{"--help"}, "", english},
      {{"--version"}, "", english},
      {{"--disassemble", "ok.bas"}, "", english},
      {{}, "PRINTLN 1\n", english},
      {{"-i", "ok.bas"}, "RUN\n", english},
      {{"--lang", "pt"}, "PRINTLN 1\n",
       "basic: nao foi possivel escrever a saida: Nao ha espaco livre no dispositivo\n"},
      // The session's language at the end counts.
      {{}, "LANG PT\n", "basic: nao foi possivel escrever a saida: Nao ha espaco livre no dispositivo\n"},
  };
  for (const auto& run_case : cases) {
    RunOptions options;
    options.arguments = run_case.arguments;
    options.working_directory = folder.path();
    options.output_file = "/dev/full";
    options.limit = 10s;
    const RunResult run = basic_test::run_basic_with(run_case.input, options);
    const std::string name = run_case.arguments.empty() ? run_case.input : run_case.arguments[0];
    EXPECT_EQ(run.error_output, run_case.error) << name;
    EXPECT_TRUE(run.exited) << name;
    EXPECT_EQ(run.exit_status, 1) << name;
  }
}

TEST(Signals, TerminateAndHangUpKeepWhatWasPrintedAndEndWithTheirStatus) {
  const ScratchDirectory folder;
  // What is printed after the answer waits in the output's buffer while the
  // loop runs: the signal comes before it is due to be written.
  basic_test::write_file(folder.path() / "busy.bas",
                         "10 INPUT N\n20 PRINTLN \"printed\"\n30 LET I = 0\n40 INC I\n50 GOTO 40\n");
  const struct {
    std::vector<std::string> arguments;
    std::string typed;
    int signal_number;
    int status;
  } cases[] = {
      {{"busy.bas"}, "", SIGTERM, 143},
      {{"busy.bas"}, "", SIGHUP, 129},
      {{"-i", "busy.bas"}, "RUN\n", SIGTERM, 143},
  };
  for (const auto& run_case : cases) {
    RunOptions options;
    options.arguments = run_case.arguments;
    options.working_directory = folder.path();
    InteractiveBasic basic(options);
    basic.type(run_case.typed);
    ASSERT_TRUE(basic.wait_for_output_ending("N: ", 5s)) << basic.output();
    basic.type("1\n");
    // Long enough for the answer to be taken, short of the 100 ms after
    // which the output would be written anyway.
    std::this_thread::sleep_for(60ms);
    basic.send_signal(run_case.signal_number);
    const RunResult run = basic.finish();
    EXPECT_TRUE(run.exited) << run_case.signal_number;
    EXPECT_EQ(run.exit_status, run_case.status);
    EXPECT_EQ(run.output.substr(run.output.size() - 11), "N: printed\n") << run.output;
  }
}

TEST(Signals, TerminateEndsASessionWaitingAtThePrompt) {
  InteractiveBasic basic;
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s));
  basic.send_signal(SIGTERM);
  std::this_thread::sleep_for(200ms);
  const RunResult run = basic.finish();
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 143);
}

TEST(Signals, TwoQuickCtrlCNeverEndASession) {
  InteractiveBasic basic;
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s));
  basic.type("10 PRINTLN \"kept\"\n");
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s, basic.output().size()));
  // During a SLEEP, which looks at Ctrl-C only every few milliseconds, so
  // that the second comes before the first was handled; then at the prompt.
  const std::size_t at_sleep = basic.output().size();
  basic.type("SLEEP 60000\n");
  std::this_thread::sleep_for(200ms);
  basic.interrupt();
  std::this_thread::sleep_for(5ms);
  basic.interrupt();
  ASSERT_TRUE(basic.wait_for_output_ending("> ", 5s, at_sleep)) << basic.output();
  // On a slow machine the second comes after the break was reported, and
  // then drops the empty line at the prompt that follows.
  EXPECT_NE(basic.output().find("\n*** Break\n> ", at_sleep), std::string::npos) << basic.output();
  basic.interrupt();
  std::this_thread::sleep_for(2ms);
  basic.interrupt();
  std::this_thread::sleep_for(200ms);
  const std::size_t at_list = basic.output().size();
  basic.type("LIST\n");
  ASSERT_TRUE(basic.wait_for_output_ending("10 PRINTLN \"kept\"\n> ", 5s, at_list)) << basic.output();
  const RunResult run = basic.finish();
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 0);
}

// Runs `program` as the script `name` from a scratch folder; with
// `errors_with_output`, its standard error is its standard output (2>&1).
RunResult run_script(const std::string& name, const std::string& program, bool errors_with_output) {
  const ScratchDirectory folder;
  basic_test::write_file(folder.path() / name, program);
  RunOptions options;
  options.arguments = {name};
  options.working_directory = folder.path();
  options.errors_with_output = errors_with_output;
  return basic_test::run_basic_with("", options);
}

// With the standard error on the standard output's file (2>&1), an error
// met in the middle of an output line starts a line of its own, and the
// output goes on below it; apart, neither stream changes.
TEST(Script, AnErrorStartsALineWhenBothStreamsShareAFile) {
  const std::string program =
      "10 PRINTLN Q\n20 PRINTLN \"start\"\n30 PRINT \"total: \"; Q\n40 PRINTLN \"after\"\n"
      "50 PRINT \"x\"\n60 PRINTLN 1 / 0\n";
  const RunResult shared = run_script("partial.bas", program, true);
  // (A PRINTLN whose item failed still ends its line.)
  EXPECT_EQ(shared.output,
            "partial.bas:10: *** ERROR (code 35): Variable 'Q' not set.\n"
            "\nstart\n"
            "total:  \npartial.bas:30: *** ERROR (code 35): Variable 'Q' not set.\n"
            "after\n"
            "x\npartial.bas:60: *** ERROR (code 36): Divide by zero.\n\n");
  EXPECT_EQ(shared.exit_status, 1);
  const RunResult apart = run_script("partial.bas", program, false);
  EXPECT_EQ(apart.output, "\nstart\ntotal:  after\nx\n");
  EXPECT_EQ(apart.error_output,
            "partial.bas:10: *** ERROR (code 35): Variable 'Q' not set.\n"
            "partial.bas:30: *** ERROR (code 35): Variable 'Q' not set.\n"
            "partial.bas:60: *** ERROR (code 36): Divide by zero.\n");
}

TEST(Script, EachErrorNamesTheFileAndTheLineBeingRun) {
  const RunResult run = run_script("errors.bas",
                                   "10 GOSUB 100\n20 LET Q = 1 / 0\n30 LET I = 0\n40 INC I\n"
                                   "50 IF I < 3 THEN GOTO 40\n60 PRINTLN \"end\"\n70 END\n100 LET X = Y\n110 RETURN\n",
                                   false);
  EXPECT_EQ(run.output, "end\n");
  EXPECT_EQ(run.error_output,
            "errors.bas:100: *** ERROR (code 35): Variable 'Y' not set.\n"
            "errors.bas:20: *** ERROR (code 36): Divide by zero.\n");
  EXPECT_EQ(run.exit_status, 1);
}

}  // namespace

namespace {

// RAND's seed: runs started one after another, in the same second, draw
// different numbers.
TEST(Rand, RunsStartedInTheSameSecondDrawDifferentNumbers) {
  std::vector<std::string> draws;
  for (int run = 0; run < 4; ++run) {
    const basic_test::RunResult result = basic_test::run_basic("PRINTLN RAND; RAND; RAND\n");
    ASSERT_TRUE(result.exited);
    draws.push_back(result.output);
  }
  for (std::size_t i = 0; i < draws.size(); ++i) {
    for (std::size_t j = i + 1; j < draws.size(); ++j) EXPECT_NE(draws[i], draws[j]) << draws[i];
  }
}

}  // namespace
