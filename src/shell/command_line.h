// The command line: what the interpreter was asked to do.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "messages/messages.h"

namespace basic {

struct CommandLine {
  enum class Action {
    kSession,  // the prompt, with the program of `file` loaded when one is given
    kScript,   // load `file`, run it and exit
    kDisassemble,  // load `file` and show what each line compiles to
    kHelp,
    kVersion,
    kError,  // `error` says what was wrong
  };
  Action action = Action::kSession;
  std::string file;
  std::optional<Language> language;
  std::string error;
};

// Reads the arguments after the program's name. Options may stand anywhere
// before "--": -i, --lang en|pt (or --lang=en), --help, --version,
// --disassemble; the one argument that is not an option is the program
// file.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

}  // namespace basic
