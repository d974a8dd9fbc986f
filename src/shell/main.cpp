// The interpreter's entry: the prompt loop on standard input and output, or
// a program file run as a script.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "messages/error_line.h"
#include "shell/command_line.h"
#include "shell/console_input.h"
#include "shell/interrupt.h"
#include "shell/shell.h"
#include "statements/save_load.h"

namespace {

// Gives a stream the buffer it had back when it goes out of scope, before
// the buffer put in its place goes away (the standard streams are flushed
// after main).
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

// The status of a process ended by SIGTERM or SIGHUP once its work was
// wound up, as a shell reports a process that signal killed; 0 while no
// such signal came.
int ending_status(const basic::Interpreter& interpreter) {
  const int signal_number = interpreter.ending_signal.load(std::memory_order_relaxed);
  return signal_number == 0 ? 0 : 128 + signal_number;
}

// Copies the interpreter's language to `target` when it goes out of scope.
class LanguageAtEnd {
 public:
  LanguageAtEnd(basic::Language& target, const basic::LanguageState& state) : target_(target), state_(state) {}
  ~LanguageAtEnd() { target_ = state_.language; }
  LanguageAtEnd(const LanguageAtEnd&) = delete;
  LanguageAtEnd& operator=(const LanguageAtEnd&) = delete;

 private:
  basic::Language& target_;
  const basic::LanguageState& state_;
};

// Whether two descriptors are open on the same file, pipe or terminal.
bool same_file(int first, int second) {
  struct stat a {};
  struct stat b {};
  return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Everything the interpreter does for `command`, its standard output going
// through `output`; answers the exit status, and leaves in `language` the
// one the interpreter speaks at the end.
int run(const basic::CommandLine& command, basic::Language& language, basic::BlockOutputBuffer& output) {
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
  // The line editor's tracker goes in front of the output for as long as
  // the interpreter lives; main then finds its own buffer back.
  const RestoreBuffer restore_output(std::cout);

  basic::ConsoleOptions options;
  options.input_is_terminal = isatty(STDIN_FILENO) != 0;
  options.output_is_terminal = isatty(STDOUT_FILENO) != 0;
  // A person typing a session is told before unsaved work is dropped.
  options.guards_unsaved_work = options.input_is_terminal && !script;
  // Into a file or a pipe, output goes in blocks; at a terminal every line
  // shows at once, as with a line-buffered stdout.
  if (options.output_is_terminal) std::cout << std::unitbuf;
  std::istream input(nullptr);
  basic::Interpreter interpreter(input, std::cout, options);
  const LanguageAtEnd language_at_end(language, interpreter.language);
  if (!options.output_is_terminal) interpreter.set_block_output(&output);
  interpreter.language.select_language(language);
  basic::ConsoleInputBuffer input_buffer(STDIN_FILENO, interpreter.interrupted);
  input.rdbuf(&input_buffer);
  // Ctrl-C never ends an interactive session; a script stuck somewhere
  // still ends at the second one.
  basic::install_interrupt_handler(interpreter.interrupted,
                                   script ? basic::SecondInterrupt::kEnds : basic::SecondInterrupt::kWaits);
  basic::install_ending_handlers(interpreter.interrupted, interpreter.ending_signal);
  basic::LineStartTracker tracker(std::cout.rdbuf());
  std::unique_ptr<basic::LineReader> editor;
  if (options.input_is_terminal && options.output_is_terminal) {
    // A script reads only INPUT answers, which are kept in no history.
    const std::string history = script ? std::string() : basic::default_history_file();
    editor = basic::make_terminal_line_editor(interpreter.interrupted, std::cout, tracker, history);
    if (editor) std::cout.rdbuf(&tracker);
  }
  // A script names the place of each error on the standard error. When
  // both go to one file or terminal (2>&1), an error starts a line of its
  // own: the tracker then follows the output.
  if (command.action == basic::CommandLine::Action::kScript) {
    const bool shared = same_file(STDOUT_FILENO, STDERR_FILENO);
    if (shared && !editor) std::cout.rdbuf(&tracker);
    interpreter.send_errors_to(std::cerr, command.file, shared ? &tracker : nullptr);
  }
  basic::Shell shell = editor ? basic::Shell(interpreter, std::move(editor)) : basic::Shell(interpreter);
  basic::ignore_broken_pipes();
  // A SAVE that meets the file size limit fails with EFBIG ("File too
  // large") instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);

  if (command.file.empty()) {
    shell.run_session();
    return ending_status(interpreter);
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
    if (ending_status(interpreter) != 0) return ending_status(interpreter);
    // Ctrl-C while the file was read (from a pipe, say): a break.
    std::cout << '\n';
    basic::write_break_line(std::cout, language, std::nullopt);
    return kInterrupted;
  }
  if (load_error.code != 0) {
    // Named as a run error is: "FILE:LINE: " at the line at fault.
    std::cerr << command.file << ':';
    if (load_error.line != 0) std::cerr << load_error.line << ':';
    std::cerr << ' ';
    basic::write_error_line(std::cerr, interpreter.language, load_error.code, load_error.message);
    return kScriptNotLoaded;
  }
  if (command.action == basic::CommandLine::Action::kSession) {
    shell.run_session();
    return ending_status(interpreter);
  }
  if (command.action == basic::CommandLine::Action::kDisassemble) {
    shell.disassemble_program();
    return ending_status(interpreter);
  }
  return shell.run_script();
}

// Tells why the output could not be written, unless it was closed by its
// reader (`basic prog.bas | head`), which is no news to anyone.
void report_output_failure(const basic::BlockOutputBuffer& output, basic::Language language) {
  if (output.error() == 0 || output.error() == EPIPE) return;
  const std::string reason = basic::system_reason(language, output.error());
  std::cerr << basic::format_text(basic::command_line_text(language, basic::CommandLineText::kCannotWriteOutput),
                                  reason.c_str())
            << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Standard output goes through a buffer that knows why a write failed.
  basic::BlockOutputBuffer output(STDOUT_FILENO);
  const RestoreBuffer restore_output(std::cout);
  std::cout.rdbuf(&output);
  int status = 1;
  basic::Language language = basic::LB_LANGUAGE_EN;
  try {
    const basic::CommandLine command =
        basic::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    language = command.language.value_or(basic::LB_LANGUAGE_EN);
    status = run(command, language, output);
  } catch (const std::bad_alloc&) {
    // Not even the interpreter could be set up.
    std::cerr << "basic: " << basic::error_text_en(basic::LB_ERROR_OUT_OF_MEMORY) << '\n';
  }
  std::cout.flush();
  report_output_failure(output, language);
  // An output that failed fails the whole, unless the process already
  // reports a failure of its own.
  if (output.error() != 0 && output.error() != EPIPE && status == 0) status = 1;
  return status;
}
