// Running compiled code: one dispatch loop, one short case per instruction,
// for a line's generic code run on its own and for the run image, where the
// code goes from line to line with no bookkeeping between them.
#include <optional>

#include "statements/commands.h"
#include "engine/compiled_line.h"
#include "engine/engine.h"
#include "statements/console.h"
#include "statements/evaluation.h"
#include "statements/flow.h"
#include "runtime/interpreter.h"
#include "engine/loops.h"
#include "statements/operands.h"
#include "statements/program_editing.h"
#include "statements/save_load.h"
#include "statements/error_report.h"
#include "statements/stack_dump.h"

namespace basic {

namespace {

// How a run of code ended.
// Looks for a stop after which the run image's code is left and entered
// again: a few thousand turns, so that the cost is nothing.
constexpr int kLooksPerEntry = 64;

struct CodeExit {
  enum class Kind {
    kDone,     // the line is done (an action may have run another line), or the run is over
    kStopped,  // the work must stop
    kSlowLine,  // the run loop runs the line at `at`: the image has no code for it, or a watcher is armed
    kGeneric,   // values were left on the value stack: `line` goes on as calls from `generic`
    // A run of many turns is left now and then at a turn and entered again
    // at `at` (a line's start): where code is compiled in tiers (a browser's
    // WebAssembly), a long run then moves to the better code once it is
    // ready, instead of staying in the code it began in.
    kTurned,
  } kind = Kind::kDone;
  const Instruction* at = nullptr;  // where the code was
  std::size_t generic = 0;
};

// The dispatch: with GCC and Clang, a jump through a table of labels at the
// end of each instruction (as Lua's interpreter does); otherwise a switch.
// WebAssembly has no such jump: there a table of labels becomes a switch
// over label numbers, one step longer than a switch over opcodes.
#if defined(__GNUC__) && !defined(__EMSCRIPTEN__)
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

// The one dispatch loop, from `start` in `code` (a line's generic code, or
// the image when `image` is given) until the line or the run is done. It is
// made twice, the same code: one copy runs the image (kForImage), the other
// a line's generic code. Nothing the image runs waits for input or for time
// (a line that can leaves the image), so where a wait must put the stack
// away and take it back (the web page's build without shared memory, made
// with Asyncify, see CMakeLists.txt), the copy that runs the loops is left
// without the means to, which would slow every loop down.
template <bool kForImage>
CodeExit run_code(Interpreter& interpreter, const Instruction* code, const RunImage* image,
                  const std::vector<std::string_view>& texts, const Instruction* start) {
  const std::uint64_t dispatches = interpreter.dispatch_count();
  VariableTable& variables = interpreter.variables;
  const ValueStack& value_stack = interpreter.value_stack;
  const Instruction* ip = start;
  // Turns left before the reasons to stop are looked at, kept here while
  // the code runs.
  std::uint64_t ticks = interpreter.ticks();
  // Looks for a stop made since the code was entered.
  int looks = 0;
  // The numbers of an expression region, and where it falls back.
  double numbers[ValueStack::kCapacity];
  double* top = numbers;
  const Instruction* fallback = nullptr;
  CodeExit exit;

  auto is_set = [&](std::uint8_t variable) { return variables.is_set[variable]; };
  auto value = [&](std::uint8_t variable) { return variables.value[variable]; };
  auto store = [&](std::uint8_t variable, double number) {
    variables.value[variable] = number;
    variables.is_set[variable] = true;
  };
  // (ip and ticks are used by no lambda, so that they can stay in
  // registers.)
// Where a report or a break finds the line that runs.
#define LB_NOTE_PLACE \
  if (image != nullptr) interpreter.note_image_place(ip);
// A turn: the run goes back to its line or an earlier one, the one whose
// code begins at `place`. A line watcher armed at the look leaves the image
// there, for the run loop to run line by line; and every kLooksPerEntry
// looks the code is left there and entered again (see CodeExit::kTurned).
#define LB_TURN_TO(place)                                            \
  if (--ticks == 0) {                                                \
    interpreter.set_ticks(0);                                        \
    const bool stop = interpreter.look_for_stop();                   \
    ticks = interpreter.ticks();                                     \
    if (stop) goto stopped;                                          \
    const bool watched = interpreter.line_watch_armed();             \
    if (watched || ++looks == kLooksPerEntry) {                      \
      ip = code + (place);                                           \
      if (ip->op == Opcode::kRUN_OVER) goto run_over;                \
      exit.kind = watched ? CodeExit::Kind::kSlowLine : CodeExit::Kind::kTurned; \
      exit.at = ip;                                                  \
      goto leave;                                                    \
    }                                                                \
  }
// GOSUB to a literal: the caller and the place of its next line are
// pushed; error 24, when the stack is full, ends the run (push_return
// reports it, failing again).
#define LB_GOSUB                                                                        \
  {                                                                                     \
    const GosubStack::ImagePlace back{image->made, ip->return_place()};                 \
    if (!interpreter.gosub_stack.push(ip->caller(), back)) {                            \
      LB_NOTE_PLACE                                                                     \
      (void)push_return(interpreter, ip->caller(), back);                               \
      goto run_over;                                                                    \
    }                                                                                   \
  }

// A check of a fused form failed: its calls are made one by one.
#define LB_FALL_BACK            \
  {                             \
    ip = code + ip->fallback(); \
    LB_NEXT;                    \
  }
// A region's check failed: its calls are made one by one.
#define LB_REGION_FALLS_BACK \
  {                          \
    ip = fallback;           \
    LB_NEXT;                 \
  }
// After an action, or a print that saw the work must stop (Ctrl-C, the end
// of INPUT's input, an output that failed): the code stops right there, so
// that the break names this line.
#define LB_STOP_SOON \
  if (interpreter.stop_requested()) goto stopped;

#if LB_THREADED_DISPATCH
  static const void* const kCode[] = {
#define LB_OP(name, format, effect) &&op_##name,
#include "engine/opcodes.def"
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
        goto done;
      LB_CASE(BOUNDARY):
        LB_STOP_SOON
        ++ip;
        LB_NEXT;
      LB_CASE(IF_FALSE): {
        LB_NOTE_PLACE
        bool truth = false;
        if_condition(interpreter, ActionArgs{.kind = 0, .flag = &truth});
        ip = truth ? ip + 1 : code + ip->target();
        LB_NEXT;
      }
      LB_CASE(PUSH_VAR):
        LB_NOTE_PLACE
        push_variable(interpreter, ActionArgs{.symbol = static_cast<char>('A' + ip->variable()), .mode = ip->use()});
        ++ip;
        LB_NEXT;
      LB_CASE(PUSH_NUMBER):
        push_number(interpreter, ActionArgs{.number = ip->number()});
        ++ip;
        LB_NEXT;
      LB_CASE(PUSH_STRING):
        push_string(interpreter, ActionArgs{.text = texts[ip->text()]});
        ++ip;
        LB_NEXT;
      LB_CASE(PUSH_RANDOM):
        push_random(interpreter, ActionArgs{});
        ++ip;
        LB_NEXT;
      LB_CASE(OPERATOR):
        LB_NOTE_PLACE
        apply_operator(interpreter, ActionArgs{.symbol = ip->symbol()});
        ++ip;
        LB_NEXT;
      LB_CASE(RELOP):
        LB_NOTE_PLACE
        apply_relop(interpreter, ActionArgs{.mode = ip->relation()});
        ++ip;
        LB_NEXT;
      LB_CASE(PRINT):
        LB_NOTE_PLACE
        print_item(interpreter, ActionArgs{.kind = ip->kind(), .mode = ip->follow()});
        LB_STOP_SOON
        ++ip;
        LB_NEXT;
      LB_CASE(REPORT):
        LB_NOTE_PLACE
        report_error(interpreter, ActionArgs{.kind = ip->message(), .text = texts[ip->text()], .code = ip->code()});
        ++ip;
        LB_NEXT;
      LB_CASE(CALL):
        LB_NOTE_PLACE
        kActionFunctions[ip->slot()](interpreter, ActionArgs{.kind = ip->kind()});
        // An action that ran another line leaves nothing of this one to do.
        if (interpreter.dispatch_count() != dispatches) goto done;
        LB_STOP_SOON
        ++ip;
        LB_NEXT;

      LB_CASE(GUARD):
        if (!value_stack.empty()) goto values_left;
        ++ip;
        LB_NEXT;
      LB_CASE(RESUME):
        if (!value_stack.empty()) goto values_left;
        ip = code + ip->target();
        LB_NEXT;
      LB_CASE(JUMP):
        ip = code + ip->target();
        LB_NEXT;
      LB_CASE(GOTO):
        ip = code + ip->line_place();
        LB_NEXT;
      LB_CASE(GOTO_BACK):
        LB_TURN_TO(ip->line_place())
        ip = code + ip->line_place();
        LB_NEXT;
      LB_CASE(GOTO_UNKNOWN):
        LB_NOTE_PLACE
        interpreter.report(LB_ERROR_GOTO_UNKNOWN_LINE);
        goto run_over;
      LB_CASE(GOSUB):
        LB_GOSUB
        ip = code + ip->line_place();
        LB_NEXT;
      LB_CASE(GOSUB_BACK):
        // The call is made before the turn, as the run loop counts a turn
        // after the line that made it.
        LB_GOSUB
        LB_TURN_TO(ip->line_place())
        ip = code + ip->line_place();
        LB_NEXT;
      LB_CASE(GOSUB_UNKNOWN):
        LB_NOTE_PLACE
        interpreter.report(LB_ERROR_GOSUB_UNKNOWN_LINE);
        ++ip;
        LB_NEXT;
      LB_CASE(RETURN): {
        const std::optional<GosubStack::Entry> caller = interpreter.gosub_stack.pop();
        if (!caller) {
          // pop_return reports it, failing again.
          LB_NOTE_PLACE
          (void)pop_return(interpreter);
          ++ip;
          LB_NEXT;
        }
        // Execution goes on after the line that made the call.
        CodePlace place = caller->place.index;
        if (caller->place.image != image->made) {
          const std::size_t at = image->index_of(caller->line);
          if (at == RunImage::kNoLine) goto run_over;
          place = image->starts[at + 1];
        }
        if (place <= ip->line_start()) {
          LB_TURN_TO(place)
        }
        ip = code + place;
        LB_NEXT;
      }
      LB_CASE(END_RUN):
        goto run_over;
      LB_CASE(SLOW_LINE):
        exit.kind = CodeExit::Kind::kSlowLine;
        exit.at = ip;
        goto leave;
      LB_CASE(RUN_OVER):
        goto run_over;

      LB_CASE(INC_VAR):
        if (!is_set(ip->variable())) LB_FALL_BACK
        variables.value[ip->variable()] += 1.0;
        ++ip;
        LB_NEXT;
      LB_CASE(DEC_VAR):
        if (!is_set(ip->variable())) LB_FALL_BACK
        variables.value[ip->variable()] -= 1.0;
        ++ip;
        LB_NEXT;
      LB_CASE(PRINT_TEXT):
        LB_NOTE_PLACE
        print_text(interpreter, texts[ip->text()], ip->follow());
        LB_STOP_SOON
        ++ip;
        LB_NEXT;
      LB_CASE(PRINT_END):
        LB_NOTE_PLACE
        finish_print(interpreter, ip->follow(), PrintedItem::kNone);
        LB_STOP_SOON
        ++ip;
        LB_NEXT;
      LB_CASE(LET_NUMBER):
        store(ip->variable(), ip->number());
        ++ip;
        LB_NEXT;
      LB_CASE(LET_VAR):
        if (!is_set(ip->left())) LB_FALL_BACK
        store(ip->variable(), value(ip->left()));
        ++ip;
        LB_NEXT;

// LET V = X op K, LET V = X op Y, LET V = K op X.
#define LB_LET_FORMS(NAME, SYMBOL)                                                     \
  LB_CASE(LET_##NAME##_VK):                                                            \
    if (!is_set(ip->left())) LB_FALL_BACK                                              \
    if (SYMBOL == '/' && is_zero_divisor(ip->number())) LB_FALL_BACK                   \
    store(ip->variable(), arithmetic(SYMBOL, value(ip->left()), ip->number()));        \
    ++ip;                                                                              \
    LB_NEXT;                                                                           \
  LB_CASE(LET_##NAME##_VV):                                                            \
    if (!is_set(ip->left()) || !is_set(ip->right())) LB_FALL_BACK                      \
    if (SYMBOL == '/' && is_zero_divisor(value(ip->right()))) LB_FALL_BACK             \
    store(ip->variable(), arithmetic(SYMBOL, value(ip->left()), value(ip->right())));  \
    ++ip;                                                                              \
    LB_NEXT;                                                                           \
  LB_CASE(LET_##NAME##_KV):                                                            \
    if (!is_set(ip->left())) LB_FALL_BACK                                              \
    if (SYMBOL == '/' && is_zero_divisor(value(ip->left()))) LB_FALL_BACK              \
    store(ip->variable(), arithmetic(SYMBOL, ip->number(), value(ip->left())));        \
    ++ip;                                                                              \
    LB_NEXT;
        LB_LET_FORMS(ADD, '+')
        LB_LET_FORMS(SUB, '-')
        LB_LET_FORMS(MUL, '*')
        LB_LET_FORMS(DIV, '/')
        LB_LET_FORMS(POW, '^')
#undef LB_LET_FORMS

// IF X rel K, IF X rel Y, IF K rel X: true goes on, false to the target;
// and the same with the jump of THEN GOTO.
#define LB_TAKE_JUMP        \
  {                         \
    if (ip->turns()) {      \
      LB_TURN_TO(ip->jump()) \
    }                       \
    ip = code + ip->jump(); \
    LB_NEXT;                \
  }
#define LB_IF_FORMS(NAME, RELATION)                                                                         \
  LB_CASE(IF_##NAME##_VK_JUMP):                                                                             \
    if (!is_set(ip->tested())) LB_FALL_BACK                                                                 \
    if (compare_values(static_cast<int>(RELATION), value(ip->tested()), ip->number())) LB_TAKE_JUMP         \
    ip = code + ip->otherwise();                                                                            \
    LB_NEXT;                                                                                                \
  LB_CASE(IF_##NAME##_VV_JUMP):                                                                             \
    if (!is_set(ip->tested()) || !is_set(ip->right())) LB_FALL_BACK                                         \
    if (compare_values(static_cast<int>(RELATION), value(ip->tested()), value(ip->right()))) LB_TAKE_JUMP   \
    ip = code + ip->otherwise();                                                                            \
    LB_NEXT;                                                                                                \
  LB_CASE(IF_##NAME##_KV_JUMP):                                                                             \
    if (!is_set(ip->tested())) LB_FALL_BACK                                                                 \
    if (compare_values(static_cast<int>(RELATION), ip->number(), value(ip->tested()))) LB_TAKE_JUMP         \
    ip = code + ip->otherwise();                                                                            \
    LB_NEXT;                                                                                                \
  LB_CASE(IF_##NAME##_VK):                                                                                  \
    if (!is_set(ip->tested())) LB_FALL_BACK                                                                 \
    ip = compare_values(static_cast<int>(RELATION), value(ip->tested()), ip->number()) ? ip + 1 : code + ip->otherwise(); \
    LB_NEXT;                                                                                                \
  LB_CASE(IF_##NAME##_VV):                                                                                  \
    if (!is_set(ip->tested()) || !is_set(ip->right())) LB_FALL_BACK                                         \
    ip = compare_values(static_cast<int>(RELATION), value(ip->tested()), value(ip->right())) ? ip + 1 : code + ip->otherwise(); \
    LB_NEXT;                                                                                                \
  LB_CASE(IF_##NAME##_KV):                                                                                  \
    if (!is_set(ip->tested())) LB_FALL_BACK                                                                 \
    ip = compare_values(static_cast<int>(RELATION), ip->number(), value(ip->tested())) ? ip + 1 : code + ip->otherwise(); \
    LB_NEXT;
        LB_EACH_RELATION(LB_IF_FORMS)
#undef LB_IF_FORMS
#undef LB_TAKE_JUMP

      LB_CASE(EXPR_VAR):
        if (!is_set(ip->variable())) LB_FALL_BACK
        fallback = code + ip->fallback();
        numbers[0] = value(ip->variable());
        top = numbers + 1;
        ++ip;
        LB_NEXT;
      LB_CASE(EXPR_NEG_VAR):
        if (!is_set(ip->variable())) LB_FALL_BACK
        fallback = code + ip->fallback();
        numbers[0] = apply_sign(-1, value(ip->variable()));
        top = numbers + 1;
        ++ip;
        LB_NEXT;
      LB_CASE(EXPR_NUMBER):
        fallback = code + ip->fallback();
        numbers[0] = ip->number();
        top = numbers + 1;
        ++ip;
        LB_NEXT;
      LB_CASE(REGION_VAR):
        if (!is_set(ip->variable())) LB_REGION_FALLS_BACK
        *top++ = value(ip->variable());
        ++ip;
        LB_NEXT;
      LB_CASE(REGION_NEG_VAR):
        if (!is_set(ip->variable())) LB_REGION_FALLS_BACK
        *top++ = apply_sign(-1, value(ip->variable()));
        ++ip;
        LB_NEXT;
      LB_CASE(REGION_NUMBER):
        *top++ = ip->number();
        ++ip;
        LB_NEXT;

// An operator on the two top numbers, on the top number and a variable, and
// on the top number and a literal.
#define LB_STEP_FORMS(NAME, SYMBOL)                                                  \
  LB_CASE(REGION_##NAME):                                                            \
    --top;                                                                           \
    if (SYMBOL == '/' && is_zero_divisor(*top)) LB_REGION_FALLS_BACK                 \
    top[-1] = arithmetic(SYMBOL, top[-1], *top);                                     \
    ++ip;                                                                            \
    LB_NEXT;                                                                         \
  LB_CASE(REGION_##NAME##_VAR):                                                      \
    if (!is_set(ip->variable())) LB_REGION_FALLS_BACK                                \
    if (SYMBOL == '/' && is_zero_divisor(value(ip->variable()))) LB_REGION_FALLS_BACK \
    top[-1] = arithmetic(SYMBOL, top[-1], value(ip->variable()));                    \
    ++ip;                                                                            \
    LB_NEXT;                                                                         \
  LB_CASE(REGION_##NAME##_NUMBER):                                                   \
    if (SYMBOL == '/' && is_zero_divisor(ip->number())) LB_REGION_FALLS_BACK         \
    top[-1] = arithmetic(SYMBOL, top[-1], ip->number());                             \
    ++ip;                                                                            \
    LB_NEXT;
        LB_STEP_FORMS(ADD, '+')
        LB_STEP_FORMS(SUB, '-')
        LB_STEP_FORMS(MUL, '*')
        LB_STEP_FORMS(DIV, '/')
        LB_STEP_FORMS(POW, '^')
#undef LB_STEP_FORMS

// A variable or a literal on the left of the top number.
#define LB_LEFT_STEP_FORMS(NAME, SYMBOL)                                \
  LB_CASE(REGION_VAR_##NAME):                                           \
    if (!is_set(ip->variable())) LB_REGION_FALLS_BACK                   \
    if (SYMBOL == '/' && is_zero_divisor(top[-1])) LB_REGION_FALLS_BACK \
    top[-1] = arithmetic(SYMBOL, value(ip->variable()), top[-1]);       \
    ++ip;                                                               \
    LB_NEXT;                                                            \
  LB_CASE(REGION_NUMBER_##NAME):                                        \
    if (SYMBOL == '/' && is_zero_divisor(top[-1])) LB_REGION_FALLS_BACK \
    top[-1] = arithmetic(SYMBOL, ip->number(), top[-1]);                \
    ++ip;                                                               \
    LB_NEXT;
        LB_LEFT_STEP_FORMS(ADD, '+')
        LB_LEFT_STEP_FORMS(SUB, '-')
        LB_LEFT_STEP_FORMS(MUL, '*')
        LB_LEFT_STEP_FORMS(DIV, '/')
        LB_LEFT_STEP_FORMS(POW, '^')
#undef LB_LEFT_STEP_FORMS

      LB_CASE(REGION_STORE):
        store(ip->variable(), top[-1]);
        ++ip;
        LB_NEXT;
      LB_CASE(REGION_PRINT):
        LB_NOTE_PLACE
        print_number(interpreter, top[-1], ip->follow());
        LB_STOP_SOON
        ++ip;
        LB_NEXT;

#define LB_BRANCH_FORM(NAME, RELATION)                                                       \
  LB_CASE(REGION_BRANCH_##NAME):                                                             \
    top -= 2;                                                                                \
    ip = compare_values(static_cast<int>(RELATION), top[0], top[1]) ? ip + 1 : code + ip->target(); \
    LB_NEXT;
        LB_EACH_RELATION(LB_BRANCH_FORM)
#undef LB_BRANCH_FORM

// The step of a count loop, then as many passes as the turn count allows
// before the turn at which the reasons to stop are looked at: that turn, and
// the rest of the loop, run as usual through the test line that follows.
#define LB_LOOP_FORM(NAME, SYMBOL)                                                                 \
  LB_CASE(LOOP_##NAME): {                                                                          \
    if (!is_set(ip->variable())) LB_FALL_BACK                                                      \
    double step = ip->number();                                                                    \
    if (ip->step_variable() != kNoVariable) {                                                      \
      if (!is_set(ip->step_variable())) LB_FALL_BACK                                               \
      step = value(ip->step_variable());                                                           \
    }                                                                                              \
    double result = arithmetic(SYMBOL, value(ip->variable()), step);                               \
    ticks -= run_count_loop(variables, SYMBOL, result, step, ip[1], ticks - 1);                    \
    variables.value[ip->variable()] = result;                                                      \
    ++ip;                                                                                          \
    LB_NEXT;                                                                                       \
  }
        LB_LOOP_FORM(ADD, '+')
        LB_LOOP_FORM(SUB, '-')
#undef LB_LOOP_FORM
      LB_CASE(STEP_LOOP): {
        const StepLoop& loop = image->loops[ip->loop()];
        if (!step_loop_ready(variables, loop)) {
          // Only the first step runs here; the others check their own operands.
          if (!run_loop_step(variables, loop.steps.front())) LB_FALL_BACK
          ++ip;
          LB_NEXT;
        }
        ticks -= run_step_loop(variables, loop, ticks - 1);
        ip = code + loop.test;
        LB_NEXT;
      }
#if !LB_THREADED_DISPATCH
      default:
        __builtin_unreachable();
#endif
    }
  }

// The ways out, shared by the cases above.
values_left:
  exit.kind = CodeExit::Kind::kGeneric;
  exit.at = ip;
  exit.generic = ip->generic();
  goto leave;
stopped:
  exit.kind = CodeExit::Kind::kStopped;
  exit.at = ip;
  goto leave;
run_over:
  interpreter.program.clear_cursor();
  exit.at = ip;
  goto leave;
done:
leave:
  interpreter.set_ticks(ticks);
  return exit;
#undef LB_FALL_BACK
#undef LB_NOTE_PLACE
#undef LB_TURN_TO
#undef LB_GOSUB
#undef LB_REGION_FALLS_BACK
#undef LB_STOP_SOON
#undef LB_CASE
#undef LB_NEXT
#if LB_THREADED_DISPATCH
#pragma GCC diagnostic pop
#endif
#undef LB_THREADED_DISPATCH
}

}  // namespace

void run_compiled_line(Interpreter& interpreter, const CompiledLine& line, std::size_t first) {
  std::vector<std::string_view> texts(line.texts.begin(), line.texts.end());
  run_code<false>(interpreter, line.generic.data(), nullptr, texts, line.generic.data() + first);
}

bool run_image(Interpreter& interpreter) {
  refresh_image(interpreter);
  Engine& engine = interpreter.engine();
  RunImage& image = engine.run_image;
  ProgramStore& program = interpreter.program;
  const std::size_t index = image.index_of(program.cursor()->first);
  const RunImage::Entry& entry = image.lines[index];
  if (entry.code == nullptr) {
    const CompiledLine* compiled = entry.node->second.compiled.get();
    if (compiled != nullptr && runs_in_image(*compiled)) ++image.compiled_since;
    return false;
  }
  // The straight path runs only with the value stack empty.
  if (!interpreter.value_stack.empty()) return false;
  // As a dispatched line would, the run leaves nothing to parse behind it.
  interpreter.note_dispatch();
  const Instruction* const code = image.code.data();
  CodeExit exit = run_code<true>(interpreter, code, &image, image.texts, code + image.starts[index]);
  while (exit.kind == CodeExit::Kind::kTurned) exit = run_code<true>(interpreter, code, &image, image.texts, exit.at);
  interpreter.note_image_place(nullptr);
  if (exit.kind == CodeExit::Kind::kDone) {
    // The run is over; a break or error after it names the last line run.
    interpreter.stored_line_running = image.lines[std::min(image.line_at(static_cast<CodePlace>(exit.at - code)),
                                                    image.lines.size() - 1)]
                                   .number;
    return true;
  }
  const RunImage::Entry& at = image.lines[image.line_at(static_cast<CodePlace>(exit.at - code))];
  interpreter.stored_line_running = at.number;
  program.set_cursor(at.node);
  switch (exit.kind) {
    case CodeExit::Kind::kSlowLine:
      return false;
    case CodeExit::Kind::kGeneric:
      run_rest_of_line(interpreter, exit.generic);
      return true;
    default:
      return true;
  }
}

}  // namespace basic
