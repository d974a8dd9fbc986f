#include "statements/error_report.h"

#include "runtime/interpreter.h"

namespace basic {

void report_error(Interpreter& interpreter, const ActionArgs& args) { interpreter.report_error(args.code, args.text); }

}  // namespace basic
