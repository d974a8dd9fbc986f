/*
 * Starts the interpreter as a child process in three ways and gathers what it prints and how it
 * ended in a RunResult. One-shot runs take their input from a file and read the output through
 * pipes; the two interactive classes keep a child alive behind pipes or a pseudo-terminal and
 * collect its output piece by piece. A launch prepares the argument list first, then forks, and
 * the child execs at once. Waiting is done by polling against a steady-clock deadline, and a child
 * that outlives it is killed and reaped. The small helpers at the end manage folders and expected
 * text.
 */
#include "support/run_basic.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "messages/messages.h"

namespace fs = std::filesystem;

namespace basic_test {

namespace {

fs::path temp_path(const char* suffix) {
  // The process id keeps test programs running side by side apart, and the counter keeps apart the
  // calls within one of them.
  static int counter = 0;
  return fs::temp_directory_path() /
         ("basic_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + suffix);
}

// Waits for `child` until `deadline`, then kills it; fills in how it ended.
void wait_until(pid_t child, std::chrono::steady_clock::time_point deadline, RunResult& result) {
  int status = 0;
  // With WNOHANG, waitpid answers 0 while the child still runs. It is asked before the clock is
  // looked at, so a child that has already ended is reaped with its real status even when the
  // deadline has passed.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      result.timed_out = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.exited = WIFEXITED(status);
  result.exit_status = result.exited ? WEXITSTATUS(status) : -1;
}

void wait_for(pid_t child, std::chrono::seconds limit, RunResult& result) {
  wait_until(child, std::chrono::steady_clock::now() + limit, result);
}

// Reads the child's standard output and standard error until both end or
// `deadline` passes (answers false then).
bool collect(int out_fd, int err_fd, std::chrono::steady_clock::time_point deadline, RunResult& result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* targets[2] = {&result.output, &result.error_output};
  char buffer[65536];
  // Both pipes are watched together: reading one to its end first could leave the child blocked on
  // the other once that one is full.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The remainder is cut to whole milliseconds, so less than one left counts as passed and poll
    // never gets a negative timeout, which would mean waiting without end.
    if (left.count() <= 0) return false;
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        targets[i]->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll skips it from now on
      }
    }
  }
  return true;
}

// The interpreter under test: the build's own, unless BASIC_TEST_BINARY names
// another build of it. Absolute, since the child may change its folder.
std::string basic_binary() {
  const char* chosen = getenv("BASIC_TEST_BINARY");
  return fs::absolute(chosen != nullptr && *chosen != '\0' ? chosen : BASIC_BINARY).string();
}

// The command line and the limits of a child, made before the fork so that
// the child only has to apply them.
class Launch {
 public:
  Launch(const RunOptions& options, bool wrapped) : options_(options) {
    const char* wrapper = wrapped ? getenv("BASIC_TEST_WRAPPER") : nullptr;  // e.g. a memory checker
    if (wrapper != nullptr && *wrapper != '\0') {
      // The shell takes the word after its script as $0 and the rest as $@, so the interpreter's
      // path and arguments arrive unsplit, while the wrapper's own text is split into a command
      // and its options. The exec replaces the shell, so the process id from fork is the wrapper's
      // and a kill reaches it.
      words_ = {"/bin/sh", "sh", "-c", "exec " + std::string(wrapper) + " \"$0\" \"$@\"", basic_binary()};
    } else {
      words_ = {basic_binary(), basic_binary()};
    }
    words_.insert(words_.end(), options.arguments.begin(), options.arguments.end());
    // words_[0] is only the file to start, so argv begins at index 1. With the argument "x" and no
    // wrapper, words_ is {path, path, x} and argv_ is {path, x, null}. The pointers lead into the
    // strings of words_, which must not change after this.
    for (std::size_t i = 1; i < words_.size(); ++i) argv_.push_back(words_[i].data());
    argv_.push_back(nullptr);
  }

