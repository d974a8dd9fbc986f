// Running compiled lines: one dispatch loop over their instructions, for one
// line or for line after line of a flat image of the program.
#include "exec/compiled_line.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "exec/console.h"
#include "exec/evaluation.h"
#include "exec/flow.h"
#include "exec/operands.h"
#include "exec/program_files.h"
#include "exec/stack_dump.h"
#include "exec/commands.h"
#include "exec/report.h"
#include "exec/program_editing.h"
#include "exec/interpreter.h"

namespace basic {

namespace {

// The actions, called directly by the instructions that stand for them.
using ActionFunction = void (*)(Interpreter&, const ActionArgs&);
constexpr ActionFunction kActions[kActionSlotCount] = {
#define LB_ACTION(number, name, action, traits) &action,
#include "parser/action_slots.def"
#undef LB_ACTION
};

constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

// What a line run from the image did that decides where the run goes on
// after it.
constexpr std::uint8_t kMoved = 1;         // the cursor was set
constexpr std::uint8_t kJumped = 2;        // a GOTO jumped
constexpr std::uint8_t kStackTouched = 4;  // the GOSUB stack may have changed

// How a run of compiled code ended.
enum class CodeEnd {
  kDone,      // the line is done (an action may have run another line), or the run is over
  kStopped,   // the work must stop: a statement boundary said so
  kSlowLine,  // the next line must be run on its own; the cursor stands on it
};

// A compiled line the image may run: compiled for the language in force, and
// not one that changes the program under the image.
const CompiledLine* runnable_in_image(const Interpreter& interpreter, ProgramStore::Cursor node) {
  const CompiledLine* compiled = node->second.compiled.get();
  if (compiled == nullptr || compiled->language != interpreter.language.language || compiled->edits_program ||
      compiled->code.empty() || compiled->code.front().op != Opcode::kBOUNDARY) {
    return nullptr;
  }
  return compiled;
}

// The line a GOTO or GOSUB to a literal names, looked up once for as long as
// the program (or the image) stays as it is.
ProgramStore::Cursor jump_target(Interpreter& interpreter, const CompiledLine& line, const Instruction& instruction) {
  JumpCache& cache = line.jumps[instruction.target];
  ProgramStore& program = interpreter.program;
  if (cache.revision != program.revision()) {
    cache.line = program.find(to_line_number(instruction.number));
    cache.revision = program.revision();
  }
  return cache.line;
}

// The passes of a count loop after its step has run: each tests the
// variable (against a bound that the loop does not change, or against
// itself) and, while the test holds, steps it again, at most `most` times.
// Answers how many passes ran; the variable never leaves a register.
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

// The test of a count loop: IF V rel K or IF V rel Y, its relation, and
// whether it compares with a variable.
struct CountLoopTest {
  Relation relation;
  bool against_variable;
};

static_assert(static_cast<int>(Opcode::kIF_NE_VK) - static_cast<int>(Opcode::kIF_LT_VK) ==
                  static_cast<int>(Relation::kNotEqual) &&
              static_cast<int>(Opcode::kIF_NE_VV) - static_cast<int>(Opcode::kIF_LT_VV) ==
                  static_cast<int>(Relation::kNotEqual),
              "the IF forms follow the relational codes");

std::optional<CountLoopTest> count_loop_test(Opcode op) {
  const auto from = [op](Opcode first) { return static_cast<Relation>(static_cast<int>(op) - static_cast<int>(first)); };
  if (op >= Opcode::kIF_LT_VK && op <= Opcode::kIF_NE_VK) return CountLoopTest{from(Opcode::kIF_LT_VK), false};
  if (op >= Opcode::kIF_LT_VV && op <= Opcode::kIF_NE_VV) return CountLoopTest{from(Opcode::kIF_LT_VV), true};
  return std::nullopt;
}

// The step of a count loop on the set variable `variable`, then as many
// passes as may run at once; answers the variable's new value. The test
// line's IF is `test`. Every pass passes three statement boundaries (the
// test line's, its GOTO's and the step line's), so the passes stop before
// the boundary at which the reasons to stop are looked at: that boundary,
// and the rest of the loop, run as usual.
template <char Symbol>
double run_count_loop(Interpreter& interpreter, std::uint8_t variable, double step, const Instruction& test) {
  double value = arithmetic(Symbol, interpreter.variables.value[variable], step);
  constexpr std::uint64_t kBoundariesPerPass = 3;
  const std::uint64_t most = interpreter.boundaries_before_look() / kBoundariesPerPass;
  if (most == 0) return value;
  const std::optional<CountLoopTest> shape = count_loop_test(test.op);
  const VariableTable& variables = interpreter.variables;
  const bool against_itself = shape->against_variable && test.b == variable;
  double bound = test.number;
  if (shape->against_variable && !against_itself) {
    // An unset bound is reported by the test itself.
    if (!variables.is_set[test.b]) return value;
    bound = variables.value[test.b];
  }
  const auto relation = static_cast<std::size_t>(shape->relation);
  const CountLoopPasses passes =
      against_itself ? kCountLoopsByRelation<Symbol, true>[relation] : kCountLoopsByRelation<Symbol, false>[relation];
  interpreter.pass_boundaries(kBoundariesPerPass * passes(value, step, bound, most));
  return value;
}

// Puts a count loop's instruction in the place of the step of each count
// loop in the image: a line BOUNDARY, step, the step's fallback, end,
// followed by a line BOUNDARY, IF V rel X, then on its true path BOUNDARY,
// GOTO to the step line, the GOTO's fallback, end. The loop is always left
// through the test line's own code, so what its false path does (the end of
// the line, an ELSE) does not matter.
void fuse_count_loops(RunImage& image, const std::vector<std::size_t>& starts) {
  std::vector<Instruction>& flat = image.flat;
  for (std::size_t i = 0; i + 1 < image.lines.size(); ++i) {
    if (image.lines[i].code == nullptr || image.lines[i + 1].code == nullptr) continue;
    Instruction* const step_line = flat.data() + starts[i];
    Instruction& step = step_line[1];
    Opcode loop{};
    double amount = 0.0;
    switch (step.op) {
      case Opcode::kLET_ADD_VK:
      case Opcode::kLET_SUB_VK:
        if (step.a != step.b) continue;
        loop = step.op == Opcode::kLET_ADD_VK ? Opcode::kLOOP_ADD : Opcode::kLOOP_SUB;
        amount = step.number;
        break;
      case Opcode::kINC_VAR:
      case Opcode::kDEC_VAR:
        loop = step.op == Opcode::kINC_VAR ? Opcode::kLOOP_ADD : Opcode::kLOOP_SUB;
        amount = 1.0;
        break;
      default:
        continue;
    }
    if (step_line[0].op != Opcode::kBOUNDARY || (&step)[step.c].op != Opcode::kNEXT_LINE) continue;
    const Instruction* const test_line = flat.data() + starts[i + 1];
    const Instruction& test = test_line[1];
    if (test_line[0].op != Opcode::kBOUNDARY || !count_loop_test(test.op) || test.a != step.a) continue;
    const Instruction* const jump = &test + test.c;
    if (jump[0].op != Opcode::kBOUNDARY || jump[1].op != Opcode::kGOTO_IMAGE || jump[1].target != i) continue;
    if ((jump + 1)[jump[1].c].op != Opcode::kNEXT_LINE) continue;
    step.op = loop;
    step.number = amount;
  }
}

// Tells the interpreter, while a run goes through an image, where it stands,
// so that an error can name its line.
class ImageRunNote {
 public:
  ImageRunNote(Interpreter& interpreter, const RunImage::Entry* lines, const std::size_t* index)
      : interpreter_(interpreter), noted_(lines != nullptr) {
    if (noted_) interpreter_.note_image_run(lines, index);
  }
  ~ImageRunNote() {
    if (noted_) interpreter_.note_image_run(nullptr, nullptr);
  }
  ImageRunNote(const ImageRunNote&) = delete;
  ImageRunNote& operator=(const ImageRunNote&) = delete;

