// Running out of memory at every allocation in turn: for each line of a set
// of sessions, and each allocation that line makes, a fresh interpreter
// types the lines before it, then the line with that allocation failing.
// The line must be abandoned with error 78 and leave the stored program,
// the variables and the GOSUB stack as they were before it (a line that ran
// stored lines keeps the program and stops as at a break); the session must
// go on. Run under the sanitizers, nothing may leak either.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "out_of_memory/failing_allocator.h"
#include "runtime/interpreter.h"

namespace basic {
namespace {

// An output with all its room taken at the start, so that writing to it
// never allocates.
class RoomyOutput : public std::streambuf {
 public:
  RoomyOutput() : room_(1 << 20) { reset(); }
  void reset() { setp(room_.data(), room_.data() + room_.size()); }
  std::string text() const { return std::string(pbase(), pptr()); }

 private:
  std::vector<char> room_;
};

// What a failing line must leave as it found it.
struct State {
  std::vector<std::pair<LineNumber, std::string>> program;
  std::array<bool, kVariableCount> is_set{};
  std::array<unsigned char, sizeof(double) * kVariableCount> values{};
  std::vector<LineNumber> gosub;

  static State of(const Interpreter& interpreter) {
    State state;
    for (const auto& [number, node] : interpreter.program.nodes()) state.program.emplace_back(number, node.line.text);
    std::copy_n(interpreter.variables.is_set.begin(), kVariableCount, state.is_set.begin());
    std::memcpy(state.values.data(), interpreter.variables.value.data(), state.values.size());
    const GosubStack& stack = interpreter.gosub_stack;
    state.gosub.assign(stack.lines.begin(), stack.lines.begin() + static_cast<std::ptrdiff_t>(stack.count));
    return state;
  }
};

std::string listing(const State& state) {
  std::string text;
  for (const auto& [number, line] : state.program) text += std::to_string(number) + " " + line + "\n";
  return text;
}

struct Session {
  explicit Session(ExecutionPath path) : out(&output), interpreter(in, out) {
    interpreter.path = path;
    interpreter.seed_random(1);
    interpreter.set_files(std::make_unique<MemoryFiles>());
  }
  RoomyOutput output;
  std::istringstream in;
  std::ostream out;
  Interpreter interpreter;
};

struct Scenario {
  const char* name;
  std::vector<std::string> lines;
};

const Scenario kScenarios[] = {
    {"store_replace_delete", {"10 PRINTLN 1", "20 PRINTLN \"two\"", "10 PRINTLN 10", "15 LET A = 1", "20", "LIST"}},
    {"run_with_gosub",
     {"10 LET A = 1", "20 GOSUB 100", "30 PRINTLN A", "40 END", "100 LET A = A * 2 + 1", "110 RETURN", "RUN", "RUN"}},
    {"loops_compiled",
     {"10 LET I = 0", "20 INC I", "30 IF I < 4 THEN GOTO 20 ELSE PRINTLN I", "40 LET S = S + I / (I + 1)", "S = 0",
      "RUN", "RUN"}},
    {"typed_jumps", {"10 LET B = 2", "20 PRINTLN B; \"x\"", "30 RETURN", "GOTO 10", "GOSUB 20", "LET C = B ^ 2"}},
    {"errors_in_both_languages", {"PRINT Q", "LET A = 1 / 0", "FOO", "LANG PT", "PRINT Q + 1", "10 GOTO 99", "RUN",
                                  "LANG EN"}},
    {"editing_statements", {"10 PRINTLN 1", "20 PRINTLN 2", "TREM 10", "LET A = 5", "INC A", "CLEAR", "30 END"}},
    {"save_and_load",
     {"10 PRINTLN \"saved\"", "SAVE \"prog\"", "20 PRINTLN \"later\"", "LET A = 3", "LOAD \"prog\"", "LIST",
      "SAVE \"other\""}},
    {"stack_and_text", {"LET A = -2", "PRINT \"a\"; A, -A", "PREC 3", "VARS", "STACK", "HELP"}},
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Error 78 in either language.
bool reports_out_of_memory(const std::string& output) {
  return output.find("*** ERROR (code 78): Out of memory.\n") != std::string::npos ||
         output.find("*** ERRO (codigo 78): Memoria insuficiente.\n") != std::string::npos;
}

// Whether a line runs stored lines: it then stops as at a break.
bool runs_stored_lines(const std::string& line) {
  return line.rfind("RUN", 0) == 0 || line.rfind("GOTO", 0) == 0 || line.rfind("GOSUB", 0) == 0;
}

class OutOfMemory : public ::testing::TestWithParam<std::tuple<Scenario, ExecutionPath>> {};

TEST_P(OutOfMemory, EveryFailingAllocationAbandonsItsLineAndKeepsTheState) {
  const auto& [scenario, path] = GetParam();
  const std::vector<std::string>& lines = scenario.lines;
  // How many allocations each line makes when none fails, what it prints
  // and what it leaves.
  std::vector<std::uint64_t> allocations;
  std::vector<std::string> outputs;
  std::vector<State> states;
  {
    Session reference(path);
    for (const std::string& line : lines) {
      reference.output.reset();
      basic_test::fail_allocation(0);
      reference.interpreter.run_typed_line(line);
      basic_test::stop_failing();
      allocations.push_back(basic_test::allocations_counted());
      outputs.push_back(reference.output.text());
      states.push_back(State::of(reference.interpreter));
      ASSERT_FALSE(reports_out_of_memory(outputs.back())) << outputs.back();
    }
  }
  std::uint64_t tried = 0;
  for (std::size_t failing_line = 0; failing_line < lines.size(); ++failing_line) {
    for (std::uint64_t n = 1; n <= allocations[failing_line]; ++n) {
      Session session(path);
      for (std::size_t i = 0; i < failing_line; ++i) session.interpreter.run_typed_line(lines[i]);
      const State before = State::of(session.interpreter);
      session.output.reset();
      basic_test::fail_allocation(n);
      session.interpreter.run_typed_line(lines[failing_line]);
      basic_test::stop_failing();
      ++tried;
      const std::string where = std::string(scenario.name) + ": line \"" + lines[failing_line] + "\", allocation " +
                                std::to_string(n) + " of " + std::to_string(allocations[failing_line]);
      // The same allocations happen as in the reference run, up to the one
      // that fails.
      ASSERT_TRUE(basic_test::allocation_failed()) << where;
      const std::string printed = session.output.text();
      const State after = State::of(session.interpreter);
      if (!reports_out_of_memory(printed)) {
        // Some allocations may fail without harm (a vector that keeps its
        // spare room): then the line did all it does when none fails.
        EXPECT_EQ(printed, outputs[failing_line]) << where;
        EXPECT_EQ(listing(after), listing(states[failing_line])) << where;
        EXPECT_EQ(after.values, states[failing_line].values) << where;
      } else {
        EXPECT_EQ(listing(after), listing(before)) << where;
        if (!runs_stored_lines(lines[failing_line])) {
          EXPECT_EQ(after.is_set, before.is_set) << where;
          EXPECT_EQ(after.values, before.values) << where;
          EXPECT_EQ(after.gosub, before.gosub) << where;
        }
      }
      // The session goes on: the lines after it run, and LIST still works.
      for (std::size_t i = failing_line + 1; i < lines.size(); ++i) session.interpreter.run_typed_line(lines[i]);
      session.output.reset();
      session.interpreter.run_typed_line("LIST");
      EXPECT_EQ(session.output.text(), listing(State::of(session.interpreter))) << where;
    }
  }
  EXPECT_GT(tried, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sessions, OutOfMemory,
                         ::testing::Combine(::testing::ValuesIn(kScenarios),
                                            ::testing::Values(ExecutionPath::kCompiled, ExecutionPath::kPlain)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == ExecutionPath::kCompiled ? "_compiled" : "_plain");
                         });

}  // namespace
}  // namespace basic
