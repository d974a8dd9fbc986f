// The interpreter's entry in a web page. It runs in a worker of the page
// (web/worker.js), which blocks on shared memory while it waits: the page
// hands over typed lines, raises a flag for Ctrl-C and the Stop button, and
// keeps what SAVE writes. Everything else is the prompt loop of the terminal
// version, reading plain lines: the page's terminal does the line editing.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#include "io/files.h"
#include "io/line_reader.h"
#include "program/program_file.h"
#include "shell/command_line.h"
#include "shell/shell.h"
#include "statements/save_load.h"

// What the worker's script (web/worker.js) provides.
// clang-format off
EM_JS(void, page_write, (const char* data, int size), {
  Module.basicPage.write(HEAPU8.slice(data, data + size));
});
// Waits for input: answers the bytes put in `buffer`, 0 at the end of the
// input and -1 for Ctrl-C.
EM_JS(int, page_read, (char* buffer, int capacity, int at_prompt, int language), {
  return Module.basicPage.read(buffer, capacity, at_prompt !== 0, language);
});
// Answers 1 when a break was asked for, after waiting up to `wait_ms` for one.
EM_JS(int, page_watch_break, (int wait_ms), {
  return Module.basicPage.watchBreak(wait_ms) ? 1 : 0;
});
EM_JS(void, page_file_written, (const char* path), {
  Module.basicPage.fileWritten(UTF8ToString(path));
});
EM_JS(double, page_now, (), {
  return performance.now();
});
// clang-format on

namespace {

// The output, passed to the page in pieces: at once before the interpreter
// waits, otherwise at most every few milliseconds, so that a program that
// prints in a loop does not flood the page with messages.
class PageOutput : public std::streambuf {
 public:
  PageOutput() { setp(buffer_, buffer_ + sizeof buffer_); }

  // Passes on what is waiting.
  void send() {
    const auto size = static_cast<int>(pptr() - pbase());
    if (size > 0) page_write(pbase(), size);
    setp(buffer_, buffer_ + sizeof buffer_);
    last_sent_ = page_now();
  }

 protected:
  int_type overflow(int_type c) override {
    send();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    if (pptr() != pbase() && page_now() - last_sent_ >= kSendPeriodMs) send();
    return 0;
  }

 private:
  static constexpr double kSendPeriodMs = 15.0;
  char buffer_[16384];
  double last_sent_ = 0.0;
};

// Typed lines and INPUT answers from the page. A wait that Ctrl-C ended
// raises `interrupted` and reads as the end of the input for this call.
class PageInput : public std::streambuf {
 public:
  PageInput(basic::Interpreter& interpreter, PageOutput& output) : interpreter_(interpreter), output_(output) {}

  // Whether the next read is for the prompt (rather than an INPUT answer).
  bool at_prompt = false;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (interpreter_.interrupted.load(std::memory_order_relaxed)) return traits_type::eof();
    output_.send();
    const int count = page_read(buffer_, sizeof buffer_, at_prompt ? 1 : 0,
                                static_cast<int>(interpreter_.language.language));
    if (count < 0) interpreter_.interrupted.store(true, std::memory_order_relaxed);
    if (count <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + count);
    return traits_type::to_int_type(*gptr());
  }

 private:
  basic::Interpreter& interpreter_;
  PageOutput& output_;
  char buffer_[65536];
};

// The prompt loop's lines: plain reads, told apart from INPUT answers so
// that the page keeps only typed lines in its history.
class PageLineReader : public basic::LineReader {
 public:
  PageLineReader(basic::Interpreter& interpreter, PageInput& input)
      : input_(input), lines_(interpreter.in, interpreter.out, interpreter.interrupted) {}

  basic::ReadResult read_line(const char* prompt, std::string& line) override {
    input_.at_prompt = true;
    const basic::ReadResult result = lines_.read_line(prompt, line);
    input_.at_prompt = false;
    return result;
  }

 private:
  PageInput& input_;
  basic::StreamLineReader lines_;
};

// Program files in the worker's file system; the page keeps a copy of each
// file written, so that saved programs outlive the page.
class PageFiles : public basic::ProgramFiles {
 public:
  int read(const std::string& path, std::string& bytes) override { return disk_.read(path, bytes); }
  int write(const std::string& path, std::string_view bytes) override {
    const int result = disk_.write(path, bytes);
    if (result == 0) page_file_written(path.c_str());
    return result;
  }

 private:
  basic::DiskFiles disk_;
};

// The session, for the page's requests made while it waits for a line.
basic::Interpreter* session = nullptr;

}  // namespace

// The stored program as SAVE writes it, for the page's Download and Share.
extern "C" EMSCRIPTEN_KEEPALIVE const char* basic_program_text() {
  static std::string text;
  text.clear();
  if (session != nullptr) {
    try {
      text = basic::program_text(session->program);
    } catch (const std::bad_alloc&) {
      text.clear();
    }
  }
  return text.c_str();
}

int main(int argc, char** argv) {
  // The page passes the language it shows as "--lang en" or "--lang pt".
  // Emscripten starts with a mask that leaves new files unreadable; this is
  // the one a shell usually has.
  ::umask(022);
  const basic::CommandLine command = basic::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  basic::ConsoleOptions options;
  options.input_is_terminal = true;
  options.output_is_terminal = true;
  PageOutput output_buffer;
  std::ostream output(&output_buffer);
  std::istream input(nullptr);
  basic::Interpreter interpreter(input, output, options);
  interpreter.language.select_language(command.language.value_or(basic::LB_LANGUAGE_EN));
  interpreter.set_files(std::make_unique<PageFiles>());
  PageInput input_buffer(interpreter, output_buffer);
  input.rdbuf(&input_buffer);
  interpreter.options.watch_break = [&interpreter, &output, &output_buffer](std::int64_t wait_ms) {
    // What a run printed shows while it goes on, even when it prints no more.
    output.flush();
    if (wait_ms > 0) output_buffer.send();
    if (page_watch_break(static_cast<int>(wait_ms)) != 0) interpreter.interrupted.store(true, std::memory_order_relaxed);
  };
  session = &interpreter;
  basic::Shell shell(interpreter, std::make_unique<PageLineReader>(interpreter, input_buffer));
  shell.run_session();
  session = nullptr;
  output_buffer.send();
  return 0;
}
