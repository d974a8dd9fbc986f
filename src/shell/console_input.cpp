/*
 * Refills a stream's buffer straight from a file descriptor, so that a signal can break off the
 * wait.
 */
#include "shell/console_input.h"

#include <unistd.h>

#include <cerrno>

namespace basic {

ConsoleInputBuffer::int_type ConsoleInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    const ssize_t count = read(fd_, buffer_, kBufferSize);
    if (count > 0) {
      setg(buffer_, buffer_, buffer_ + count);
      return traits_type::to_int_type(*gptr());
    }
    // With the flag down another signal broke the read off, so it is tried again.
    if (count < 0 && errno == EINTR) {
      if (interrupted_.load(std::memory_order_relaxed)) return traits_type::eof();
      continue;
    }
    return traits_type::eof();
  }
}

}  // namespace basic
