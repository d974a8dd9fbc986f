// The interpreter's entry in a web page. It runs in a worker of the page
// (web/worker.js), which waits for the page when the interpreter waits
// (blocked on shared memory, or in the build without it by Asyncify's
// unwinding, see CMakeLists.txt): the page hands over typed lines, raises a
// flag for Ctrl-C and the Stop button, and keeps what SAVE writes. Everything else is the prompt loop of the terminal
// version, reading plain lines: the page's terminal does the line editing.
// For the page's workbench it also arms the line watcher (breakpoints,
// steps, a slow speed) and answers the page's questions about the program,
// the variables and the GOSUB stack, which the page never keeps itself.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string_view>
#include <atomic>
#include <streambuf>
#include <string>
#include <vector>

#include "io/files.h"
#include "lexer/tokenizer.h"
#include "messages/error_line.h"
#include "io/line_reader.h"
#include "program/program_file.h"
#include "shell/command_line.h"
#include "shell/shell.h"
#include "statements/commands.h"
#include "statements/flow.h"
#include "statements/program_editing.h"
#include "statements/save_load.h"

// What the worker's script (web/worker.js) provides.
// clang-format off
// Answers 1 when a break was asked for meanwhile. It may wait for the page's
// terminal to catch up, only on shared memory: without it, writes come from
// the run image's code too, which cannot wait (see run_code in vm.cpp).
EM_JS(int, page_write, (const char* data, int size), {
  return Module.basicPage.write(HEAPU8.slice(data, data + size)) ? 1 : 0;
});
// Waits for input: answers the bytes put in `buffer`, 0 at the end of the
// input and -1 for Ctrl-C.
EM_JS(int, page_read, (char* buffer, int capacity, int at_prompt, int language), {
  return Module.basicPage.read(buffer, capacity, at_prompt !== 0, language);
});
// Waits up to `wait_ms` for a break: answers kBreakAsked when one was asked
// for, with kLinesWatched when the page wants the lines of a run watched
// (or, without shared memory, when the worker is due to take a turn, which
// page_before_line takes: a look from the run image's code must not wait,
// and only SLEEP asks for a wait).
EM_JS(int, page_watch_break, (int wait_ms), {
  return Module.basicPage.watchBreak(wait_ms);
});
// Whether the page wants to watch the lines of a run.
EM_JS(int, page_watch_armed, (), {
  return Module.basicPage.watchArmed() ? 1 : 0;
});
// A stored line is about to run: waits while the page pauses there (and
// takes the worker's turn when it is due). Answers
// 0 to run it, -1 for a break, or the length of a line typed meanwhile,
// put in `buffer`.
EM_JS(int, page_before_line, (double line, char* buffer, int capacity), {
  return Module.basicPage.beforeLine(line, buffer, capacity);
});
// An error line was written, reported by stored line `line` (-1: none).
EM_JS(void, page_error, (double line, const char* text), {
  Module.basicPage.errorReported(line, UTF8ToString(text));
});
EM_JS(void, page_file_written, (const char* path), {
  Module.basicPage.fileWritten(UTF8ToString(path));
});
EM_JS(double, page_now, (), {
  return performance.now();
});
// The session ended (EXIT, or the end of the input). Said here rather than
// by the runtime's exit, which the build without shared memory never sees:
// its main returned to the worker at its first wait.
EM_JS(void, page_session_ended, (), {
  Module.basicPage.sessionEnded();
});
// clang-format on

namespace {

// The bits page_watch_break answers (web/worker.js's watchBreak).
constexpr int kBreakAsked = 1;
constexpr int kLinesWatched = 2;
// A run looks at its reasons to stop every few hundred turns, which costs
// next to nothing natively; a look that asks the page costs a call into
// JavaScript, so only one look in kLooksPerVisit asks it: a break still
// comes within a few thousand turns.
constexpr int kLooksPerVisit = 16;

// The output, passed to the page in pieces: at once before the interpreter
// waits, otherwise at most every few milliseconds, so that a program that
// prints in a loop does not flood the page with messages.
class PageOutput : public std::streambuf {
 public:
  PageOutput() { setp(buffer_, buffer_ + sizeof buffer_); }

