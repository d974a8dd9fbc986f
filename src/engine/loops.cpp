#include "engine/loops.h"

#include <array>

#include "statements/evaluation.h"

namespace basic {

namespace {

bool operand_set(const VariableTable& variables, const StepOperand& operand) {
  return operand.variable == kNoVariable || variables.is_set[operand.variable];
}

const double* operand_place(const VariableTable& variables, const StepOperand& operand) {
  return operand.variable == kNoVariable ? &operand.number : &variables.value[operand.variable];
}

// The passes of a count loop after its step has run: each tests the
// variable (against a bound the loop does not change, or against itself)
// and, while the test holds, steps it again, at most `most` times. Answers
// how many passes ran; the variable never leaves a register.
template <char Symbol, Relation R, bool AgainstItself>
std::uint64_t count_loop_passes(double& variable, double step, double bound, std::uint64_t most) {
  double value = variable;
  std::uint64_t passes = 0;
  while (passes < most && compare_values(static_cast<int>(R), value, AgainstItself ? value : bound)) {
    value = arithmetic(Symbol, value, step);
    ++passes;
  }
  variable = value;
  return passes;
}

using CountLoopPasses = std::uint64_t (*)(double&, double, double, std::uint64_t);

template <char Symbol, bool AgainstItself>
constexpr CountLoopPasses kCountLoopsByRelation[] = {
    &count_loop_passes<Symbol, Relation::kLess, AgainstItself>,
    &count_loop_passes<Symbol, Relation::kLessOrEqual, AgainstItself>,
    &count_loop_passes<Symbol, Relation::kGreater, AgainstItself>,
    &count_loop_passes<Symbol, Relation::kGreaterOrEqual, AgainstItself>,
    &count_loop_passes<Symbol, Relation::kEqual, AgainstItself>,
    &count_loop_passes<Symbol, Relation::kNotEqual, AgainstItself>,
};

// A step with its operands found: where they are read and written.
struct BoundStep {
  LoopStep::Op op;
  double* target;
  const double* left;
  const double* right;
};

// The step as the fused LET forms compute it: the same operation on the
// same operands in the same order.
inline void run_bound(const BoundStep& step) {
  // One test after the other, as a chain of else-ifs ending in the copy.
#define LB_LOOP_STEP(name, symbol)                                \
  if (step.op == LoopStep::Op::k##name) {                         \
    *step.target = arithmetic(symbol, *step.left, *step.right);   \
  } else
#include "engine/loop_steps.def"
  {
    *step.target = *step.left;
  }
}

// The passes of a loop of Count steps whose test is left R right. The
// steps are copied out first, so that the compiler can keep them in
// registers across the passes.
template <Relation R, std::size_t Count>
std::uint64_t passes(const BoundStep* steps, const double* left, const double* right, std::uint64_t most) {
  std::array<BoundStep, Count> local;
  for (std::size_t i = 0; i < Count; ++i) local[i] = steps[i];
  std::uint64_t done = 0;
  while (done < most && compare_values(static_cast<int>(R), *left, *right)) {
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Count; ++i) run_bound(local[i]);
    ++done;
  }
  return done;
}

using Passes = std::uint64_t (*)(const BoundStep*, const double*, const double*, std::uint64_t);

template <Relation R, std::size_t... Counts>
constexpr std::array<Passes, sizeof...(Counts)> passes_by_count(std::index_sequence<Counts...>) {
  return {&passes<R, Counts>...};
}

// By relation, then by the number of steps (0 and 1 unused).
template <std::size_t... Relations>
constexpr auto passes_table(std::index_sequence<Relations...>) {
  return std::array{passes_by_count<static_cast<Relation>(Relations)>(std::make_index_sequence<StepLoop::kMostSteps + 1>())...};
}

constexpr auto kPasses = passes_table(std::make_index_sequence<6>());

}  // namespace

std::uint64_t run_count_loop(const VariableTable& variables, char symbol, double& value, double step,
                             const Instruction& test, std::uint64_t most) {
  const JumpTest tests = jump_test(test.op);
  const bool against_variable = tests.against_variable;
  const auto relation = static_cast<std::size_t>(tests.relation);
  const bool against_itself = against_variable && test.right() == test.tested();
  double bound = test.number();
  if (against_variable && !against_itself) {
    // An unset bound is reported by the test itself.
    if (!variables.is_set[test.right()]) return 0;
    bound = variables.value[test.right()];
  }
  const bool up = symbol == '+';
  const CountLoopPasses passes = against_itself ? (up ? kCountLoopsByRelation<'+', true> : kCountLoopsByRelation<'-', true>)[relation]
                                                : (up ? kCountLoopsByRelation<'+', false> : kCountLoopsByRelation<'-', false>)[relation];
  return passes(value, step, bound, most);
}

bool step_loop_ready(const VariableTable& variables, const StepLoop& loop) {
  for (const LoopStep& step : loop.steps) {
    if (!operand_set(variables, step.left) || !operand_set(variables, step.right)) return false;
  }
  return operand_set(variables, loop.left) && operand_set(variables, loop.right);
}

bool run_loop_step(VariableTable& variables, const LoopStep& step) {
  if (!operand_set(variables, step.left) || !operand_set(variables, step.right)) return false;
  run_bound(BoundStep{step.op, &variables.value[step.target], operand_place(variables, step.left),
                      operand_place(variables, step.right)});
  variables.is_set[step.target] = true;
  return true;
}

std::uint64_t run_step_loop(VariableTable& variables, const StepLoop& loop, std::uint64_t most) {
  std::array<BoundStep, StepLoop::kMostSteps> bound{};
  const std::size_t count = loop.steps.size();
  for (std::size_t i = 0; i < count; ++i) {
    const LoopStep& step = loop.steps[i];
    bound[i] = BoundStep{step.op, &variables.value[step.target], operand_place(variables, step.left),
                         operand_place(variables, step.right)};
    variables.is_set[step.target] = true;
    run_bound(bound[i]);
  }
  const Passes run = kPasses[static_cast<std::size_t>(loop.relation)][count];
  return run(bound.data(), operand_place(variables, loop.left), operand_place(variables, loop.right), most);
}

}  // namespace basic
