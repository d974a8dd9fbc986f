// The line watcher (a debugger's view of a run): told of each stored line
// before it runs, in the order the run takes them, on both ways of running
// stored lines; armed in the middle of a run, from the next turn on; lines
// typed while it waits run as statements of the paused run. And what a
// listing's colours come from: the class of each character of a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lexer/tokenizer.h"
#include "runtime/interpreter.h"
#include "shell/shell.h"

namespace {

constexpr basic::ExecutionPath kPaths[] = {basic::ExecutionPath::kPlain, basic::ExecutionPath::kCompiled};

const char* name_of(basic::ExecutionPath path) {
  return path == basic::ExecutionPath::kPlain ? "plain" : "compiled";
}

// A session on `input` whose watcher notes each line and then calls `also`.
struct Watched {
  std::string out;
  std::vector<basic::LineNumber> lines;
};
Watched run_watched(const std::string& input, basic::ExecutionPath path, bool armed,
                    const std::function<void(basic::Interpreter&, Watched&)>& also = {},
                    const std::function<void(basic::Interpreter&)>& on_look = {}) {
  std::istringstream in(input);
  std::ostringstream out;
  basic::ConsoleOptions options;
  options.turn_budget = 50000000;
  basic::Interpreter interpreter(in, out, options);
  interpreter.path = path;
  Watched watched;
  interpreter.set_line_watch([&](basic::LineNumber line) {
    watched.lines.push_back(line);
    if (also) also(interpreter, watched);
  });
  interpreter.arm_line_watch(armed);
  if (on_look) interpreter.options.watch_break = [&](std::int64_t) { on_look(interpreter); };
  basic::Shell(interpreter).run_prompt_loop();
  watched.out = out.str();
  return watched;
}

TEST(LineWatch, IsToldOfEveryLineInTheOrderTheRunTakesThem) {
  // Three passes, so that the compiled way runs compiled lines too.
  const std::string program =
      "10 LET I = 0\n"
      "20 GOSUB 100\n"
      "30 IF I < 3 THEN GOTO 20 ELSE PRINTLN \"done\"\n"
      "40 END\n"
      "100 INC I\n"
      "110 RETURN\n";
  const std::vector<basic::LineNumber> pass = {20, 100, 110, 30};
  std::vector<basic::LineNumber> expected = {10};
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), pass.begin(), pass.end());
  expected.push_back(40);
  for (const basic::ExecutionPath path : kPaths) {
    const Watched watched = run_watched(program + "RUN\n", path, true);
    EXPECT_EQ(watched.lines, expected) << name_of(path);
    EXPECT_NE(watched.out.find("> done\n> "), std::string::npos) << name_of(path) << watched.out;
    // Unarmed, it is never called, and the run is the same.
    const Watched quiet = run_watched(program + "RUN\n", path, false);
    EXPECT_TRUE(quiet.lines.empty()) << name_of(path);
    EXPECT_EQ(quiet.out, watched.out) << name_of(path);
  }
}

TEST(LineWatch, ArmedDuringARunTakesOverAtALineStartAndLosesNoStep) {
  // Loops the compiled way fuses, each run long enough to reach a look for
  // a stop; the watcher is armed at the second look, follows 7 lines, and
  // then lets the run go on at full speed. It takes over at the line a turn
  // goes back to, and then sees the loop's lines in their order.
  const struct {
    const char* what;
    const char* program;
    std::vector<basic::LineNumber> pass;
    std::vector<basic::LineNumber> turned_to;
  } cases[] = {
      {"a count loop", "10 INC I\n20 IF I < 20000 THEN GOTO 10\n30 PRINTLN I\n", {10, 20}, {10}},
      {"a loop of steps", "10 LET I = I + 1\n20 LET S = S + 2\n30 IF I < 20000 THEN GOTO 10\n40 PRINTLN I; S\n",
       {10, 20, 30}, {10}},
      {"a GOSUB loop", "10 GOSUB 100\n20 IF I < 20000 THEN GOTO 10\n30 PRINTLN I\n100 INC I\n110 RETURN\n",
       {10, 100, 110, 20}, {10, 20}},
  };
  for (const auto& c : cases) {
    for (const basic::ExecutionPath path : kPaths) {
      const std::string input = std::string("LET I = 0\nLET S = 0\n") + c.program + "RUN\n";
      int looks = 0;
      const Watched watched = run_watched(
          input, path, false,
          [](basic::Interpreter& interpreter, Watched& w) {
            if (w.lines.size() == 7) interpreter.arm_line_watch(false);
          },
          [&looks](basic::Interpreter& interpreter) {
            if (++looks == 2) interpreter.arm_line_watch(true);
          });
      const std::string where = std::string(c.what) + " (" + name_of(path) + ")";
      ASSERT_EQ(watched.lines.size(), 7u) << where;
      const auto first = std::find(c.pass.begin(), c.pass.end(), watched.lines.front());
      ASSERT_NE(std::find(c.turned_to.begin(), c.turned_to.end(), watched.lines.front()), c.turned_to.end()) << where;
      const auto shift = static_cast<std::size_t>(first - c.pass.begin());
      for (std::size_t i = 0; i < watched.lines.size(); ++i) {
        EXPECT_EQ(watched.lines[i], c.pass[(shift + i) % c.pass.size()]) << where << ", line " << i;
      }
      // Every pass counted once: the result is the unwatched one.
      const Watched quiet = run_watched(input, path, false);
      EXPECT_EQ(watched.out, quiet.out) << where;
      EXPECT_NE(watched.out.find("20000.0"), std::string::npos) << where << watched.out;
    }
  }
}

