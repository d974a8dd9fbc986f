// Standard input as a stream buffer that gives up a blocked read when the
// user presses Ctrl-C, so that the prompt and INPUT can stop waiting.
#pragma once

#include <atomic>
#include <streambuf>

namespace basic {

class ConsoleInputBuffer : public std::streambuf {
 public:
  ConsoleInputBuffer(int fd, const std::atomic<bool>& interrupted) : fd_(fd), interrupted_(interrupted) {}

 protected:
  // Answers end of input for this call only when a read was interrupted by
  // Ctrl-C; the next call reads again.
  int_type underflow() override;

 private:
  static constexpr std::size_t kBufferSize = 65536;
  int fd_;
  const std::atomic<bool>& interrupted_;
  char buffer_[kBufferSize];
};

}  // namespace basic
