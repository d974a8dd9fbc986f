#include "runtime/interpreter.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>
#include <new>
#include <utility>


namespace basic {

namespace {

// The parser's table: every slot bound to its action on `interpreter`.
ActionTable make_action_table(Interpreter& interpreter) {
  ActionTable table;
  for (std::size_t slot = 0; slot < kActionSlotCount; ++slot) {
    const ActionFunction action = kActionFunctions[slot];
    table.slots[slot] = [&interpreter, action](const ActionArgs& args) { action(interpreter, args); };
  }
  return table;
}

// RAND's seed, drawn once at start-up: the clock at its finest resolution
// mixed with the process id, so that runs started in the same second (a
// game run from a loop, a class at once) draw different numbers.
std::uint32_t start_up_seed() {
  std::uint64_t bits = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  bits ^= static_cast<std::uint64_t>(::getpid()) << 32;
  // SplitMix64's finalizer spreads every input bit over the result.
  bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9ULL;
  bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebULL;
  bits ^= bits >> 31;
  return static_cast<std::uint32_t>(bits ^ (bits >> 32));
}

}  // namespace

void variables_reset(VariableTable& variables) {
  variables.is_set = VariableTable::none_set();
  variables.value.fill(0.0);
}

Interpreter::Interpreter(std::istream& input, std::ostream& output, ConsoleOptions console)
    : in(input),
      out(output),
      options(console),
      actions(make_action_table(*this)),
      parser(actions) {
  variables_reset(variables);
  random_.seed(start_up_seed());
  files_ = std::make_unique<DiskFiles>(&interrupted);
  parser.set_boundary_hook([this] { return stop_requested(); });
}

int Interpreter::draw_random() {
  // minstd_rand yields 1 to 2^31 - 2; its low 15 bits are evenly spread.
  return static_cast<int>(random_() % 32768u);
}

bool Interpreter::run_typed_line(std::string_view line) {
  mode = LB_MODE_DIRECT;
  stored_line_running.reset();
  reset_turns();
  halted_ &= static_cast<std::uint8_t>(~kInputEnded);
  const VariableTable variables_before = variables;
  const std::uint64_t dispatches_before = dispatch_count_;
  try {
    // Like any C text, a line ends at its first NUL.
    dispatch_line(line.substr(0, line.find('\0')));
  } catch (const std::bad_alloc&) {
    // The line is abandoned. A line that ran stored lines (RUN, a typed
    // jump) stops as a break would, keeping what they did; any other line
    // leaves the variables as they were (the program and the GOSUB stack
    // change only in steps that cannot fail halfway).
    if (dispatch_count_ == dispatches_before + 1 && mode == LB_MODE_DIRECT) variables = variables_before;
    report_out_of_memory();
  }
  jump_count = 0;
  check_output();
  return interrupted.load(std::memory_order_relaxed);
}

void Interpreter::reset_turns() {
  turns_ = 0;
  period_ = options.turn_budget != 0 ? std::min(kLookPeriod, options.turn_budget + 1) : kLookPeriod;
  ticks_ = period_;
}

bool Interpreter::look_for_stop() {
  if (options.watch_break) options.watch_break(0);
  // Work that is already stopping counts no further turn, and every turn
  // after this one says so again.
  if (stop_requested()) {
    period_ = ticks_ = 1;
    return true;
  }
  turns_ += period_;
  const std::uint64_t budget = options.turn_budget;
  if (budget != 0 && turns_ > budget) interrupted.store(true, std::memory_order_relaxed);
  // What waits in an output written in blocks is shown in good time, and a
  // failed output is looked for now and then: a program that can no longer
  // show anything has no reason to go on.
  if (block_output_ != nullptr && !block_output_->flush_if_due()) out.setstate(std::ios::badbit);
  if (out.fail()) halted_ |= kOutputFailed;
  period_ = kLookPeriod;
  if (budget != 0 && turns_ <= budget) period_ = std::min(kLookPeriod, budget + 1 - turns_);
  ticks_ = period_;
  return stop_requested();
}

}  // namespace basic