 private:
  Interpreter& interpreter_;
  bool noted_;
};

// The dispatch: with GCC and Clang, a jump through a table of labels at the
// end of each instruction (as Lua's interpreter does); otherwise a switch.
#if defined(__GNUC__)
#define LB_THREADED_DISPATCH 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#define LB_CASE(name) op_##name
#define LB_NEXT goto* kCode[static_cast<std::size_t>(ip->op)]
#else
#define LB_THREADED_DISPATCH 0
#define LB_CASE(name) case Opcode::k##name
#define LB_NEXT break
#endif

// The one dispatch loop. Without an image it runs one line; with one it runs
// line after line of the image, as far as it can.
CodeEnd run_code(Interpreter& interpreter, const CompiledLine* line, RunImage* image, std::size_t first) {
  const std::uint64_t dispatches = interpreter.dispatch_count();
  // The state of a run through the image, in locals that can stay in
  // registers: the line running, where the run cursor stands once a jump
  // set it (jumps set `cursor` instead of the program's cursor, which is
  // brought in line around the actions that read or move it), and what the
  // line did that decides where the run goes on after it.
  const bool in_image = image != nullptr;
  const RunImage::Entry* const lines = in_image ? image->lines.data() : nullptr;
  const std::size_t count = in_image ? image->lines.size() : 0;
  std::size_t index = first;
  const ImageRunNote note(interpreter, lines, &index);
  std::size_t cursor = 0;
  std::uint8_t flags = 0;
  std::size_t gosubs_at_start = 0;
  // Called before the cursor is set: until then it stood on the line.
  auto move = [&] {
    if ((flags & kMoved) != 0) return;
    flags |= kMoved;
    cursor = index;
  };
  // Called before anything that can move the cursor or the GOSUB stack.
  auto touch = [&] {
    move();
    if ((flags & kStackTouched) != 0) return;
    flags |= kStackTouched;
    gosubs_at_start = interpreter.gosub_stack.count;
  };
  auto put_cursor = [&] {
    const std::size_t at = (flags & kMoved) != 0 ? cursor : index;
    if (at == kNoLine) {
      interpreter.program.clear_cursor();
    } else {
      interpreter.program.set_cursor(lines[at].node);
    }
  };
  auto take_cursor = [&] {
    const ProgramStore& program = interpreter.program;
    if (!program.has_cursor()) {
      cursor = kNoLine;
    } else if (cursor == kNoLine || lines[cursor].number != program.cursor()->first) {
      cursor = image->index_of(program.cursor()->first);
    }
  };
  // Where a line that touched the cursor or the GOSUB stack lets the run go
  // on, as the RUN loop moves the cursor after a line; kNoLine when the run
  // is over.
  auto next_after_touch = [&] {
    if (cursor != index) return cursor;
    if ((flags & kStackTouched) != 0 && interpreter.gosub_stack.count != gosubs_at_start) return cursor;
    // 10 GOTO 10 runs again; a line that jumped to itself by other means, or
    // only looked like jumping, goes on with the next line.
    if ((flags & kJumped) != 0 && line->begins_with_goto) return index;
    return index + 1;
  };
  VariableTable& variables = interpreter.variables;
  const ValueStack& value_stack = interpreter.value_stack;
  // The code of the line running: its own, or its place in the image.
  const Instruction* code = image != nullptr ? image->lines[first].start : line->code.data();
  const Instruction* ip = code;
  // The numbers of an expression region, and where it falls back.
  double numbers[ValueStack::kCapacity];
  double* top = numbers;
  const Instruction* fallback = code;

  auto is_set = [&](std::uint8_t variable) { return variables.is_set[variable]; };
  auto value = [&](std::uint8_t variable) { return variables.value[variable]; };
  auto store = [&](std::uint8_t variable, double number) {
    variables.value[variable] = number;
    variables.is_set[variable] = true;
  };

// A fused statement: its checks failed, so its calls are made one by one.
#define LB_FALL_BACK \
  {                  \
    ++ip;            \
    LB_NEXT;           \
  }
// The instruction after a fused statement's fallback.
#define LB_SKIP_FALLBACK ip += ip->c
// What usually follows a statement, done without a dispatch of its own: the
// end of the line in an image, and the boundary of the next statement.
#define LB_END_OF_LINE_SOON \
  if (ip->op == Opcode::kNEXT_LINE) goto next_line;
#define LB_BOUNDARY_SOON                                 \
  if (ip->op == Opcode::kBOUNDARY) {                     \
    if (interpreter.statement_boundary()) goto stopped;  \
    ++ip;                                                \
    LB_GOTO_SOON                                         \
  }
// IF ... THEN GOTO: the GOTO is gone to straight away.
#define LB_GOTO_SOON \
  if (ip->op == Opcode::kGOTO_IMAGE) goto goto_image;
// A region's check failed: its calls are made one by one.
#define LB_REGION_FALLS_BACK \
  {                          \
    ip = fallback;           \
    LB_NEXT;                   \
  }

#if LB_THREADED_DISPATCH
  // Each instruction jumps straight to the next one's code.
  static const void* const kCode[] = {
#define LB_OP(name, operands) &&op_##name,
#include "exec/opcodes.def"
#undef LB_OP
  };
  LB_NEXT;
  {
    {
#else
  for (;;) {
    switch (ip->op) {
#endif
      LB_CASE(END):
        return CodeEnd::kDone;
      LB_CASE(NEXT_LINE):
      next_line:
        if (flags != 0) goto line_done_touched;
        // The next line's code follows the line's last instruction.
        if (++index == count) goto run_over;
        line = lines[index].code;
        code = ip += ip->target;
        // A line begins with a statement boundary: it is passed here.
        if (ip->op == Opcode::kBOUNDARY) {
          if (interpreter.statement_boundary()) goto stopped;
          ++ip;
        }
        LB_NEXT;
      line_done_touched: {
        const std::size_t next = next_after_touch();
        if (next >= count) goto run_over;  // past the last line, or none
        index = next;
        flags = 0;
        line = lines[next].code;
        code = ip = lines[next].start;
        if (ip->op == Opcode::kBOUNDARY) {
          if (interpreter.statement_boundary()) goto stopped;
          ++ip;
        }
        LB_NEXT;
      }
      run_over:
        interpreter.running_line = lines[count - 1].number;
        interpreter.program.clear_cursor();
        return CodeEnd::kDone;
      LB_CASE(SLOW_LINE): {
        const RunImage::Entry& entry = lines[index];
        // Compiled since the image was made: the image takes it in soon.
        if (runnable_in_image(interpreter, entry.node) != nullptr) ++image->compiled_since;
        interpreter.program.set_cursor(entry.node);
        return CodeEnd::kSlowLine;
      }
      LB_CASE(BOUNDARY):
        if (interpreter.statement_boundary()) {
        stopped:
          if (in_image) {
            interpreter.running_line = lines[index].number;
            put_cursor();
          }
          return CodeEnd::kStopped;
        }
        ++ip;
        LB_NEXT;
      LB_CASE(IF_FALSE): {
        bool truth = false;
        if_condition(interpreter, ActionArgs{.kind = 0, .flag = &truth});
        ip = truth ? ip + 1 : code + ip->target;
        LB_NEXT;
      }
      LB_CASE(PUSH_VAR):
        push_variable(interpreter, ActionArgs{.symbol = static_cast<char>('A' + ip->a), .mode = ip->b});
        ++ip;
        LB_NEXT;
      LB_CASE(PUSH_NUMBER):
        push_number(interpreter, ActionArgs{.number = ip->number});
        ++ip;
        LB_NEXT;
      LB_CASE(PUSH_STRING):
        push_string(interpreter, ActionArgs{.text = line->texts[ip->target]});
        ++ip;
        LB_NEXT;
      LB_CASE(PUSH_RANDOM):
        push_random(interpreter, ActionArgs{});
        ++ip;
        LB_NEXT;
      LB_CASE(OPERATOR):
        apply_operator(interpreter, ActionArgs{.symbol = static_cast<char>(ip->a)});
        ++ip;
        LB_NEXT;
      LB_CASE(RELOP):
        apply_relop(interpreter, ActionArgs{.mode = ip->a});
        ++ip;
        LB_NEXT;
      LB_CASE(PRINT):
        print_item(interpreter, ActionArgs{.kind = ip->a, .mode = ip->b});
        ++ip;
        LB_NEXT;
      LB_CASE(REPORT):
        interpreter.report_error(ip->b, line->texts[ip->target]);
        ++ip;
        LB_NEXT;
      LB_CASE(CALL): {
        const ActionFunction action = kActions[ip->a];
        const ActionArgs args{.kind = ip->target};
        if (in_image && has_trait(action_traits(ip->a), ActionTraits::kMovesCursor)) {
          const std::uint64_t gotos = interpreter.indirect_gotos;
          touch();
          put_cursor();
          action(interpreter, args);
          take_cursor();
          if (interpreter.indirect_gotos != gotos) flags |= kJumped;
        } else {
          action(interpreter, args);
        }
        // An action that ran another line leaves nothing of this one to do.
        if (interpreter.dispatch_count() != dispatches) return CodeEnd::kDone;
        ++ip;
        LB_NEXT;
      }

      LB_CASE(GOTO_LINE):
        if (!value_stack.empty()) LB_FALL_BACK
        goto_found_line(interpreter, jump_target(interpreter, *line, *ip));
        if (interpreter.dispatch_count() != dispatches) return CodeEnd::kDone;
        LB_SKIP_FALLBACK;
        LB_NEXT;
      LB_CASE(GOSUB_LINE):
        if (!value_stack.empty()) LB_FALL_BACK
        gosub_found_line(interpreter, jump_target(interpreter, *line, *ip));
        if (interpreter.dispatch_count() != dispatches) return CodeEnd::kDone;
        LB_SKIP_FALLBACK;
        LB_NEXT;
      LB_CASE(GOTO_IMAGE):
      goto_image:
        if (!value_stack.empty()) LB_FALL_BACK
        if (ip->target == RunImage::kNoLine) {
          interpreter.report(LB_ERROR_GOTO_UNKNOWN_LINE);
          cursor = kNoLine;
          flags |= kMoved;
        } else {
          cursor = ip->target;
          flags |= kMoved | kJumped;
        }
        LB_SKIP_FALLBACK;
        // A GOTO usually ends its line.
        if (ip->op == Opcode::kNEXT_LINE) goto line_done_touched;
        LB_NEXT;
      LB_CASE(GOSUB_IMAGE): {
        if (!value_stack.empty()) LB_FALL_BACK
        touch();
        GosubStack& stack = interpreter.gosub_stack;
        if (ip->target == RunImage::kNoLine) {
          interpreter.report(LB_ERROR_GOSUB_UNKNOWN_LINE);
        } else if (stack.count >= GosubStack::kCapacity) {
          interpreter.report(LB_ERROR_GOSUB_STACK_OVERFLOW);
          cursor = kNoLine;
        } else {
          if (cursor == kNoLine) {
            stack.places[stack.count] = GosubStack::ImagePlace{};
            stack.lines[stack.count++] = GosubStack::kFreeSlot;
          } else {
            stack.places[stack.count] = GosubStack::ImagePlace{image->revision, cursor};
            stack.lines[stack.count++] = lines[cursor].number;
          }
          cursor = ip->target;
        }
        LB_SKIP_FALLBACK;
        LB_NEXT;
      }
      LB_CASE(RETURN): {
        GosubStack& stack = interpreter.gosub_stack;
        if (in_image && stack.count > 0) {
          touch();
          --stack.count;
          const LineNumber caller = stack.lines[stack.count];
          stack.lines[stack.count] = GosubStack::kFreeSlot;
          // Execution resumes after the line that made the call.
          const GosubStack::ImagePlace place = stack.places[stack.count];
          const std::size_t at = place.revision == image->revision ? place.index : image->index_of(caller);
          cursor = at == kNoLine || at + 1 == count ? kNoLine : at + 1;
        } else {
          return_from_gosub(interpreter, ActionArgs{});
        }
        ++ip;
        LB_NEXT;
      }
      LB_CASE(END_RUN):
        if (in_image) {
          move();
          cursor = kNoLine;
        } else {
          end_program(interpreter, ActionArgs{});
        }
        ++ip;
        LB_NEXT;

      LB_CASE(LOOP_ADD):
      LB_CASE(LOOP_SUB): {
        if (!value_stack.empty() || !is_set(ip->a)) LB_FALL_BACK
        // The test line follows the step line.
        const Instruction& test = lines[index + 1].start[1];
        store(ip->a, ip->op == Opcode::kLOOP_ADD ? run_count_loop<'+'>(interpreter, ip->a, ip->number, test)
                                                  : run_count_loop<'-'>(interpreter, ip->a, ip->number, test));
        LB_SKIP_FALLBACK;
        LB_END_OF_LINE_SOON
        LB_NEXT;
      }
      LB_CASE(INC_VAR):
      LB_CASE(DEC_VAR):
        if (!value_stack.empty() || !is_set(ip->a)) LB_FALL_BACK
        variables.value[ip->a] += ip->op == Opcode::kINC_VAR ? 1.0 : -1.0;
        LB_SKIP_FALLBACK;
        LB_NEXT;
      LB_CASE(PRINT_TEXT):
        if (!value_stack.empty()) LB_FALL_BACK
        print_text(interpreter, line->texts[ip->target], ip->a);
        LB_SKIP_FALLBACK;
        LB_NEXT;
      LB_CASE(LET_NUMBER):
        if (!value_stack.empty()) LB_FALL_BACK
        store(ip->a, ip->number);
        LB_SKIP_FALLBACK;
        LB_NEXT;
      LB_CASE(LET_VAR):
        if (!value_stack.empty() || !is_set(ip->b)) LB_FALL_BACK
        store(ip->a, value(ip->b));
        LB_SKIP_FALLBACK;
        LB_NEXT;

// LET V = X op K, LET V = X op Y, LET V = K op X.
#define LB_LET_FORMS(NAME, SYMBOL)                                                     \
  LB_CASE(LET_##NAME##_VK):                                                       \
    if (!value_stack.empty() || !is_set(ip->b)) LB_FALL_BACK                           \
    if (SYMBOL == '/' && is_zero_divisor(ip->number)) LB_FALL_BACK                     \
    store(ip->a, arithmetic(SYMBOL, value(ip->b), ip->number));                        \
    LB_SKIP_FALLBACK;                                                                  \
    LB_END_OF_LINE_SOON                                                                \
    LB_NEXT;                                                                             \
  LB_CASE(LET_##NAME##_VV):                                                       \
    if (!value_stack.empty() || !is_set(ip->b) || !is_set(ip->c)) LB_FALL_BACK         \
    if (SYMBOL == '/' && is_zero_divisor(value(ip->c))) LB_FALL_BACK                   \
    store(ip->a, arithmetic(SYMBOL, value(ip->b), value(ip->c)));                      \
    ip += ip->target;                                                                  \
    LB_END_OF_LINE_SOON                                                                \
    LB_NEXT;                                                                             \
  LB_CASE(LET_##NAME##_KV):                                                       \
    if (!value_stack.empty() || !is_set(ip->b)) LB_FALL_BACK                           \
    if (SYMBOL == '/' && is_zero_divisor(value(ip->b))) LB_FALL_BACK                   \
    store(ip->a, arithmetic(SYMBOL, ip->number, value(ip->b)));                        \
    LB_SKIP_FALLBACK;                                                                  \
    LB_END_OF_LINE_SOON                                                                \
    LB_NEXT;
        LB_LET_FORMS(ADD, '+')
        LB_LET_FORMS(SUB, '-')
        LB_LET_FORMS(MUL, '*')
        LB_LET_FORMS(DIV, '/')
        LB_LET_FORMS(POW, '^')
#undef LB_LET_FORMS

// IF X rel K, IF X rel Y, IF K rel X: true goes on after the fallback,
// false to the target.
#define LB_IF_FORMS(NAME, RELATION)                                                                    \
  LB_CASE(IF_##NAME##_VK):                                                                        \
    if (!value_stack.empty() || !is_set(ip->a)) LB_FALL_BACK                                           \
    ip = compare_values(static_cast<int>(RELATION), value(ip->a), ip->number) ? ip + ip->c : code + ip->target; \
    LB_BOUNDARY_SOON                                                                                   \
    LB_NEXT;                                                                                             \
  LB_CASE(IF_##NAME##_VV):                                                                        \
    if (!value_stack.empty() || !is_set(ip->a) || !is_set(ip->b)) LB_FALL_BACK                         \
    ip = compare_values(static_cast<int>(RELATION), value(ip->a), value(ip->b)) ? ip + ip->c : code + ip->target; \
    LB_BOUNDARY_SOON                                                                                   \
    LB_NEXT;                                                                                             \
  LB_CASE(IF_##NAME##_KV):                                                                        \
    if (!value_stack.empty() || !is_set(ip->a)) LB_FALL_BACK                                           \
    ip = compare_values(static_cast<int>(RELATION), ip->number, value(ip->a)) ? ip + ip->c : code + ip->target; \
    LB_BOUNDARY_SOON                                                                                   \
    LB_NEXT;
        LB_IF_FORMS(LT, Relation::kLess)
        LB_IF_FORMS(LE, Relation::kLessOrEqual)
        LB_IF_FORMS(GT, Relation::kGreater)
        LB_IF_FORMS(GE, Relation::kGreaterOrEqual)
        LB_IF_FORMS(EQ, Relation::kEqual)
        LB_IF_FORMS(NE, Relation::kNotEqual)
#undef LB_IF_FORMS

      LB_CASE(EXPR_VAR):
        if (!value_stack.empty() || !is_set(ip->a)) {
          ip = code + ip->target;
          LB_NEXT;
        }
        fallback = code + ip->target;
        numbers[0] = value(ip->a);
        top = numbers + 1;
        ++ip;
        LB_NEXT;
      LB_CASE(EXPR_NEG_VAR):
        if (!value_stack.empty() || !is_set(ip->a)) {
          ip = code + ip->target;
          LB_NEXT;
        }
        fallback = code + ip->target;
        numbers[0] = apply_sign(-1, value(ip->a));
        top = numbers + 1;
        ++ip;
        LB_NEXT;
      LB_CASE(EXPR_NUMBER):
        if (!value_stack.empty()) {
          ip = code + ip->target;
          LB_NEXT;
        }
        fallback = code + ip->target;
        numbers[0] = ip->number;
        top = numbers + 1;
        ++ip;
        LB_NEXT;
      LB_CASE(T_VAR):
        if (!is_set(ip->a)) LB_REGION_FALLS_BACK
        *top++ = value(ip->a);
        ++ip;
        LB_NEXT;
      LB_CASE(T_NEG_VAR):
        if (!is_set(ip->a)) LB_REGION_FALLS_BACK
        *top++ = apply_sign(-1, value(ip->a));
        ++ip;
        LB_NEXT;
      LB_CASE(T_NUMBER):
        *top++ = ip->number;
        ++ip;
        LB_NEXT;

// An operator on the two top numbers, on the top number and a variable, and
// on the top number and a literal.
#define LB_STEP_FORMS(NAME, SYMBOL)                                    \
  LB_CASE(T_##NAME):                                                   \
    --top;                                                             \
    if (SYMBOL == '/' && is_zero_divisor(*top)) LB_REGION_FALLS_BACK   \
    top[-1] = arithmetic(SYMBOL, top[-1], *top);                       \
    ++ip;                                                              \
    LB_NEXT;                                                             \
  LB_CASE(T_##NAME##_VAR):                                        \
    if (!is_set(ip->a)) LB_REGION_FALLS_BACK                           \
    if (SYMBOL == '/' && is_zero_divisor(value(ip->a))) LB_REGION_FALLS_BACK \
    top[-1] = arithmetic(SYMBOL, top[-1], value(ip->a));               \
    ++ip;                                                              \
    LB_NEXT;                                                             \
  LB_CASE(T_##NAME##_NUMBER):                                     \
    if (SYMBOL == '/' && is_zero_divisor(ip->number)) LB_REGION_FALLS_BACK \
    top[-1] = arithmetic(SYMBOL, top[-1], ip->number);                 \
    ++ip;                                                              \
    LB_NEXT;
        LB_STEP_FORMS(ADD, '+')
        LB_STEP_FORMS(SUB, '-')
        LB_STEP_FORMS(MUL, '*')
        LB_STEP_FORMS(DIV, '/')
        LB_STEP_FORMS(POW, '^')
#undef LB_STEP_FORMS

// A variable or a literal on the left of the top number.
#define LB_LEFT_STEP_FORMS(NAME, SYMBOL)                                  \
  LB_CASE(T_VAR_##NAME):                                                  \
    if (!is_set(ip->a)) LB_REGION_FALLS_BACK                              \
    if (SYMBOL == '/' && is_zero_divisor(top[-1])) LB_REGION_FALLS_BACK   \
    top[-1] = arithmetic(SYMBOL, value(ip->a), top[-1]);                  \
    ++ip;                                                                 \
    LB_NEXT;                                                              \
  LB_CASE(T_NUMBER_##NAME):                                               \
    if (SYMBOL == '/' && is_zero_divisor(top[-1])) LB_REGION_FALLS_BACK   \
    top[-1] = arithmetic(SYMBOL, ip->number, top[-1]);                    \
    ++ip;                                                                 \
    LB_NEXT;
        LB_LEFT_STEP_FORMS(ADD, '+')
        LB_LEFT_STEP_FORMS(SUB, '-')
        LB_LEFT_STEP_FORMS(MUL, '*')
        LB_LEFT_STEP_FORMS(DIV, '/')
        LB_LEFT_STEP_FORMS(POW, '^')
#undef LB_LEFT_STEP_FORMS

      LB_CASE(T_STORE):
        store(ip->a, top[-1]);
        ip = code + ip->target;
        LB_END_OF_LINE_SOON
        LB_NEXT;
      LB_CASE(T_PRINT):
        print_number(interpreter, top[-1], ip->a);
        ip = code + ip->target;
        LB_NEXT;

#define LB_BRANCH_FORM(NAME, RELATION)                                                                 \
  LB_CASE(T_BRANCH_##NAME):                                                                          \
    top -= 2;                                                                                          \
    ip = compare_values(static_cast<int>(RELATION), top[0], top[1]) ? code + ip->next : code + ip->target; \
    LB_NEXT;
        LB_BRANCH_FORM(LT, Relation::kLess)
        LB_BRANCH_FORM(LE, Relation::kLessOrEqual)
        LB_BRANCH_FORM(GT, Relation::kGreater)
        LB_BRANCH_FORM(GE, Relation::kGreaterOrEqual)
        LB_BRANCH_FORM(EQ, Relation::kEqual)
        LB_BRANCH_FORM(NE, Relation::kNotEqual)
#undef LB_BRANCH_FORM
#if !LB_THREADED_DISPATCH
      default:
        __builtin_unreachable();
#endif
    }
  }
#undef LB_FALL_BACK
#undef LB_CASE
#undef LB_NEXT
#if LB_THREADED_DISPATCH
#pragma GCC diagnostic pop
#endif
#undef LB_THREADED_DISPATCH
#undef LB_SKIP_FALLBACK
#undef LB_END_OF_LINE_SOON
#undef LB_BOUNDARY_SOON
#undef LB_GOTO_SOON
#undef LB_REGION_FALLS_BACK
}

// The instruction that stands in the image for one of a line's own.
Instruction in_image(const Instruction& instruction, const RunImage& image) {
  Instruction copy = instruction;
  switch (instruction.op) {
    case Opcode::kGOTO_LINE:
    case Opcode::kGOSUB_LINE: {
      copy.op = instruction.op == Opcode::kGOTO_LINE ? Opcode::kGOTO_IMAGE : Opcode::kGOSUB_IMAGE;
      const std::size_t index = image.index_of(to_line_number(instruction.number));
      copy.target = index == kNoLine ? RunImage::kNoLine : static_cast<std::uint32_t>(index);
      break;
    }
    default:
      break;
  }
  return copy;
}

// Makes the image afresh when the program, the language or a compiled form
// changed, or when enough lines were compiled since it was made.
void refresh_image(Interpreter& interpreter) {
  RunImage& image = interpreter.run_image;
  ProgramStore& program = interpreter.program;
  const bool current = image.revision == program.revision() && image.language == interpreter.language.language &&
                       image.compile_epoch == interpreter.compile_epoch();
  // Making the image costs a pass over the program: lines compiled since are
  // taken in once they are a sixty-fourth of it.
  if (current && image.compiled_since * 64 < image.lines.size() + 1) return;
  image.lines.clear();
  image.lines.reserve(program.count());
  std::vector<std::size_t> starts;
  starts.reserve(program.count());
  image.flat.clear();
  for (auto node = program.begin(); node != program.end(); ++node) {
    const CompiledLine* code = runnable_in_image(interpreter, node);
    image.lines.push_back(RunImage::Entry{node->first, node, code, nullptr});
    starts.push_back(image.flat.size());
    if (code == nullptr) {
      Instruction slow;
      slow.op = Opcode::kSLOW_LINE;
      image.flat.push_back(slow);
    } else {
      image.flat.insert(image.flat.end(), code->code.begin(), code->code.end());
      // Every end of the line goes on with the next line's code, which
      // follows this line's last instruction.
      const std::size_t end = image.flat.size();
      for (std::size_t at = starts.back(); at < end; ++at) {
        Instruction& instruction = image.flat[at];
        if (instruction.op != Opcode::kEND) continue;
        instruction.op = Opcode::kNEXT_LINE;
        instruction.target = static_cast<std::uint32_t>(end - at);
      }
    }
  }
  // With every line placed, the ends of lines and the jumps are made what
  // they stand for in the image.
  for (Instruction& instruction : image.flat) instruction = in_image(instruction, image);
  fuse_count_loops(image, starts);
  for (std::size_t i = 0; i < image.lines.size(); ++i) image.lines[i].start = image.flat.data() + starts[i];
  image.revision = program.revision();
  image.language = interpreter.language.language;
  image.compile_epoch = interpreter.compile_epoch();
  image.compiled_since = 0;
}

}  // namespace

std::size_t RunImage::index_of(LineNumber number) const {
  const auto found = std::lower_bound(lines.begin(), lines.end(), number,
                                      [](const Entry& entry, LineNumber wanted) { return entry.number < wanted; });
  if (found == lines.end() || found->number != number) return kNoLine;
  return static_cast<std::size_t>(found - lines.begin());
}

void run_compiled_line(Interpreter& interpreter, const CompiledLine& line) { run_code(interpreter, &line, nullptr, 0); }

// Runs lines from the run cursor through the image. Answers false, with the
// cursor on it, when the line under the cursor must be run on its own (it
// is not compiled yet, or it can change the program); true when the run is
// over or must stop.
bool run_image(Interpreter& interpreter) {
  refresh_image(interpreter);
  RunImage& image = interpreter.run_image;
  ProgramStore& program = interpreter.program;
  const std::size_t index = image.index_of(program.cursor()->first);
  const RunImage::Entry& entry = image.lines[index];
  if (entry.code == nullptr) {
    if (runnable_in_image(interpreter, entry.node) != nullptr) ++image.compiled_since;
    return false;
  }
  // As a dispatched line would, the run leaves nothing to parse behind it.
  interpreter.note_dispatch();
  return run_code(interpreter, entry.code, &image, index) != CodeEnd::kSlowLine;
}


}  // namespace basic