  // Passes on what is waiting. A break asked for meanwhile stops the work
  // at once, even work that looks for no turn (a LIST).
  void send() {
    const auto size = static_cast<int>(pptr() - pbase());
    if (size > 0 && page_write(pbase(), size) != 0 && interrupted_ != nullptr) {
      interrupted_->store(true, std::memory_order_relaxed);
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    last_sent_ = page_now();
  }
  void raise_on_break(std::atomic<bool>* interrupted) { interrupted_ = interrupted; }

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
  std::atomic<bool>* interrupted_ = nullptr;
};

// The file the stored program was last saved to or loaded from, for the
// page's Download and the work it keeps. SAVE names it when its write
// succeeds; a file read names it once the program has changed since the
// read, as a LOAD that took the file changes it (one that refused the file
// leaves the program alone). LOAD is a command of its own line, so the next
// read of a line settles it.
class ProgramFile {
 public:
  explicit ProgramFile(const basic::ProgramStore& program) : program_(program) {}

  const std::string& path() const { return path_; }
  void name(std::string path) {
    path_ = std::move(path);
    read_.reset();
  }
  void read(const std::string& path) {
    read_ = path;
    read_at_ = program_.revision();
  }
  void settle() {
    if (read_ && program_.revision() != read_at_) path_ = *read_;
    read_.reset();
  }

 private:
  const basic::ProgramStore& program_;
  std::string path_;
  std::optional<std::string> read_;
  std::uint64_t read_at_ = 0;
};

// Typed lines and INPUT answers from the page. A wait that Ctrl-C ended
// raises `interrupted` and reads as the end of the input for this call.
class PageInput : public std::streambuf {
 public:
  PageInput(basic::Interpreter& interpreter, PageOutput& output, ProgramFile& file)
      : interpreter_(interpreter), output_(output), file_(file) {}

  // Whether the next read is for the prompt (rather than an INPUT answer).
  bool at_prompt = false;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (interpreter_.interrupted.load(std::memory_order_relaxed)) return traits_type::eof();
    output_.send();
    file_.settle();
    const int count = page_read(buffer_, sizeof buffer_, at_prompt ? 1 : 0,
                                static_cast<int>(interpreter_.language.language));
    if (count < 0) interpreter_.interrupted.store(true, std::memory_order_relaxed);
    // What comes now (RUN, say) is watched as the page wants it now.
    interpreter_.arm_line_watch(page_watch_armed() != 0);
    if (count <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + count);
    return traits_type::to_int_type(*gptr());
  }

 private:
  basic::Interpreter& interpreter_;
  PageOutput& output_;
  ProgramFile& file_;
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
  explicit PageFiles(ProgramFile& file) : file_(file) {}

  int read(const std::string& path, std::string& bytes) override {
    const int result = disk_.read(path, bytes);
    if (result == 0) file_.read(path);
    return result;
  }
  int write(const std::string& path, std::string_view bytes) override {
    const int result = disk_.write(path, bytes);
    if (result == 0) {
      file_.name(path);
      page_file_written(path.c_str());
    }
    return result;
  }