TEST(LineWatch, LinesTypedWhilePausedAreStatementsOfTheRun) {
  const std::string program =
      "10 LET A = 1\n"
      "20 PRINTLN \"twenty\"\n"
      "30 PRINTLN \"thirty\"\n"
      "40 PRINTLN A * 2\n";
  for (const basic::ExecutionPath path : kPaths) {
    const Watched watched = run_watched(program + "RUN\nPRINTLN A\n", path, true,
                                        [](basic::Interpreter& interpreter, Watched& w) {
                                          if (w.lines.back() != 20) return;
                                          for (const char* line : {"LET A = 5", "PRINTLN A", "RUN", "GOTO 40"}) {
                                            interpreter.run_paused_line(line);
                                          }
                                        });
    EXPECT_EQ(watched.lines, (std::vector<basic::LineNumber>{10, 20, 40})) << name_of(path);
    EXPECT_EQ(watched.out,
              "> > > > > 5.000000000000000\n"
              "*** ERROR (code 50): The RUN statement cannot be run in INDIRECT MODE.\n"
              "10.000000000000000\n"
              "> 5.000000000000000\n> ")
        << name_of(path);
  }
  // END typed while paused ends the run; a break stops it as Ctrl-C would.
  for (const basic::ExecutionPath path : kPaths) {
    Watched watched = run_watched(program + "RUN\n", path, true, [](basic::Interpreter& interpreter, Watched&) {
      interpreter.run_paused_line("END");
    });
    EXPECT_EQ(watched.lines, (std::vector<basic::LineNumber>{10})) << name_of(path);
    EXPECT_EQ(watched.out, "> > > > > > ") << name_of(path);
    watched = run_watched(program + "RUN\n", path, true, [](basic::Interpreter& interpreter, Watched& w) {
      if (w.lines.size() == 2) interpreter.interrupted.store(true);
    });
    EXPECT_EQ(watched.lines, (std::vector<basic::LineNumber>{10, 20})) << name_of(path);
    // The break names the line the run was paused at, which never ran.
    EXPECT_NE(watched.out.find("\n*** Break in line 20\n"), std::string::npos) << name_of(path) << watched.out;
  }
}

TEST(LineWatch, ErrorsAreToldWithTheStoredLineThatReportedThem) {
  for (const basic::ExecutionPath path : kPaths) {
    std::istringstream in("10 PRINTLN 1 / 0\n20 PRINTLN Q\n30 GOTO 10\nRUN\nPRINTLN Q\n");
    std::ostringstream out;
    basic::ConsoleOptions options;
    options.turn_budget = 3;
    basic::Interpreter interpreter(in, out, options);
    interpreter.path = path;
    std::vector<std::string> told;
    interpreter.options.error_reported = [&](std::optional<basic::LineNumber> line, std::uint32_t code,
                                             std::string_view) {
      told.push_back((line ? std::to_string(*line) : std::string("-")) + ":" + std::to_string(code));
    };
    basic::Shell(interpreter).run_prompt_loop();
    ASSERT_GE(told.size(), 5u) << name_of(path);
    // Passes through the loop, then the typed line.
    EXPECT_EQ(told[0], "10:36") << name_of(path);
    EXPECT_EQ(told[1], "20:35") << name_of(path);
    EXPECT_EQ(told[2], "10:36") << name_of(path);
    EXPECT_EQ(told.back(), "-:35") << name_of(path);
  }
}

TEST(ClassifyText, EachCharacterHasTheClassOfItsToken) {
  const struct {
    const char* text;
    const char* classes;
  } cases[] = {
      {"PRINTLN \"hi\"; A + 12", "kkkkkkk sssso v o nn"},
      {"print a", "kkkkk v"},
      {"IF X <= 2 THEN GOTO 10 ELSE END", "kk v oo n kkkk kkkk nn kkkk kkk"},
      {"REM <img src=x onerror=alert(1)>", "kkkccccccccccccccccccccccccccccc"},
      {"LET A = -B ^ 2", "kkk v o ov o n"},
      {"FOO 1", "eee n"},
      {"PRINT \"open", "kkkkk eeeee"},
      {"PRINT 1.2.3", "kkkkk eeeee"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(basic::classify_text(c.text), c.classes) << c.text;
  }
}

}  // namespace
