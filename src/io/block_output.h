// Standard output when it is not a terminal: written in large blocks, and
// still shown in good time.
#pragma once

#include <chrono>
#include <cstddef>
#include <streambuf>

namespace basic {

// A stream buffer over a file descriptor that writes only when it is full,
// when it is flushed, or (through flush_if_due) when its oldest byte has
// waited long enough, so that a long-running program piped into another
// still shows its progress. A failed write fails the stream, as an
// unbuffered one would.
class BlockOutputBuffer : public std::streambuf {
 public:
  // What a program piped into another must show at the latest this long
  // after it printed it.
  static constexpr std::chrono::milliseconds kLongestWait{100};

  explicit BlockOutputBuffer(int fd);
  ~BlockOutputBuffer() override;
  BlockOutputBuffer(const BlockOutputBuffer&) = delete;
  BlockOutputBuffer& operator=(const BlockOutputBuffer&) = delete;

  // Writes what is buffered when its oldest byte has waited kLongestWait.
  // Answers false when a write failed.
  bool flush_if_due();
  // The reason (an errno value) the first failed write gave; 0 while none
  // failed.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  static constexpr std::size_t kSize = 65536;

  bool write_out();
  // Notes the time the buffer stopped being empty.
  void note_first_byte() {
    if (pbase() == pptr()) first_byte_ = std::chrono::steady_clock::now();
  }

  int fd_;
  bool failed_ = false;
  int error_ = 0;
  std::chrono::steady_clock::time_point first_byte_{};
  char buffer_[kSize];
};

}  // namespace basic
