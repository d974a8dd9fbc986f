/*
 * Runs the statements that print information, pick the language or end the session. A nonzero kind
 * keeps a statement from its normal work, and some statements also refuse to run in indirect mode.
 * Help and the notes around the variable listing are worded in the current language, so a switch
 * affects later output.
 */
#include "statements/commands.h"

#include "parser/statement_table.h"
#include "runtime/interpreter.h"
#include "statements/save_load.h"

namespace basic {

void show_about(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(parameter_error(LB_ACTION_SHOW_ABOUT));
    return;
  }
  print_banner(interpreter.out);
}

void set_language(Interpreter& interpreter, const ActionArgs& args) {
  if (interpreter.mode == LB_MODE_INDIRECT) {
    interpreter.report(LB_ERROR_LANG_INDIRECT_MODE);
    return;
  }
  LanguageState& language = interpreter.language;
  if (args.kind & language_kind::kNotALanguage) {
    interpreter.report(parameter_error(LB_ACTION_SET_LANGUAGE));
  } else if (args.kind & language_kind::kShow) {
    interpreter.out << language.language_name() << '\n';
  }
  // A request to show the language ends here, since its bit makes kind nonzero; only kind 0 has a
  // choice to pop.
  if (args.kind != 0) return;
  const std::optional<Value> choice = interpreter.value_stack.pop();
  if (choice && choice->kind == ValueKind::kText) {
    const std::string_view name = choice->text;
    // Only the first two characters count, and case matters: "ENGLISH" matches, "en" does not.
    // Shorter or empty text is harmless, as substr from 0 cannot throw.
    if (name.substr(0, 2) == "EN") {
      language.select_language(LB_LANGUAGE_EN);
    } else if (name.substr(0, 2) == "PT") {
      language.select_language(LB_LANGUAGE_PT);
    } else {
      interpreter.report(parameter_error(LB_ACTION_SET_LANGUAGE));
    }
  }
  interpreter.out << language.language_name() << '\n';
}

void show_help(Interpreter& interpreter, const ActionArgs& args) {
  if (interpreter.refuses_command(args, LB_ERROR_HELP_INDIRECT_MODE, parameter_error(LB_ACTION_SHOW_HELP))) return;
  interpreter.out << interpreter.language.ui_text(LB_UI_HELP) << '\n';
}

void exit_interpreter(Interpreter& interpreter, const ActionArgs& args) {
  if (interpreter.refuses_command(args, LB_ERROR_EXIT_INDIRECT_MODE, parameter_error(LB_ACTION_EXIT_INTERPRETER))) return;
  // Unsaved work can veto the exit, so this comes before the flag is cleared.
  if (stops_for_unsaved_work(interpreter)) return;
  interpreter.running = false;
}

std::string variable_value_text(const Interpreter& interpreter, std::size_t index) {
  // With precision 2, a value of 2.5 gives "2.50".
  return format_text("%.*f", interpreter.precision, interpreter.variables.value[index]);
}

void show_variables(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(parameter_error(LB_ACTION_SHOW_VARIABLES));
    return;
  }
  std::ostream& out = interpreter.out;
  if (interpreter.stop_requested()) return;
  out << interpreter.language.ui_text(LB_UI_VARS_NOTE) << '\n';
  bool any = false;
  for (int index = 0; index < kVariableCount; ++index) {
    const auto slot = static_cast<std::size_t>(index);
    if (!interpreter.variables.is_set[slot]) continue;
    // Tested again before each line, so a stop request ends the listing partway and skips the
    // closing note.
    if (interpreter.stop_requested()) return;
    out << static_cast<char>('A' + index) << " = " << variable_value_text(interpreter, slot) << '\n';
    any = true;
  }
  if (!any) out << interpreter.language.ui_text(LB_UI_VARS_NONE) << '\n';
}

}  // namespace basic
