// The prompt loop and the line dispatcher.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "lexer/tokenizer.h"
#include "exec/compiled_line.h"
#include "shell/interpreter.h"

namespace basic {

ReadResult StreamLineReader::read_line(const char* prompt, std::string& line) {
  out_ << prompt;
  line.clear();
  std::streambuf* buffer = in_.rdbuf();
  if (buffer == nullptr) return ReadResult::kEnd;
  // The prompt must be seen before the read waits; input that is already
  // buffered (a program file) needs no write per line.
  if (buffer->in_avail() <= 0) out_.flush();
  while (line.size() < kMaxLineLength) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      if (interrupted_.load(std::memory_order_relaxed)) return ReadResult::kInterrupted;
      in_.setstate(std::ios::eofbit);
      break;
    }
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return line.empty() ? ReadResult::kEnd : ReadResult::kLine;
}

void Interpreter::dispatch_line(std::string_view text) {
  // `text` is read only until it is tokenized: the statements of the line may
  // change the stored line it came from.
  ++dispatch_count_;
  parser.reset();
  if (std::optional<ProgramLine> line = split_line_number(text)) {
    ActionArgs args;
    args.line = &*line;
    actions.call(LB_ACTION_STORE_LINE, *this, args);
    return;
  }
  tokenize(text, parser.tokens(), language);
  parser.parse_line();
}

void Interpreter::dispatch_stored_line(ProgramStore::Cursor line) {
  ProgramNode& node = line->second;
  const std::string& text = node.line.text;
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
    // A stored text that is itself a numbered line goes to the store. That
    // runs no statement, but counts as one: a program that does nothing
    // but store and remove lines (20 25 25 stores a line 25 that removes
    // itself, which sends the run back to line 20) is stopped like any
    // other runaway program.
    if (statement_boundary()) return;
    dispatch_line(text);
    return;
  }
  if (path == ExecutionPath::kPlain) {
    dispatch_line(text);
    return;
  }
  if (!node.compiled || node.compiled->language != language.language) {
    // Compiling costs several runs of a line: a line that runs once (a long
    // program run through once) is not worth it.
    if (!node.compiled && !node.ran_once) {
      node.ran_once = true;
      dispatch_line(text);
      return;
    }
    if (node.compiled) ++compile_epoch_;
    node.compiled = std::make_shared<const CompiledLine>(compile_line(*this, text));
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

void Interpreter::run_shell() {
  print_banner(out);
  out << "  " << language.ui_text(LB_UI_HINT) << "\n\n";
  std::string line;
  while (running) {
    const ReadResult read = line_reader_->read_line("> ", line);
    if (read == ReadResult::kInterrupted) {
      // Ctrl-C at the prompt drops what was typed.
      interrupted.store(false, std::memory_order_relaxed);
      out << '\n';
      continue;
    }
    if (read == ReadResult::kEnd) {
      // End of input: leave as EXIT would. At a terminal, end the prompt line.
      if (options.input_is_terminal) out << '\n';
      break;
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    execute_typed_line(line);
    if (halted_ & kOutputFailed) break;  // nobody can read what comes next
  }
  out.flush();
}

int Interpreter::run_script() {
  execute_typed_line("RUN");
  out.flush();
  check_output();
  if (was_interrupted_) return 130;  // as a shell reports a process ended by SIGINT
  return errors_reported_ > 0 || (halted_ & kOutputFailed) ? 1 : 0;
}

void Interpreter::disassemble_program() {
  for (const auto& [number, node] : program.nodes()) {
    out << number << ' ' << node.line.text << '\n';
    const std::string& text = node.line.text;
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
      out << "  (a numbered line: stored when it runs, not compiled)\n";
      continue;
    }
    std::istringstream listing(disassemble(compile_line(*this, text)));
    for (std::string instruction; std::getline(listing, instruction);) out << "  " << instruction << '\n';
  }
  out.flush();
}

void Interpreter::execute_typed_line(std::string_view line) {
  mode = LB_MODE_DIRECT;
  running_line.reset();
  reset_boundaries();
  halted_ &= static_cast<std::uint8_t>(~kInputEnded);
  was_interrupted_ = false;
  dispatch_line(line.substr(0, line.find('\0')));
  jump_count = 0;
  check_output();
  if (interrupted.load(std::memory_order_relaxed)) {
    was_interrupted_ = true;
    report_break();
  }
}

void Interpreter::reset_boundaries() {
  statements_ = 0;
  period_ = options.statement_budget != 0 ? std::min(kBoundaryPeriod, options.statement_budget + 1) : kBoundaryPeriod;
  ticks_ = period_;
}

bool Interpreter::count_boundaries() {
  // Work that is already stopping counts no further statement, and every
  // boundary after this one says so again.
  if (stop_requested()) {
    period_ = ticks_ = 1;
    return true;
  }
  statements_ += period_;
  const std::uint64_t budget = options.statement_budget;
  if (budget != 0 && statements_ > budget) interrupted.store(true, std::memory_order_relaxed);
  // What waits in an output written in blocks is shown in good time, and a
  // failed output is looked for now and then: a program that can no longer
  // show anything has no reason to go on.
  if (block_output_ != nullptr && !block_output_->flush_if_due()) out.setstate(std::ios::badbit);
  if (out.fail()) halted_ |= kOutputFailed;
  period_ = kBoundaryPeriod;
  if (budget != 0 && statements_ <= budget) period_ = std::min(kBoundaryPeriod, budget + 1 - statements_);
  ticks_ = period_;
  return stop_requested();
}

void Interpreter::report_break() {
  out << '\n' << break_message(language.language, running_line);
  out.flush();
  interrupted.store(false, std::memory_order_relaxed);
}
}  // namespace basic
