// ConsoleOptions::watch_break, the way a host without signals (the web
// page's worker) breaks a run and waits in SLEEP: a break it raises stops
// any run on both ways of running stored lines, and SLEEP waits through it
// in steps instead of sleeping.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/interpreter.h"
#include "shell/shell.h"

namespace {

// Runs a session in which watch_break waits as long as it is asked to and
// raises a break on its `break_at`-th call (0: never), noting the wait asked
// for at each call.
std::string run_watched(const std::string& input, basic::ExecutionPath path, int break_at,
                        std::vector<std::int64_t>& waits) {
  std::istringstream in(input);
  std::ostringstream out;
  // A budget far beyond the calls wanted, so that a run the watch does not
  // stop still ends.
  basic::ConsoleOptions options;
  options.turn_budget = 5000000;
  basic::Interpreter interpreter(in, out, options);
  interpreter.path = path;
  interpreter.options.watch_break = [&](std::int64_t wait_ms) {
    waits.push_back(wait_ms);
    if (wait_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    if (break_at != 0 && static_cast<int>(waits.size()) == break_at) {
      interpreter.interrupted.store(true, std::memory_order_relaxed);
    }
  };
  basic::Shell(interpreter).run_session();
  return out.str();
}

TEST(WatchBreak, BreaksRunawayRunsAndKeepsThem) {
  const struct {
    const char* what;
    const char* program;
  } cases[] = {
      {"a GOTO loop", "10 GOTO 10\n"},
      {"a counting loop", "10 LET I = I + 1\n20 IF I < 1000000000 THEN GOTO 10\n"},
      {"a GOSUB loop", "10 GOSUB 20\n15 GOTO 10\n20 RETURN\n"},
  };
  for (const auto& c : cases) {
    for (const basic::ExecutionPath path : {basic::ExecutionPath::kPlain, basic::ExecutionPath::kCompiled}) {
      std::vector<std::int64_t> waits;
      const std::string out = run_watched(std::string("LET I = 0\n") + c.program + "RUN\nLIST\n", path, 50, waits);
      const char* way = path == basic::ExecutionPath::kPlain ? " (plain)" : " (compiled)";
      EXPECT_GE(waits.size(), 50u) << c.what << way;
      for (const std::int64_t wait : waits) EXPECT_EQ(wait, 0) << c.what << way;
      EXPECT_NE(out.find("\n*** Break in line "), std::string::npos) << c.what << way << out;
      EXPECT_NE(out.find(std::string("> ") + c.program), std::string::npos) << c.what << way;
    }
  }
}

TEST(WatchBreak, SleepWaitsThroughItAndABreakEndsTheWait) {
  // Uninterrupted, SLEEP hands its whole time to the watch in short steps.
  std::vector<std::int64_t> waits;
  std::string out = run_watched("SLEEP 60\nPRINTLN 1\n", basic::ExecutionPath::kCompiled, 0, waits);
  ASSERT_FALSE(waits.empty());
  for (const std::int64_t wait : waits) {
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 20);
  }
  EXPECT_NE(out.find("> 1.000000000000000\n"), std::string::npos) << out;
  // A break raised by the watch ends the SLEEP of a program at once.
  waits.clear();
  out = run_watched("10 SLEEP 5000\n20 PRINTLN 2\nRUN\n", basic::ExecutionPath::kCompiled, 3, waits);
  EXPECT_GE(waits.size(), 3u);
  EXPECT_NE(out.find("\n*** Break in line 10\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("2.000000000000000"), std::string::npos) << out;
}

}  // namespace
