#include "shell/shell.h"

#include <new>
#include <sstream>
#include <string>

#include "engine/compiled_line.h"
#include "engine/engine.h"
#include "shell/tab_completion.h"
#include "statements/save_load.h"

namespace basic {

Shell::Shell(Interpreter& interpreter)
    : Shell(interpreter, std::make_unique<StreamLineReader>(interpreter.in, interpreter.out, interpreter.interrupted)) {}

Shell::Shell(Interpreter& interpreter, std::unique_ptr<LineReader> reader)
    : interpreter_(interpreter), reader_(std::move(reader)) {
  if (reader_->reads_answers()) {
    LineReader* const answers = reader_.get();
    TerminalHooks hooks;
    hooks.read_answer = [answers](std::string& line) { return answers->read_answer(line); };
    hooks.mark_line_start = [answers] { answers->mark_line_start(); };
    interpreter_.set_terminal(std::move(hooks));
  }
  reader_->set_tab_completer([&program = interpreter_.program](std::string_view before, std::string_view after) {
    return complete_at_tab(program, before, after);
  });
}

void Shell::run_session() {
  greet();
  run_prompt_loop();
}

void Shell::greet() {
  print_banner(interpreter_.out);
  interpreter_.out << "  " << interpreter_.language.ui_text(LB_UI_HINT) << "\n\n";
}

void Shell::run_prompt_loop() {
  std::ostream& out = interpreter_.out;
  // Room for the longest line a reader hands over (one character too many
  // and the line feed), taken before any is read, so that reading a line
  // needs no more memory.
  std::string line;
  line.reserve(kMaxLineLength + 2);
  while (interpreter_.running) {
    ReadResult read = ReadResult::kEnd;
    try {
      read = reader_->read_line("> ", line);
    } catch (const std::bad_alloc&) {
      // The line editor could not hold the line: it is dropped.
      interpreter_.report_out_of_memory();
      continue;
    }
    if (ending()) break;
    if (read == ReadResult::kInterrupted) {
      // Ctrl-C at the prompt drops what was typed.
      interpreter_.interrupted.store(false, std::memory_order_relaxed);
      out << '\n';
      continue;
    }
    if (read == ReadResult::kEnd) {
      // End of input: leave as EXIT would. At a terminal, end the prompt line.
      if (interpreter_.options.input_is_terminal) out << '\n';
      if (stops_for_unsaved_work(interpreter_)) continue;
      break;
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.size() > kMaxLineLength) {
      // Cut short, it could run or store something else than was typed.
      interpreter_.report(LB_ERROR_LINE_TOO_LONG);
    } else {
      run_line(line);
    }
    if (interpreter_.output_failed()) break;  // nobody can read what comes next
    if (ending()) break;
  }
  out.flush();
}

int Shell::run_script() {
  const bool interrupted = run_line("RUN");
  interpreter_.out.flush();
  interpreter_.check_output();
  if (ending()) return 128 + interpreter_.ending_signal.load(std::memory_order_relaxed);
  if (interrupted) return 130;  // as a shell reports a process ended by SIGINT
  return interpreter_.errors_reported() > 0 || interpreter_.output_failed() ? 1 : 0;
}

void Shell::disassemble_program() {
  std::ostream& out = interpreter_.out;
  // Every line is compiled as a run would compile it, then laid out in the
  // image as the run finds it.
  for (auto node = interpreter_.program.begin(); node != interpreter_.program.end(); ++node) {
    const std::string& text = node->second.line.text;
    if (is_numbered_text(text)) continue;
    node->second.compiled = std::make_shared<const CompiledLine>(compile_line(text));
  }
  refresh_image(interpreter_);
  out << disassemble_image(interpreter_.engine().run_image);
  out.flush();
}

bool Shell::run_line(std::string_view line) {
  const bool interrupted = interpreter_.run_typed_line(line);
  // SIGTERM or SIGHUP stopped it: no break to report, the process ends.
  if (interrupted && !ending()) report_break();
  return interrupted;
}

bool Shell::ending() const { return interpreter_.ending_signal.load(std::memory_order_relaxed) != 0; }

void Shell::report_break() {
  std::ostream& out = interpreter_.out;
  out << '\n';
  write_break_line(out, interpreter_.language.language, interpreter_.stored_line_running);
  out.flush();
  interpreter_.interrupted.store(false, std::memory_order_relaxed);
}

}  // namespace basic
