// The real interpreter under a real limit on its address space: lines are
// typed until memory runs out; the lines stored before are kept, and the
// session ends normally.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

struct Outcome {
  std::string output;
  int status = -1;
};

// Runs the interpreter with its address space limited to `limit` bytes,
// `input` on standard input (a file) and standard output read through a pipe.
Outcome run_limited(const std::string& input, rlim_t limit) {
  char in_path[] = "/tmp/basic_oom_in_XXXXXX";
  const int in_fd = mkstemp(in_path);
  EXPECT_GE(in_fd, 0);
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t written = write(in_fd, input.data() + done, input.size() - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  lseek(in_fd, 0, SEEK_SET);
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(in_fd, STDIN_FILENO);
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    const rlimit address_space{limit, limit};
    setrlimit(RLIMIT_AS, &address_space);
    execl(BASIC_BINARY, BASIC_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  close(in_fd);
  unlink(in_path);
  Outcome outcome;
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(pipe_fds[0], buffer, sizeof buffer);
    if (count <= 0) break;
    outcome.output.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

TEST(OutOfMemory, LinesTypedUntilMemoryRunsOutKeepTheEarlierOnesAndExitEndsNormally) {
#ifdef BASIC_TEST_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  // About 80 MB of numbered lines against a limit of 64 MB: memory runs out
  // some way through, and every line after that fails.
  const std::string filler(1000, 'x');
  std::string input;
  const int kLines = 80000;
  for (int number = 1; number <= kLines; ++number) {
    input += std::to_string(number) + " REM " + filler + "\n";
  }
  // What was stored before memory ran out is still listed.
  input += "LIST\nEXIT\n";
  const Outcome outcome = run_limited(input, rlim_t{64} << 20);
  EXPECT_EQ(outcome.status, 0);
  const std::size_t first_failure = outcome.output.find("*** ERROR (code 78): Out of memory.\n");
  ASSERT_NE(first_failure, std::string::npos);
  // LIST prints right after its prompt.
  const std::size_t listing = outcome.output.find("> 1 REM " + filler + "\n2 REM " + filler + "\n", first_failure);
  EXPECT_NE(listing, std::string::npos) << "lines 1 and 2 are not listed after memory ran out";
  // The session did not stop at the first failure: EXIT was read.
  EXPECT_EQ(outcome.output.substr(outcome.output.size() - 2), "> ");
}

}  // namespace
