// The runner of stored lines: how a stored line is executed (from its text
// the first time, compiled from then on), the RUN loop, and the rule of
// where the run goes after a line; and the engine's side of the
// Interpreter, which the runtime holds through its handle.
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "engine/compiled_line.h"
#include "engine/engine.h"
#include "runtime/interpreter.h"

namespace basic {

void EngineDeleter::operator()(Engine* engine) const noexcept { std::default_delete<Engine>()(engine); }

EngineHandle make_engine() { return EngineHandle(std::make_unique<Engine>().release()); }

namespace {

// Runs the line under the cursor by `run`, then moves the cursor on: to the
// next line, unless the line moved it or changed the GOSUB stack; a line
// that begins with GOTO and jumped or changed the program stays where it is
// (10 GOTO 10 loops). A GOTO line that neither jumped nor changed anything
// would only repeat its error for ever, so it moves on. A run that goes
// back to the line or an earlier one makes a turn.
template <typename Run>
void run_line_and_move_on(Interpreter& interpreter, Run run) {
  ProgramStore& program = interpreter.program;
  const LineNumber number = program.cursor()->first;
  interpreter.stored_line_running = number;
  const std::size_t gosub_count = interpreter.gosub_stack.count;
  const std::uint64_t gotos = interpreter.indirect_gotos;
  const std::uint64_t revision = program.revision();
  run();
  const bool moved =
      !program.has_cursor() || program.cursor()->first != number || interpreter.gosub_stack.count != gosub_count;
  if (!moved) {
    const bool jumped = interpreter.indirect_gotos != gotos;
    const bool changed = program.revision() != revision;
    if (!((jumped || changed) && begins_with_goto(program.cursor()->second.line.text))) {
      program.set_cursor(std::next(program.cursor()));
    }
  }
  if (program.has_cursor() && program.cursor()->first <= number) interpreter.turn();
}

}  // namespace

void Interpreter::dispatch_stored_line(ProgramStore::Cursor line) {
  ProgramNode& node = line->second;
  const std::string& text = node.line.text;
  // A stored text that is itself a numbered line goes to the store. (A
  // program that does nothing but store and remove lines, such as 20 25 25,
  // which stores a line 25 that removes itself and sends the run back to
  // line 20, turns like any loop and is stopped like any runaway program.)
  if (path == ExecutionPath::kPlain || is_numbered_text(text)) {
    dispatch_line(text);
    return;
  }
  if (!node.compiled) {
    // Compiling costs several runs of a line: a line that runs once (a long
    // program run through once) is not worth it.
    if (!node.ran_once) {
      node.ran_once = true;
      dispatch_line(text);
      return;
    }
    node.compiled = std::make_shared<const CompiledLine>(compile_line(text));
  }
  if (node.compiled->runs_from_text) {
    dispatch_line(text);
    return;
  }
  note_dispatch();
  // A line that may change the program, itself included, while it runs is
  // held here until it is done.
  const CompiledLine& compiled = *node.compiled;
  if (compiled.edits_program || (compiled.runs_lines && mode == LB_MODE_DIRECT)) {
    const std::shared_ptr<const CompiledLine> held = node.compiled;
    run_compiled_line(*this, *held);
  } else {
    run_compiled_line(*this, compiled);
  }
}

void Interpreter::run_stored_lines() {
  while (program.has_cursor() && !stop_requested()) {
    if (line_watch_armed_) {
      run_watched_line();
      continue;
    }
    if (path == ExecutionPath::kCompiled && run_image(*this)) continue;
    // The image left at a turn for a watcher armed meanwhile.
    if (line_watch_armed_) continue;
    const ProgramStore::Cursor node = program.cursor();
    run_line_and_move_on(*this, [&] { dispatch_stored_line(node); });
  }
}

void Interpreter::run_watched_line() {
  const LineNumber number = program.cursor()->first;
  // A break while the watcher waits names the line the run stands at.
  stored_line_running = number;
  line_watch_(number);
  // The watcher may have stopped the work, or moved or cleared the cursor
  // (a typed GOTO or END, the line deleted): it is told of the new line.
  if (stop_requested() || !program.has_cursor() || program.cursor()->first != number) return;
  const ProgramStore::Cursor node = program.cursor();
  run_line_and_move_on(*this, [&] { dispatch_stored_line(node); });
}

void Interpreter::run_paused_line(std::string_view line) {
  const std::optional<LineNumber> running = stored_line_running;
  const ExecutionMode paused_mode = mode;
  // Its errors are a typed line's, not the paused line's.
  stored_line_running.reset();
  try {
    dispatch_line(line.substr(0, line.find('\0')));
  } catch (const std::bad_alloc&) {
    report_out_of_memory();
  }
  // What the line left behind is not the run's.
  value_stack.purge();
  parser.reset();
  mode = paused_mode;
  stored_line_running = running;
}

void run_rest_of_line(Interpreter& interpreter, std::size_t generic) {
  // Held, as a line that may change the program is held while it runs.
  const std::shared_ptr<const CompiledLine> line = interpreter.program.cursor()->second.compiled;
  run_line_and_move_on(interpreter, [&] { run_compiled_line(interpreter, *line, generic); });
}

std::optional<LineNumber> Interpreter::current_line() const {
  if (!engine_ || image_place_ == nullptr) return stored_line_running;
  const RunImage& run_image = engine_->run_image;
  const std::size_t line = run_image.line_at(static_cast<CodePlace>(image_place_ - run_image.code.data()));
  if (line >= run_image.lines.size()) return stored_line_running;
  return run_image.lines[line].number;
}

}  // namespace basic
