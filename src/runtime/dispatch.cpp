// The line dispatcher: the one way a line, typed or stored, gets executed.
#include <string>

#include "runtime/interpreter.h"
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
  tokenize(text, parser.tokens());
  parser.parse_line();
}
}  // namespace basic