 private:
  basic::DiskFiles disk_;
  ProgramFile& file_;
};

// The session, for the page's requests made while it waits for a line, and
// the file of its program.
basic::Interpreter* session = nullptr;
ProgramFile* session_file = nullptr;

// The line watcher the page arms: tells the page of each line about to run
// and, while the page pauses there, runs the lines typed meanwhile as
// statements of the paused run.
void watch_line(basic::Interpreter& interpreter, PageOutput& output, basic::LineNumber line) {
  static char typed[65536];
  for (;;) {
    output.send();
    const int count = page_before_line(static_cast<double>(line), typed, sizeof typed);
    interpreter.arm_line_watch(page_watch_armed() != 0);
    if (count < 0) interpreter.interrupted.store(true, std::memory_order_relaxed);
    if (count <= 0) return;
    std::string_view text(typed, static_cast<std::size_t>(count));
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (text.size() > basic::kMaxLineLength) {
      interpreter.report(basic::LB_ERROR_LINE_TOO_LONG);
    } else {
      interpreter.run_paused_line(text);
    }
    interpreter.out.flush();
    // A line that moved the run, ended it or stopped it: the run loop goes on
    // from where it left things, and tells the page of its next line.
    const basic::ProgramStore& program = interpreter.program;
    if (interpreter.stop_requested() || !program.has_cursor() || program.cursor()->first != line) return;
  }
}

// The browser compiles WebAssembly in tiers: a function runs first in
// quickly made code, and is made again, better, once it has run a while;
// the better code serves the calls made after that. A short run of a
// scratch interpreter at start-up, out of sight, has the run image's loop
// made again while the user reads the banner, so that the first RUN does
// not begin in the slow tier.
void warm_up() {
  std::istringstream in(
      "10 LET I = I + 1\n20 LET S = S + I * 2 - 1 / I\n30 GOSUB 100\n40 IF I < 100000 THEN GOTO 10\n"
      "100 INC J\n110 RETURN\nLET I = 0\nLET S = 0\nLET J = 0\nRUN\n");
  std::ostringstream out;
  basic::Interpreter scratch(in, out);
  basic::Shell(scratch).run_prompt_loop();
}

// A number as the page reads it.
void append_number(std::string& text, std::uint64_t number) { text += std::to_string(number); }

}  // namespace

// How many times the stored program has changed: the page asks for the
// listing again when it moves.
extern "C" EMSCRIPTEN_KEEPALIVE double basic_program_revision() {
  return session == nullptr ? 0.0 : static_cast<double>(session->program.revision());
}

// The stored program as LIST shows it, and beside it the class of each of
// its bytes (basic::TextClass, with 'l' for line numbers and ' ' for the
// line feeds), for the page's program pane; basic_listing_size() is the
// length of both. Null when memory ran out for it.
namespace {
std::string listing;
std::string listing_classes;
}  // namespace
extern "C" EMSCRIPTEN_KEEPALIVE const char* basic_program_listing() {
  listing.clear();
  listing_classes.clear();
  if (session != nullptr) {
    try {
      listing = basic::program_text(session->program);
      listing_classes.reserve(listing.size());
      for (const auto& [number, node] : session->program.nodes()) {
        const std::size_t digits = std::to_string(number).size();
        listing_classes.append(digits, 'l');
        listing_classes += ' ';
        listing_classes += basic::classify_text(node.line.text);
        listing_classes += ' ';
      }
      if (listing_classes.size() != listing.size()) listing_classes.assign(listing.size(), ' ');
    } catch (const std::bad_alloc&) {
      // No listing rather than an empty one: the page keeps what it has.
      listing.clear();
      listing_classes.clear();
      return nullptr;
    }
  }
  return listing.c_str();
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* basic_listing_classes() { return listing_classes.c_str(); }
extern "C" EMSCRIPTEN_KEEPALIVE int basic_listing_size() { return static_cast<int>(listing.size()); }

// The variables that are set, one a line: the letter, a tab and the value
// as VARS shows it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* basic_variables() {
  static std::string text;
  text.clear();
  if (session == nullptr) return text.c_str();
  for (std::size_t index = 0; index < basic::kVariableCount; ++index) {
    if (!session->variables.is_set[index]) continue;
    text += static_cast<char>('A' + index);
    text += '\t';
    text += basic::variable_value_text(*session, index);
    text += '\n';
  }
  return text.c_str();
}

// The GOSUB stack, bottom first, one call a line: the line that made it, a
// tab, and the line RETURN goes back to (nothing when the run would end).
extern "C" EMSCRIPTEN_KEEPALIVE const char* basic_gosub_stack() {
  static std::string text;
  text.clear();
  if (session == nullptr) return text.c_str();
  basic::GosubStack& stack = session->gosub_stack;
  for (std::size_t i = 0; i < stack.count; ++i) {
    append_number(text, stack.lines[i]);
    text += '\t';
    const basic::ProgramStore::Cursor resume = basic::resume_after(session->program, stack.lines[i]);
    if (resume != session->program.end()) append_number(text, resume->first);
    text += '\n';
  }
  return text.c_str();
}

