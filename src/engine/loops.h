// The fused loops of the run image, run on the variables themselves: a count
// loop (LOOP_ADD, LOOP_SUB) and a loop of steps (STEP_LOOP).
#pragma once

#include <cstdint>

#include "engine/compiled_line.h"
#include "runtime/interpreter.h"

namespace basic {

// The passes of the count loop (LOOP_ADD for symbol '+', LOOP_SUB for '-')
// whose step just gave `value`, its test the IF at `test`: at most `most`,
// each a turn. Answers how many ran; `value` is where they left the counter.
std::uint64_t run_count_loop(const VariableTable& variables, char symbol, double& value, double step,
                             const Instruction& test, std::uint64_t most);

// Whether every operand the steps and the test of `loop` read is set: then
// its passes can run with no check.
bool step_loop_ready(const VariableTable& variables, const StepLoop& loop);

// Runs one step, when the operands it reads are set; answers whether it ran.
bool run_loop_step(VariableTable& variables, const LoopStep& step);

// The steps of a ready loop, then its passes (test, steps) while the test
// holds, at most `most` of them. Answers how many passes ran: each is a turn.
std::uint64_t run_step_loop(VariableTable& variables, const StepLoop& loop, std::uint64_t most);

}  // namespace basic
