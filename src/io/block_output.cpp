/*
 * Gathers a stream's bytes in one fixed block and hands them to a file descriptor through
 * write_out, which a full block, a sync, a due flush and the destructor share. The first failed
 * write sets failed_ for good, and no write is tried after it. No timer runs here, so waiting
 * bytes depend on flush_if_due being called again.
 */
#include "io/block_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace basic {

BlockOutputBuffer::BlockOutputBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + kSize); }

BlockOutputBuffer::~BlockOutputBuffer() { write_out(); }

bool BlockOutputBuffer::write_out() {
  const char* data = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  while (left > 0 && !failed_) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      error_ = errno;
      break;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  // Emptied after a failure too, which drops the unwritten bytes.
  setp(buffer_, buffer_ + kSize);
  return !failed_;
}

BlockOutputBuffer::int_type BlockOutputBuffer::overflow(int_type c) {
  if (!write_out()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  note_first_byte();
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize BlockOutputBuffer::xsputn(const char* text, std::streamsize count) {
  if (failed_) return 0;
  std::streamsize done = 0;
  while (done < count) {
    if (pptr() == epptr() && !write_out()) return done;
    // Must come before pbump, as it takes the time only while the buffer is empty.
    note_first_byte();
    const std::streamsize room = epptr() - pptr();
    // With 65530 bytes held and 10 to add, 6 fit now and 4 follow the next write_out.
    const std::streamsize chunk = room < count - done ? room : count - done;
    std::memcpy(pptr(), text + done, static_cast<std::size_t>(chunk));
    pbump(static_cast<int>(chunk));
    done += chunk;
  }
  return done;
}

int BlockOutputBuffer::sync() { return write_out() ? 0 : -1; }

bool BlockOutputBuffer::flush_if_due() {
  if (pptr() == pbase()) return !failed_;
  if (std::chrono::steady_clock::now() - first_byte_ < kLongestWait) return !failed_;
  return write_out();
}

}  // namespace basic
