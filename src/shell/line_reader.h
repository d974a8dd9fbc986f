// Where the prompt loop gets its lines: plain reads from the input stream, or
// a line editor with history when a person types at a terminal.
#pragma once

#include <atomic>
#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace basic {

enum class ReadResult {
  kLine,         // a line (its line feed, if read, still at its end)
  kEnd,          // no more input
  kInterrupted,  // Ctrl-C while the line was being typed
};

// Longest piece of input taken as one line; longer lines arrive in pieces.
inline constexpr std::size_t kMaxLineLength = 1023;

class LineReader {
 public:
  virtual ~LineReader() = default;
  // Shows the prompt and reads one line of at most kMaxLineLength
  // characters, up to and including its line feed.
  virtual ReadResult read_line(const char* prompt, std::string& line) = 0;
};

// Reads from a stream, writing the prompt to `out` first.
class StreamLineReader : public LineReader {
 public:
  StreamLineReader(std::istream& in, std::ostream& out, const std::atomic<bool>& interrupted)
      : in_(in), out_(out), interrupted_(interrupted) {}
  ReadResult read_line(const char* prompt, std::string& line) override;

 private:
  std::istream& in_;
  std::ostream& out_;
  const std::atomic<bool>& interrupted_;
};

// Passes output on to another buffer and remembers whether the last
// character was a line feed.
class LineStartTracker : public std::streambuf {
 public:
  explicit LineStartTracker(std::streambuf* target) : target_(target) {}
  bool at_line_start() const { return at_line_start_; }
  // The cursor went to the start of a line by other means (the terminal's
  // echo of a typed line feed, a cleared screen).
  void mark_line_start() { at_line_start_ = true; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    at_line_start_ = traits_type::to_char_type(c) == '\n';
    return target_->sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (count > 0) at_line_start_ = text[count - 1] == '\n';
    return target_->sputn(text, count);
  }
  int sync() override { return target_->pubsync(); }

 private:
  std::streambuf* target_;
  bool at_line_start_ = true;
};

// A line editor on the terminal (arrow keys, Home/End, history and its
// search), or nothing when the program was built without one. Ctrl-C while
// a line is typed answers kInterrupted; Ctrl-D on an empty line, kEnd.
// `out` is flushed before the editor writes to the terminal; the editor
// draws its line from the first column, so when `tracker` says the output
// stopped in the middle of a line, that line is ended first.
std::unique_ptr<LineReader> make_terminal_line_editor(const std::atomic<bool>& interrupted, std::ostream& out,
                                                      const LineStartTracker& tracker);

}  // namespace basic
