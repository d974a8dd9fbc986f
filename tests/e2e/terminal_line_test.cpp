// A line too long typed at a terminal, where the line editor reads it: the
// interpreter runs on a pseudo-terminal, as in a terminal window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_basic.h"

namespace {

using namespace std::chrono_literals;

// The interpreter on the other side of a pseudo-terminal of 80 columns, in a
// folder of its own (which also holds its history).
class TerminalSession {
 public:
  // Each early return leaves pid_ at -1, so started() answers false; a master already opened is
  // still closed by the destructor.
  explicit TerminalSession(const std::filesystem::path& folder) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name == nullptr) return;
    const std::string terminal = name;
    const winsize size{24, 80, 0, 0};
    // Made absolute before the fork because the child changes folder before execl, where a
    // relative path would no longer lead to the binary.
    const std::string binary = std::filesystem::absolute(BASIC_BINARY).string();
    pid_ = fork();
    if (pid_ == 0) {
      // A new session has no controlling terminal, which TIOCSCTTY needs before it can make the
      // slave one.
      setsid();
      const int slave = open(terminal.c_str(), O_RDWR);
      if (slave < 0) _exit(126);
      ioctl(slave, TIOCSCTTY, 0);
      ioctl(slave, TIOCSWINSZ, &size);
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
      if (chdir(folder.c_str()) != 0) _exit(126);
      setenv("HOME", folder.c_str(), 1);
      setenv("XDG_STATE_HOME", folder.c_str(), 1);
      setenv("TERM", "xterm", 1);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      // _exit skips the exit handlers and stdio buffers copied from the test process by fork.
      _exit(127);
    }
  }

  // A child already reaped by exit_status() is not signalled again: its pid may belong to another
  // process by then.
  ~TerminalSession() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // A copy would close the same descriptor and kill the same child a second time.
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool started() const { return pid_ > 0; }

  // Loops because write may take only part of the text. An error ends it silently and shows up
  // later, as a wait_for() that fails.
  void type(const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t written = write(master_, text.data() + done, text.size() - done);
      if (written <= 0) return;
      done += static_cast<std::size_t>(written);
    }
  }

  // Reads until what came after `from` holds `text` (answers true) or 10
  // seconds pass.
  bool wait_for(const std::string& text, std::size_t from) {
    // Fixed once, so output that trickles in does not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (output_.find(text, from) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{master_, POLLIN, 0};
      // A timeout or an interrupted poll goes back to the loop, which works out the time left
      // again.
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
  }

  // Waits for the interpreter to end; its exit status, or -1.
  int exit_status() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      char buffer[4096];
      pollfd fd{master_, POLLIN, 0};
      // Output is drained and thrown away, since a child blocked on a full terminal could not end.
      // After a hangup poll returns at once, so the pause keeps the loop from spinning.
      if (poll(&fd, 1, 50) > 0 && read(master_, buffer, sizeof buffer) <= 0) usleep(10000);
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
};

TEST(TerminalLine, ALineTooLongTypedAtTheEditorIsRefusedWholeAndTheProgramStays) {
  const basic_test::ScratchDirectory folder;
  TerminalSession session(folder.path());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.wait_for("> ", 0)) << session.output();
  // Searches start here, so the prompt already seen cannot match.
  std::size_t mark = session.output().size();
  session.type("10 PRINTLN \"keep me\"\r");
  ASSERT_TRUE(session.wait_for("\n> ", mark)) << session.output();
  // Cut after 1023 characters, the tail would be a CLEAR of its own.
  mark = session.output().size();
  // 3 + 1019 + 5 = 1027 characters, four over the limit.
  session.type("REM" + std::string(1019, 'x') + "CLEAR\r");
  ASSERT_TRUE(session.wait_for("*** ERROR (code 79): The line is longer than 1023 characters: nothing of it was "
                               "stored or run.\r\n> ",
                               mark))
      << session.output().substr(mark);
  mark = session.output().size();
  session.type("LIST\r");
  EXPECT_TRUE(session.wait_for("10 PRINTLN \"keep me\"\r\n> ", mark)) << session.output().substr(mark);
  session.type("EXIT\r");
  EXPECT_EQ(session.exit_status(), 0);
}

}  // namespace
