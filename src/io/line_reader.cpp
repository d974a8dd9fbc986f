// Plain reads of whole lines from an input stream.
#include "io/line_reader.h"

namespace basic {

ReadResult StreamLineReader::read_line(const char* prompt, std::string& line) {
  out_ << prompt;
  line.clear();
  std::streambuf* buffer = in_.rdbuf();
  if (buffer == nullptr) return ReadResult::kEnd;
  // A Ctrl-C that came while nothing waited for it drops this line.
  if (interrupted_.load(std::memory_order_relaxed)) return ReadResult::kInterrupted;
  // The prompt must be seen before the read waits; input that is already
  // buffered (a program file) needs no write per line.
  if (buffer->in_avail() <= 0) out_.flush();
  // The whole line is read; of a line too long, one character more than the
  // longest is kept, to say so.
  bool read_any = false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      if (interrupted_.load(std::memory_order_relaxed)) return ReadResult::kInterrupted;
      in_.setstate(std::ios::eofbit);
      break;
    }
    read_any = true;
    if (c == '\n') {
      line.push_back('\n');
      break;
    }
    if (line.size() <= kMaxLineLength) line.push_back(static_cast<char>(c));
  }
  return read_any ? ReadResult::kLine : ReadResult::kEnd;
}

}  // namespace basic