  // In the child: standard input from `in_fd`, standard output to `out_fd`,
  // standard error to `err_fd` unless it is -1.
  [[noreturn]] void exec(int in_fd, int out_fd, int err_fd) {
    // The copies made by dup2 lose the close-on-exec flag, so they survive execv while pipe ends
    // opened with O_CLOEXEC vanish.
    dup2(in_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    if (err_fd >= 0) dup2(err_fd, STDERR_FILENO);
    // An ignored signal stays ignored across exec, so the default is restored in case the test
    // process ignores SIGPIPE.
    signal(SIGPIPE, SIG_DFL);
    if (!options_.working_directory.empty() && chdir(options_.working_directory.c_str()) != 0) _exit(126);
    if (options_.file_size_limit != 0) {
      // SIGXFSZ keeps its default action (ending the process): the
      // interpreter has to ignore it itself.
      const rlimit limit{static_cast<rlim_t>(options_.file_size_limit), static_cast<rlim_t>(options_.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execv(words_[0].c_str(), argv_.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output that the
    // child copied from the test process.
    _exit(127);
  }

 private:
  // Held by reference: the options must outlive this object.
  const RunOptions& options_;
  std::vector<std::string> words_;  // the program to start, then its argv
  std::vector<char*> argv_;
};

}  // namespace

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so a child started afterwards can
  // read all the bytes.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

RunResult run_basic(const std::string& input, std::chrono::seconds limit) {
  RunOptions options;
  options.limit = limit;
  return run_basic_with(input, options);
}

RunResult run_basic_with(const std::string& input, const RunOptions& options) {
  const fs::path in_path = temp_path(".in");
  write_file(in_path, input);
  // Pipes rather than files: a file size limit is for the interpreter's own
  // files, not for what the test collects.
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return {};
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return {};
  }
  Launch launch(options, true);
  // One deadline covers both collecting the output and waiting for the end, so the two together do
  // not get the limit twice.
  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  RunResult result;
  const pid_t child = fork();
  if (child == 0) {
    // There is no O_CREAT, so the output file has to exist already. A relative name is resolved in
    // the test's folder, since exec changes folder only later.
    const int out_fd = options.output_file.empty() ? out_pipe[1] : open(options.output_file.c_str(), O_WRONLY);
    launch.exec(open(in_path.c_str(), O_RDONLY), out_fd, options.errors_with_output ? out_fd : err_pipe[1]);
  }
  // The parent must give up its write ends, or collect would never see the end of the output.
  close(out_pipe[1]);
  close(err_pipe[1]);
  const bool ended = collect(out_pipe[0], err_pipe[0], deadline, result);
  if (!ended) kill(child, SIGKILL);
  close(out_pipe[0]);
  close(err_pipe[0]);
  wait_until(child, deadline, result);
  // After the kill, wait_until usually reaps the child without noticing a timeout itself, so the
  // timeout is recorded here.
  if (!ended) result.timed_out = true;
  fs::remove(in_path);
  return result;
}

RunResult run_basic_into_closed_pipe(const std::string& input, std::size_t keep_bytes, std::chrono::seconds limit) {
  const fs::path in_path = temp_path(".in");
  write_file(in_path, input);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const fs::path err_path = temp_path(".err");
  const RunOptions options;
  Launch launch(options, true);
  RunResult result;
  const pid_t child = fork();
  if (child == 0) {
    // This pipe is not close-on-exec. If the child kept the read end, the pipe would still have a
    // reader after the parent closes its own, and writing to it would not fail.
    close(pipe_fds[0]);
    launch.exec(open(in_path.c_str(), O_RDONLY), pipe_fds[1], open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  }
  close(pipe_fds[1]);
  char buffer[4096];
  while (result.output.size() < keep_bytes) {
    // Asks for no more than is still wanted: with keep_bytes 5000, at most 4096 bytes and then at
    // most what remains, so the result never exceeds the limit.
    const ssize_t count = read(pipe_fds[0], buffer, std::min(sizeof buffer, keep_bytes - result.output.size()));
    if (count <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipe_fds[0]);
  wait_for(child, limit, result);
  result.error_output = read_file(err_path);
  fs::remove(in_path);
  fs::remove(err_path);
  return result;
}

InteractiveBasic::InteractiveBasic(const RunOptions& options) {
  int input[2];
  int output[2];
  if (pipe(input) != 0 || pipe(output) != 0) return;
  // Not under the wrapper: these runs are timed, and signals must reach the
  // interpreter itself.
  Launch launch(options, false);
  const pid_t child = fork();
  if (child == 0) {
    // Were this write end left open in the child, its standard input would not end when finish
    // closes the parent's.
    close(input[1]);
    close(output[0]);
    launch.exec(input[0], output[1], -1);
  }
  close(input[0]);
  close(output[1]);
  pid_ = child;
  to_child_ = input[1];
  from_child_ = output[0];
  // Makes reading return at once when nothing is waiting, which read_available relies on to leave
  // its loop.
  fcntl(from_child_, F_SETFL, fcntl(from_child_, F_GETFL) | O_NONBLOCK);
}

InteractiveBasic::~InteractiveBasic() {
  if (to_child_ >= 0) close(to_child_);
  if (from_child_ >= 0) close(from_child_);
  // finish sets pid_ to -1 once the child is reaped, so a process that later got the same id is
  // not killed here.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void InteractiveBasic::type(const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = write(to_child_, text.data() + written, text.size() - written);
    if (count <= 0) return;
    written += static_cast<std::size_t>(count);
  }
}

void InteractiveBasic::read_available(std::chrono::milliseconds wait) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(from_child_, buffer, sizeof buffer);
    if (count <= 0) break;
    output_.append(buffer, static_cast<std::size_t>(count));
  }
  std::this_thread::sleep_for(wait);
}

bool InteractiveBasic::wait_for_output_ending(const std::string& suffix, std::chrono::milliseconds limit,
                                              std::size_t after) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    read_available(std::chrono::milliseconds(0));
    // Passing the earlier output size as `after` keeps an old prompt from matching: with "> "
    // already there and `after` 2, the answer stays false until more arrives.
    if (output_.size() > after && output_.size() >= suffix.size() && output_.compare(output_.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void InteractiveBasic::interrupt() { kill(pid_, SIGINT); }

void InteractiveBasic::send_signal(int signal_number) { kill(pid_, signal_number); }

TerminalBasic::TerminalBasic(const Options& options) {
  std::vector<std::string> words = {basic_binary()};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // execve hands over this list as the whole environment, so the settings of whoever runs the
  // tests do not reach the interpreter.
  std::vector<std::string> settings = {"PATH=/usr/bin:/bin", "TERM=xterm", "LANG=C",
                                       "HOME=" + options.home.string(), "XDG_STATE_HOME=" + options.home.string()};
  std::vector<char*> environment;
  for (std::string& setting : settings) environment.push_back(setting.data());
  environment.push_back(nullptr);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = options.columns;
  // The child gets the terminal side as its standard streams and controlling terminal; terminal_
  // is the parent's side.
  const pid_t child = forkpty(&terminal_, nullptr, nullptr, &size);
  if (child == 0) {
    execve(argv[0], argv.data(), environment.data());
    _exit(127);
  }
  pid_ = child;
  if (terminal_ >= 0) fcntl(terminal_, F_SETFL, fcntl(terminal_, F_GETFL) | O_NONBLOCK);
}

TerminalBasic::~TerminalBasic() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (terminal_ >= 0) close(terminal_);
}

void TerminalBasic::type(const std::string& keys) {
  std::size_t written = 0;
  while (written < keys.size()) {
    const ssize_t count = write(terminal_, keys.data() + written, keys.size() - written);
    // The terminal takes no more input for now. Reading its output lets a child that is blocked on
    // writing go on and consume the keys.
    if (count < 0 && errno == EAGAIN) {
      read_available();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (count <= 0) return;
    written += static_cast<std::size_t>(count);
  }
}

void TerminalBasic::read_available() {
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(terminal_, buffer, sizeof buffer);
    if (count <= 0) break;
    output_.append(buffer, static_cast<std::size_t>(count));
  }
}

template <typename Done>
bool TerminalBasic::read_until(Done done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    read_available();
    // Checked after each read and before the clock, so even a limit of 0 gets one full try.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool TerminalBasic::wait_for(const std::string& text, std::chrono::milliseconds limit, std::size_t after) {
  return read_until([&] { return output_.size() > after && output_.find(text, after) != std::string::npos; }, limit);
}

bool TerminalBasic::wait_for_editor(std::chrono::milliseconds limit) {
  return read_until(
      [&] {
        // The settings belong to the pseudo-terminal as a whole, so the parent's side shows what
        // the child has set.
        termios settings{};
        return tcgetattr(terminal_, &settings) == 0 && (settings.c_lflag & ICANON) == 0;
      },
      limit);
}

void TerminalBasic::send_signal(int signal_number) { kill(pid_, signal_number); }

void TerminalBasic::set_canonical_mode() {
  termios settings{};
  if (tcgetattr(terminal_, &settings) != 0) return;
  settings.c_lflag |= ICANON | ECHO;
  tcsetattr(terminal_, TCSANOW, &settings);
}

RunResult TerminalBasic::finish(std::chrono::seconds limit) {
  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    read_available();
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      result.timed_out = true;
      // Leaves only the loop: what was printed before the kill is still collected below.
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pid_ = -1;
  // Picks up what the child wrote between the last read and its end.
  read_available();
  result.exited = !result.timed_out && WIFEXITED(status);
  result.exit_status = result.exited ? WEXITSTATUS(status) : -1;
  result.output = output_;
  return result;
}

std::string plain_terminal_text(std::string text) {
  // The switches go first, so a "\r" and "\n" separated only by one become a pair that the last
  // pass turns into "\n".
  for (const char* drop : {"\x1b[?2004h", "\x1b[?2004l", "\r\n"}) {
    const std::string dropped = drop;
    const std::string kept = dropped == "\r\n" ? "\n" : "";
    // The search resumes after the kept text: in "a\r\nb" the match at 1 becomes "\n" and the next
    // search starts at 2.
    for (std::size_t at = text.find(dropped); at != std::string::npos; at = text.find(dropped, at + kept.size())) {
      text.replace(at, dropped.size(), kept);
    }
  }
  return text;
}

RunResult InteractiveBasic::finish(std::chrono::seconds limit) {
  // Closing the pipe is the end of input for the child. The -1 keeps the destructor from closing
  // the same number again.
  close(to_child_);
  to_child_ = -1;
  RunResult result;
  wait_for(pid_, limit, result);
  pid_ = -1;
  read_available(std::chrono::milliseconds(0));
  result.output = output_;
  return result;
}

std::string startup_header() {
  std::ostringstream out;
  basic::print_banner(out);
  out << "  " << basic::ui_text_en(basic::LB_UI_HINT) << "\n\n";
  return out.str();
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (fs::temp_directory_path() / "basic_test_XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so `pattern` holds the real path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw fs::filesystem_error("mkdtemp", pattern, std::error_code(errno, std::generic_category()));
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // With an error code, remove_all reports a failed removal instead of throwing out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDirectory::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  // Directory iteration has no set order, so sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// The old folder is recorded before the change. The working directory belongs to the whole
// process, so other threads see the change too, and nested guards must end in reverse order.
WorkingDirectoryGuard::WorkingDirectoryGuard(const fs::path& folder) : before_(fs::current_path()) {
  fs::current_path(folder);
}

WorkingDirectoryGuard::~WorkingDirectoryGuard() {
  std::error_code ignored;
  fs::current_path(before_, ignored);
}

}  // namespace basic_test