// The file the program was last saved to or loaded from ("" for none).
extern "C" EMSCRIPTEN_KEEPALIVE const char* basic_program_file() {
  return session_file == nullptr ? "" : session_file->path().c_str();
}

// Whether the program has lines changed since it was last saved or loaded:
// the page asks before it drops such a program.
extern "C" EMSCRIPTEN_KEEPALIVE int basic_program_unsaved() {
  return session != nullptr && !session->program.empty() && session->program.changed_since_saved() ? 1 : 0;
}

// The work the page kept, given back when a new interpreter starts: the
// page puts the name of its file and its text in the room asked for, then
// asks for the restore, which answers 1 when the text became the program.
namespace {
std::string restoring;
}  // namespace
extern "C" EMSCRIPTEN_KEEPALIVE char* basic_restore_room(int size) {
  restoring.assign(static_cast<std::size_t>(size), '\0');
  return restoring.data();
}
extern "C" EMSCRIPTEN_KEEPALIVE int basic_restore_program(int name_size, int unsaved) {
  const std::string kept = std::move(restoring);
  restoring = std::string();
  if (session == nullptr || session_file == nullptr) return 0;
  const std::size_t split = std::min(kept.size(), static_cast<std::size_t>(name_size));
  try {
    basic::ProgramText text = basic::parse_program_text(std::string_view(kept).substr(split));
    if (text.fault != basic::ProgramTextFault::kNone) return 0;
    basic::ProgramStore restored;
    for (basic::ProgramLine& line : text.lines) restored.insert(std::move(line));
    basic::reset_memory(*session, restored);
    session_file->name(kept.substr(0, split));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (unsaved == 0) session->program.mark_saved();
  return 1;
}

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
  warm_up();
  const basic::CommandLine command = basic::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  basic::ConsoleOptions options;
  options.input_is_terminal = true;
  options.output_is_terminal = true;
  PageOutput output_buffer;
  std::ostream output(&output_buffer);
  std::istream input(nullptr);
  basic::Interpreter interpreter(input, output, options);
  interpreter.language.select_language(command.language.value_or(basic::LB_LANGUAGE_EN));
  ProgramFile program_file(interpreter.program);
  interpreter.set_files(std::make_unique<PageFiles>(program_file));
  PageInput input_buffer(interpreter, output_buffer, program_file);
  input.rdbuf(&input_buffer);
  output_buffer.raise_on_break(&interpreter.interrupted);
  int looks = 0;
  interpreter.options.watch_break = [&interpreter, &output, &output_buffer, &looks](std::int64_t wait_ms) {
    if (wait_ms == 0 && ++looks < kLooksPerVisit) return;
    looks = 0;
    // What a run printed shows while it goes on, even when it prints no more.
    output.flush();
    if (wait_ms > 0) output_buffer.send();
    const int answer = page_watch_break(static_cast<int>(wait_ms));
    if ((answer & kBreakAsked) != 0) interpreter.interrupted.store(true, std::memory_order_relaxed);
    interpreter.arm_line_watch((answer & kLinesWatched) != 0);
  };
  interpreter.set_line_watch(
      [&interpreter, &output_buffer](basic::LineNumber line) { watch_line(interpreter, output_buffer, line); });
  interpreter.options.error_reported = [&interpreter](std::optional<basic::LineNumber> line, std::uint32_t code,
                                          std::string_view message) {
    std::ostringstream text;
    basic::write_error_line(text, interpreter.language, code, message);
    std::string shown = std::move(text).str();
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    page_error(line ? static_cast<double>(*line) : -1.0, shown.c_str());
  };
  session = &interpreter;
  session_file = &program_file;
  basic::Shell shell(interpreter, std::make_unique<PageLineReader>(interpreter, input_buffer));
  shell.run_session();
  session = nullptr;
  session_file = nullptr;
  output_buffer.send();
  page_session_ended();
  return 0;
}
