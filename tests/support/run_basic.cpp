#include "support/run_basic.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <algorithm>

#include "messages/messages.h"

namespace fs = std::filesystem;

namespace basic_test {

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

fs::path temp_path(const char* suffix) {
  static int counter = 0;
  return fs::temp_directory_path() /
         ("basic_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + suffix);
}

// Waits for `child` until `limit`, then kills it; fills in how it ended.
void wait_for(pid_t child, std::chrono::seconds limit, RunResult& result) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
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

// The interpreter under test: the build's own, unless BASIC_TEST_BINARY names
// another build of it.
const char* basic_binary() {
  const char* chosen = getenv("BASIC_TEST_BINARY");
  return chosen != nullptr && *chosen != '\0' ? chosen : BASIC_BINARY;
}

// In the child: standard input from `in_path`, standard output to `out_fd`.
[[noreturn]] void exec_basic(const fs::path& in_path, int out_fd) {
  const int in_fd = open(in_path.c_str(), O_RDONLY);
  dup2(in_fd, STDIN_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  signal(SIGPIPE, SIG_DFL);
  const char* wrapper = getenv("BASIC_TEST_WRAPPER");  // e.g. a memory checker
  if (wrapper != nullptr && *wrapper != '\0') {
    execl("/bin/sh", "sh", "-c", (std::string(wrapper) + " \"$0\"").c_str(), basic_binary(), static_cast<char*>(nullptr));
  } else {
    execl(basic_binary(), basic_binary(), static_cast<char*>(nullptr));
  }
  _exit(127);
}

}  // namespace

RunResult run_basic(const std::string& input, std::chrono::seconds limit) {
  const fs::path in_path = temp_path(".in");
  const fs::path out_path = temp_path(".out");
  std::ofstream(in_path, std::ios::binary) << input;
  RunResult result;
  const pid_t child = fork();
  if (child == 0) exec_basic(in_path, open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  wait_for(child, limit, result);
  result.output = read_file(out_path);
  fs::remove(in_path);
  fs::remove(out_path);
  return result;
}

RunResult run_basic_into_closed_pipe(const std::string& input, std::size_t keep_bytes, std::chrono::seconds limit) {
  const fs::path in_path = temp_path(".in");
  std::ofstream(in_path, std::ios::binary) << input;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  RunResult result;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    exec_basic(in_path, pipe_fds[1]);
  }
  close(pipe_fds[1]);
  char buffer[4096];
  while (result.output.size() < keep_bytes) {
    const ssize_t count = read(pipe_fds[0], buffer, std::min(sizeof buffer, keep_bytes - result.output.size()));
    if (count <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipe_fds[0]);
  wait_for(child, limit, result);
  fs::remove(in_path);
  return result;
}

InteractiveBasic::InteractiveBasic() {
  int input[2];
  int output[2];
  if (pipe(input) != 0 || pipe(output) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    close(input[1]);
    close(output[0]);
    execl(basic_binary(), basic_binary(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  pid_ = child;
  to_child_ = input[1];
  from_child_ = output[0];
  fcntl(from_child_, F_SETFL, fcntl(from_child_, F_GETFL) | O_NONBLOCK);
}

InteractiveBasic::~InteractiveBasic() {
  if (to_child_ >= 0) close(to_child_);
  if (from_child_ >= 0) close(from_child_);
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
    if (output_.size() > after && output_.size() >= suffix.size() && output_.compare(output_.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void InteractiveBasic::interrupt() { kill(pid_, SIGINT); }

RunResult InteractiveBasic::finish(std::chrono::seconds limit) {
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

}  // namespace basic_test
