// Runs the real interpreter binary as a user's shell would.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace basic_test {

struct RunResult {
  std::string output;        // everything written to standard output
  std::string error_output;  // everything written to standard error, when it was collected
  bool exited = false;  // ended by exit() rather than a signal or the time limit
  int exit_status = -1;
  bool timed_out = false;
};

// How the interpreter is started.
struct RunOptions {
  std::vector<std::string> arguments;          // after the program's name
  std::filesystem::path working_directory;     // empty: the test's own
  std::uint64_t file_size_limit = 0;           // RLIMIT_FSIZE in bytes; 0: none
  std::filesystem::path output_file;           // run_basic_with: standard output written there instead
  bool errors_with_output = false;             // run_basic_with: standard error is standard output (2>&1)
  std::chrono::seconds limit = std::chrono::seconds(30);
};

// Feeds `input` on standard input (a file), collects standard output and
// standard error (files), and kills the process when it runs longer than
// `limit`.
RunResult run_basic(const std::string& input, std::chrono::seconds limit = std::chrono::seconds(30));
RunResult run_basic_with(const std::string& input, const RunOptions& options);

// Like run_basic, but standard output is a pipe that is closed after
// `keep_bytes` bytes have been read, as `basic | head -c N` would; standard
// error is collected.
RunResult run_basic_into_closed_pipe(const std::string& input, std::size_t keep_bytes,
                                     std::chrono::seconds limit = std::chrono::seconds(30));

// The interpreter running behind two pipes, driven step by step like a user
// at a keyboard would: type, wait for output, press Ctrl-C.
class InteractiveBasic {
 public:
  // Standard error is left as the test's own.
  explicit InteractiveBasic(const RunOptions& options = {});
  ~InteractiveBasic();
  InteractiveBasic(const InteractiveBasic&) = delete;
  InteractiveBasic& operator=(const InteractiveBasic&) = delete;

  void type(const std::string& text);
  // Reads output until it has grown past `after` bytes and ends with `suffix`
  // (answers true), or until `limit` passes.
  bool wait_for_output_ending(const std::string& suffix, std::chrono::milliseconds limit, std::size_t after = 0);
  // Sends SIGINT, as Ctrl-C at a terminal does.
  void interrupt();
  // Sends any signal.
  void send_signal(int signal_number);
  // Closes standard input and waits for the process to end.
  RunResult finish(std::chrono::seconds limit = std::chrono::seconds(30));
  const std::string& output() const { return output_; }

 private:
  void read_available(std::chrono::milliseconds wait);

  int pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string output_;
};

// The interpreter on a pseudo-terminal, as a person at a terminal runs it:
// its standard input, output and error are the terminal, so the line editor
// is on. It starts in the C locale with TERM=xterm, the terminal `columns`
// wide, and with HOME and XDG_STATE_HOME in `home` (its history file is
// then home/basic/history).
class TerminalBasic {
 public:
  struct Options {
    std::vector<std::string> arguments;
    std::filesystem::path home;
    unsigned short columns = 80;
  };
  explicit TerminalBasic(const Options& options);
  ~TerminalBasic();
  TerminalBasic(const TerminalBasic&) = delete;
  TerminalBasic& operator=(const TerminalBasic&) = delete;

  // Sends keys, as typed (Enter is "\r", Ctrl-C "\x03", Ctrl-D "\x04").
  void type(const std::string& keys);
  // Reads output until `text` shows in it past `after` bytes (answers
  // true), or until `limit` passes.
  bool wait_for(const std::string& text, std::chrono::milliseconds limit, std::size_t after = 0);
  // Waits until the line editor has the terminal (canonical input is off):
  // a control key typed before that is taken by the terminal itself.
  bool wait_for_editor(std::chrono::milliseconds limit);
  void send_signal(int signal_number);
  // Puts the terminal back in canonical mode with echo, as a shell does
  // when it takes the terminal from a job that stopped.
  void set_canonical_mode();
  // Waits for the process to end, reading what it writes meanwhile.
  RunResult finish(std::chrono::seconds limit = std::chrono::seconds(30));
  const std::string& output() const { return output_; }

 private:
  void read_available();
  // Reads output until `done` answers true (answers true) or `limit` passes.
  template <typename Done>
  bool read_until(Done done, std::chrono::milliseconds limit);

  int pid_ = -1;
  int terminal_ = -1;
  std::string output_;
};

// What a terminal showed, as plain lines: line ends "\r\n" made "\n", and
// the interpreter's bracketed-paste switches taken out.
std::string plain_terminal_text(std::string text);

// The banner, hint line and empty line printed at start-up.
std::string startup_header();

// A new empty folder under the system's temporary folder, removed with all
// it holds when it goes out of scope.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The folder's entries, sorted by name.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

// Makes `folder` the working directory of this process until it goes out of
// scope, then goes back to the one before.
class WorkingDirectoryGuard {
 public:
  explicit WorkingDirectoryGuard(const std::filesystem::path& folder);
  ~WorkingDirectoryGuard();
  WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
  WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;

 private:
  std::filesystem::path before_;
};

// Reads a whole file as bytes ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path);
// Writes `bytes` as the whole file.
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace basic_test
