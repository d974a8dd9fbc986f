/*
 * Turns the arguments into one CommandLine in two passes. The first only looks for the language,
 * so that an error or help met early can already use a choice made later; the second reads the
 * arguments in order and stops at the first error, --help or --version. What is left decides
 * between session, script and disassembly.
 */
#include "shell/command_line.h"

namespace basic {

namespace {

// Takes a copy to lower its ASCII letters, whatever the locale: "PT" becomes "pt" and matches.
// Other names, the empty one included, give nothing.
std::optional<Language> language_named(std::string name) {
  for (char& c : name) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  if (name == "en") return LB_LANGUAGE_EN;
  if (name == "pt") return LB_LANGUAGE_PT;
  return std::nullopt;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  // The language applies to every text, wherever --lang stands.
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
    if (arguments[i] == "--lang" && i + 1 < arguments.size()) line.language = language_named(arguments[i + 1]);
    if (arguments[i].rfind("--lang=", 0) == 0) line.language = language_named(arguments[i].substr(7));
  }
  bool interactive = false;
  bool disassemble = false;
  bool options_end = false;
  auto fail = [&](CommandLineText text, const std::string& argument) {
    line.action = CommandLine::Action::kError;
    line.error = format_text(command_line_text(line.language.value_or(LB_LANGUAGE_EN), text), argument.c_str());
    return line;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is too short for an option and counts as the file name, as does anything after
    // "--".
    if (options_end || argument.size() < 2 || argument[0] != '-') {
      // An empty `file` means that none was given yet, so an empty name can't be accepted.
      if (argument.empty()) return fail(CommandLineText::kEmptyFileName, argument);
      if (!line.file.empty()) return fail(CommandLineText::kUnexpectedArgument, argument);
      line.file = argument;
      continue;
    }
    if (argument == "--") {
      options_end = true;
    } else if (argument == "--help" || argument == "-h") {
      line.action = CommandLine::Action::kHelp;
      return line;
    } else if (argument == "--version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    } else if (argument == "-i") {
      interactive = true;
    } else if (argument == "--disassemble") {
      disassemble = true;
    } else if (argument == "--lang" || argument.rfind("--lang=", 0) == 0) {
      std::string name;
      if (argument == "--lang") {
        if (i + 1 == arguments.size()) return fail(CommandLineText::kNeedsLanguage, argument);
        // Steps over the language's name, which would otherwise be read as the file.
        name = arguments[++i];
      } else {
        name = argument.substr(7);
      }
      line.language = language_named(name);
      if (!line.language) return fail(CommandLineText::kUnknownLanguage, name);
    } else {
      return fail(CommandLineText::kUnknownOption, argument);
    }
  }
  if (interactive && line.file.empty()) return fail(CommandLineText::kNeedsFileName, "-i");
  if (disassemble && line.file.empty()) return fail(CommandLineText::kNeedsFileName, "--disassemble");
  // Disassembly wins over -i; a file with -i alone keeps the default kSession.
  if (disassemble) {
    line.action = CommandLine::Action::kDisassemble;
  } else if (!line.file.empty() && !interactive) {
    line.action = CommandLine::Action::kScript;
  }
  return line;
}

}  // namespace basic
