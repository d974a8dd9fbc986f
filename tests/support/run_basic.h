// Runs the real interpreter binary as a user's shell would.
#pragma once

#include <chrono>
#include <string>

namespace basic_test {

struct RunResult {
  std::string output;  // everything written to standard output
  bool exited = false;  // ended by exit() rather than a signal or the time limit
  int exit_status = -1;
  bool timed_out = false;
};

// Feeds `input` on standard input (a file), collects standard output (a
// file), and kills the process when it runs longer than `limit`.
RunResult run_basic(const std::string& input, std::chrono::seconds limit = std::chrono::seconds(30));

// Like run_basic, but standard output is a pipe that is closed after
// `keep_bytes` bytes have been read, as `basic | head -c N` would.
RunResult run_basic_into_closed_pipe(const std::string& input, std::size_t keep_bytes,
                                     std::chrono::seconds limit = std::chrono::seconds(30));

// The interpreter running behind two pipes, driven step by step like a user
// at a keyboard would: type, wait for output, press Ctrl-C.
class InteractiveBasic {
 public:
  InteractiveBasic();
  ~InteractiveBasic();
  InteractiveBasic(const InteractiveBasic&) = delete;
  InteractiveBasic& operator=(const InteractiveBasic&) = delete;

  void type(const std::string& text);
  // Reads output until it has grown past `after` bytes and ends with `suffix`
  // (answers true), or until `limit` passes.
  bool wait_for_output_ending(const std::string& suffix, std::chrono::milliseconds limit, std::size_t after = 0);
  // Sends SIGINT, as Ctrl-C at a terminal does.
  void interrupt();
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

// The banner, hint line and empty line printed at start-up.
std::string startup_header();

}  // namespace basic_test
