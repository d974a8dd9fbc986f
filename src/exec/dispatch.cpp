// The line dispatcher: the one way a line, typed or stored, gets executed.
#include <memory>
#include <string>

#include "exec/compiled_line.h"
#include "exec/interpreter.h"
#include "lexer/tokenizer.h"

namespace basic {

void Interpreter::dispatch_line(std::string_view text) {
  // `text` is read only until it is tokenized: the statements of the line may
  // change the stored line it came from.
  ++dispatch_count_;
  parser.reset();
  if (std::optional<NumberedLine> numbered = split_line_number(text)) {
    ActionArgs args;
    args.kind = static_cast<std::uint32_t>(numbered->fault);
    args.line = &numbered->line;
    actions.call(LB_ACTION_STORE_LINE, args);
    return;
  }
  tokenize(text, parser.tokens(), language);
  parser.parse_line();
}

void Interpreter::dispatch_stored_line(ProgramStore::Cursor line) {
  ProgramNode& node = line->second;
  const std::string& text = node.line.text;
  // A stored text that is itself a numbered line goes to the store. (A
  // program that does nothing but store and remove lines, such as 20 25 25,
  // which stores a line 25 that removes itself and sends the run back to
  // line 20, turns like any loop and is stopped like any runaway program.)
  if (path == ExecutionPath::kPlain || (!text.empty() && text[0] >= '0' && text[0] <= '9')) {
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

}  // namespace basic
