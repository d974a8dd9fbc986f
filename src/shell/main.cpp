// The interpreter's entry: the prompt loop on standard input and output, or
// a program file run as a script.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "exec/program_files.h"
#include "messages/report.h"
#include "shell/command_line.h"
#include "shell/console_input.h"
#include "shell/interrupt.h"
#include "shell/shell.h"

namespace {

// Gives a stream its own buffer back at the end of main, before the buffers
// put in its place go away (the standard streams are flushed after main).
class RestoreBuffer {
 public:
  explicit RestoreBuffer(std::ostream& stream) : stream_(stream), buffer_(stream.rdbuf()) {}
  ~RestoreBuffer() { stream_.rdbuf(buffer_); }
  RestoreBuffer(const RestoreBuffer&) = delete;
  RestoreBuffer& operator=(const RestoreBuffer&) = delete;

 private:
  std::ostream& stream_;
  std::streambuf* buffer_;
};

// Exit statuses of a script.
constexpr int kScriptNotLoaded = 2;
constexpr int kBadCommandLine = 2;
constexpr int kInterrupted = 130;  // as a shell reports a process ended by SIGINT

// Everything the interpreter does, from the command line on.
int run(int argc, char** argv) {
  const basic::CommandLine command = basic::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  const basic::Language language = command.language.value_or(basic::LB_LANGUAGE_EN);
  switch (command.action) {
    case basic::CommandLine::Action::kError:
      std::cerr << command.error << '\n'
                << basic::command_line_text(language, basic::CommandLineText::kUsage) << '\n';
      return kBadCommandLine;
    case basic::CommandLine::Action::kHelp:
      std::cout << basic::command_line_text(language, basic::CommandLineText::kHelp);
      return 0;
    case basic::CommandLine::Action::kVersion:
      std::cout << "basic " << basic::version_text() << '\n';
      return 0;
    case basic::CommandLine::Action::kSession:
    case basic::CommandLine::Action::kScript:
    case basic::CommandLine::Action::kDisassemble:
      break;
  }
  const bool script = command.action != basic::CommandLine::Action::kSession;

  basic::ConsoleOptions options;
  options.input_is_terminal = isatty(STDIN_FILENO) != 0;
  options.output_is_terminal = isatty(STDOUT_FILENO) != 0;
  // Into a file or a pipe, output goes in blocks; at a terminal every line
  // shows at once, as with a line-buffered stdout.
  basic::BlockOutputBuffer block_output(STDOUT_FILENO);
  const RestoreBuffer restore_output(std::cout);
  if (options.output_is_terminal) {
    std::cout << std::unitbuf;
  } else {
    std::cout.rdbuf(&block_output);
  }
  std::istream input(nullptr);
  basic::Interpreter interpreter(input, std::cout, options);
  if (!options.output_is_terminal) interpreter.set_block_output(&block_output);
  interpreter.language.select_language(language);
  basic::ConsoleInputBuffer input_buffer(STDIN_FILENO, interpreter.interrupted);
  input.rdbuf(&input_buffer);
  basic::install_interrupt_handler(interpreter.interrupted);
  basic::LineStartTracker tracker(std::cout.rdbuf());
  std::unique_ptr<basic::LineReader> editor;
  if (options.input_is_terminal && options.output_is_terminal) {
    // Characters beyond ASCII are edited as the terminal encodes them.
    std::setlocale(LC_CTYPE, "");
    // A script reads only INPUT answers, which are kept in no history.
    const std::string history = script ? std::string() : basic::default_history_file();
    editor = basic::make_terminal_line_editor(interpreter.interrupted, std::cout, tracker, history);
    if (editor) std::cout.rdbuf(&tracker);
  }
  basic::Shell shell = editor ? basic::Shell(interpreter, std::move(editor)) : basic::Shell(interpreter);
  basic::ignore_broken_pipes();
  // A SAVE that meets the file size limit fails with EFBIG ("File too
  // large") instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);

  if (command.file.empty()) {
    shell.run_session();
    return 0;
  }
  // The file is taken as it is named: no extension is added.
  basic::FileError load_error;
  try {
    load_error = basic::load_program_file(interpreter, command.file);
  } catch (const std::bad_alloc&) {
    load_error.code = basic::LB_ERROR_OUT_OF_MEMORY;
    load_error.message = interpreter.language.error_text(basic::LB_ERROR_OUT_OF_MEMORY);
  }
  if (load_error.code != 0 && interpreter.interrupted.load()) {
    // Ctrl-C while the file was read (from a pipe, say): a break.
    std::cout << '\n';
    basic::write_break_line(std::cout, language, std::nullopt);
    return kInterrupted;
  }
  if (load_error.code != 0) {
    basic::write_error_line(std::cerr, interpreter.language, load_error.code, load_error.message);
    return kScriptNotLoaded;
  }
  if (command.action == basic::CommandLine::Action::kSession) {
    shell.run_session();
    return 0;
  }
  if (command.action == basic::CommandLine::Action::kDisassemble) {
    shell.disassemble_program();
    return 0;
  }
  return shell.run_script();
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Not even the interpreter could be set up.
    std::cerr << "basic: " << basic::error_text_en(basic::LB_ERROR_OUT_OF_MEMORY) << '\n';
    return 1;
  }
}
