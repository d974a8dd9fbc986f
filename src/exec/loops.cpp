#include "exec/loops.h"

#include <array>

#include "exec/evaluation.h"

namespace basic {

namespace {

bool operand_set(const VariableTable& variables, const StepOperand& operand) {
  return operand.variable == kNoVariable || variables.is_set[operand.variable];
}

const double* operand_place(const VariableTable& variables, const StepOperand& operand) {
  return operand.variable == kNoVariable ? &operand.number : &variables.value[operand.variable];
}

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
  if (step.op == LoopStep::Op::kAdd) {
    *step.target = arithmetic('+', *step.left, *step.right);
  } else if (step.op == LoopStep::Op::kSub) {
    *step.target = arithmetic('-', *step.left, *step.right);
  } else if (step.op == LoopStep::Op::kMul) {
    *step.target = arithmetic('*', *step.left, *step.right);
  } else {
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
