/*
 * Looks up an error's text and hands it, with its code, to the interpreter's reporter.
 */
#include "statements/error_report.h"

#include "messages/messages.h"
#include "runtime/interpreter.h"

namespace basic {

void report_error(Interpreter& interpreter, const ActionArgs& args) {
  interpreter.report_error(args.code, error_message(interpreter.language, args.kind, args.text));
}

}  // namespace basic
