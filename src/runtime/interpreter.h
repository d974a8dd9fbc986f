// All run-time state of the interpreter, from start-up to shutdown: the
// variables, the stacks, the program, the mode, the precision, the language,
// the reporter, the turns and the reasons to stop; and the dispatch of a line.
// The compiled engine's own state hangs off it through a handle whose type
// only the engine knows (engine/engine.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "io/block_output.h"
#include "io/files.h"
#include "io/line_reader.h"
#include "io/terminal.h"
#include "messages/messages.h"
#include "parser/actions.h"
#include "parser/parser.h"
#include "program/program_store.h"
#include "runtime/value.h"

namespace basic {

inline constexpr int kVariableCount = 26;
// Compiled expressions keep what they work out on the way in temporaries,
// slots after the variables' that no statement names: always set, so that
// an instruction reads a variable and a temporary alike.
inline constexpr int kTemporaryCount = 8;
inline constexpr int kSlotCount = kVariableCount + kTemporaryCount;

// A place in compiled code: an index into the code it belongs to.
using CodePlace = std::uint32_t;

// The compiled engine's state (the run image), made and taken down by the
// engine, and one of its instructions.
class Engine;
struct Instruction;
struct EngineDeleter {
  void operator()(Engine* engine) const noexcept;
};
using EngineHandle = std::unique_ptr<Engine, EngineDeleter>;
EngineHandle make_engine();

// The variables A to Z, index 0 for A, then the temporaries. An unset
// variable holds 0.0.
struct VariableTable {
  std::array<bool, kSlotCount> is_set = none_set();
  std::array<double, kSlotCount> value{};

  // Only the temporaries are set.
  static constexpr std::array<bool, kSlotCount> none_set() {
    std::array<bool, kSlotCount> set{};
    for (int slot = kVariableCount; slot < kSlotCount; ++slot) set[static_cast<std::size_t>(slot)] = true;
    return set;
  }
};
void variables_reset(VariableTable& variables);

// Return line numbers of GOSUB under RUN, bottom first.
struct GosubStack {
  // Nesting depth of GOSUB calls under RUN.
  static constexpr std::size_t kCapacity = 128;
  static constexpr LineNumber kFreeSlot = ~LineNumber{0};

  std::array<LineNumber, kCapacity> lines;
  std::size_t count = 0;
  // Where the code of the line after each caller begins in the run image,
  // when the image made the call: RETURN then needs no search while the
  // image is the one that made it (the same making of it, see RunImage::made).
  struct ImagePlace {
    std::uint64_t image = ~std::uint64_t{0};
    CodePlace index = 0;
  };
  std::array<ImagePlace, kCapacity> places;
  // One caller, as RETURN takes it off.
  struct Entry {
    LineNumber line;
    ImagePlace place;
  };

  GosubStack() { gosub_stack_reset(); }
  // Pushes a caller; false when the stack is full.
  bool push(LineNumber line, ImagePlace place) {
    if (count >= kCapacity) return false;
    places[count] = place;
    lines[count++] = line;
    return true;
  }
  // Takes the last caller off; nothing when there is none.
  std::optional<Entry> pop() {
    if (count == 0) return std::nullopt;
    --count;
    const Entry entry{lines[count], places[count]};
    lines[count] = kFreeSlot;
    return entry;
  }
  void gosub_stack_reset() {
    lines.fill(kFreeSlot);
    count = 0;
  }
};

enum ExecutionMode : std::uint32_t {
  LB_MODE_DIRECT = 0,    // a typed line
  LB_MODE_INDIRECT = 1,  // stored lines under RUN
};

// How the console behaves; main fills it from the real terminal.
struct ConsoleOptions {
  // Standard input is a terminal (end of input then ends the prompt line).
  bool input_is_terminal = false;
  // Standard output is a terminal (CLS clears it).
  bool output_is_terminal = false;
  // Turns (the run going back to the line it left or an earlier one, as
  // every loop does) one typed line may make before it is stopped as if by
  // Ctrl-C; 0 for no limit. Lets a harness run any program.
  std::uint64_t turn_budget = 0;
  // Longest SLEEP in milliseconds: 2^31 - 1, about 24.8 days.
  double sleep_limit_ms = 2147483647.0;
  // Where no signal can raise `interrupted` (a web page's worker): looks for
  // a break asked for from outside, raising `interrupted` for it, and waits
  // up to the given milliseconds for one (0: a look only). Called whenever
  // the reasons to stop are looked at, and for each step of SLEEP's wait
  // instead of sleeping; it may also arm or disarm the line watcher.
  std::function<void(std::int64_t)> watch_break;
  // Told of every error line written: the stored line that reported it
  // (none for a typed line), the code and the message.
  std::function<void(std::optional<LineNumber>, std::uint32_t, std::string_view)> error_reported;
  // A person types the session's lines at a terminal: EXIT, the end of the
  // input and LOAD then first warn, once, of a program changed since it was
  // last saved or loaded (statements/save_load.h).
  bool guards_unsaved_work = false;
};

// The watcher of a run, told of each stored line about to run (see
// Interpreter::set_line_watch).
using LineWatch = std::function<void(LineNumber)>;

// How stored lines are executed.
enum class ExecutionPath {
  kCompiled,  // each stored line compiled once into its action calls
  kPlain,     // each stored line tokenized and parsed every time it runs
};

class Interpreter;

// The actions, one for each slot of the action table, in its order
// (statements/actions.cpp): the parser's table calls them, and so do the
// engine's instructions that stand for them.
using ActionFunction = void (*)(Interpreter&, const ActionArgs&);
extern const std::array<ActionFunction, kActionSlotCount> kActionFunctions;

class Interpreter {
 public:
  static constexpr std::int32_t kDefaultPrecision = 15;
  static constexpr std::int32_t kMaxPrecision = 15;
  // DIRECT MODE jumps allowed for one typed line; bounds the nesting of
  // dispatches those jumps make.
  static constexpr std::uint64_t kMaxJumps = 127;

  Interpreter(std::istream& in, std::ostream& out, ConsoleOptions options = {});
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Executes one line: stores it when it is numbered, otherwise tokenizes,
  // parses and runs it.
  void dispatch_line(std::string_view text);
  // Executes a stored line, as dispatch_line would execute its text: from
  // its text the first time, compiled from then on (engine/runner.cpp).
  void dispatch_stored_line(ProgramStore::Cursor line);
  // The RUN loop: executes stored lines from the cursor on until the cursor
  // falls off the end of the program or the work must stop
  // (engine/runner.cpp).
  void run_stored_lines();
  // Counts a dispatch of a compiled line: as a dispatched text would, it
  // leaves nothing for the parser of an outer line to read.
  void note_dispatch() {
    ++dispatch_count_;
    parser.reset();
  }
  // Goes up with every dispatch, nested ones included.
  std::uint64_t dispatch_count() const { return dispatch_count_; }
  // What the terminal does for INPUT and the output, when there is one.
  void set_terminal(TerminalHooks hooks) { terminal_ = std::move(hooks); }
  // Whether INPUT answers come from the line editor, and the reading of one.
  bool reads_answers_by_line() const { return static_cast<bool>(terminal_.read_answer); }
  ReadResult read_answer_line(std::string& line) { return terminal_.read_answer(line); }
  // The terminal's cursor is at the start of a line, whatever was written.
  void note_line_start() {
    if (terminal_.mark_line_start) terminal_.mark_line_start();
  }

  // A turn: the run went back to the line it left or an earlier one, as a
  // loop does at every pass, so that a run can go on for ever only through
  // turns. Turns are counted against the budget, and once a period of them
  // the reasons to stop are looked at: answers true when the work of the
  // typed line must stop (Ctrl-C, an exhausted budget, an output that can
  // no longer be written).
  bool turn() {
    if (--ticks_ != 0) return false;
    return look_for_stop();
  }
  // For code that counts turns itself, in a register: the turns left until
  // the one at which look_for_stop() must be called (at least 1), and the count to
  // give back when it is done.
  std::uint64_t ticks() const { return ticks_; }
  void set_ticks(std::uint64_t ticks) { ticks_ = ticks; }
  // Called when the turns until a look have passed (ticks() is 0): counts
  // them against the budget, looks at the output, and sets the next count
  // so that the budget runs out exactly. Answers stop_requested().
  [[nodiscard]] bool look_for_stop();
  // The watcher of stored lines (a debugger's): while it is armed, the RUN
  // loop runs one stored line at a time and calls it before each, with the
  // line's number. It may wait (a pause), run typed lines through
  // run_paused_line, move the cursor or ask the work to stop; the line runs
  // after it only when the cursor still stands on it, and otherwise it is
  // told of the line the cursor stands on now. Armed during a run, it is
  // called from the next turn on. Unarmed, it costs a test where the run
  // image is left and at each look for a stop.
  void set_line_watch(LineWatch watch) {
    line_watch_ = std::move(watch);
    line_watch_armed_ = line_watch_armed_ && line_watch_;
  }
  void arm_line_watch(bool armed) { line_watch_armed_ = armed && line_watch_; }
  bool line_watch_armed() const { return line_watch_armed_; }
  // Runs a line typed while the run waits in the line watcher, as if it
  // were a statement of the paused run: in INDIRECT MODE (so RUN, CLEAR,
  // EXIT, LANG and HELP are refused as in a stored line), a GOTO or GOSUB
  // moving the run, END ending it, a numbered line stored.
  void run_paused_line(std::string_view line);
  // Whether the work of the typed line must stop (Ctrl-C above all).
  // Looked at where a statement begins and after every action, without
  // counting anything; a statement that waits or prints does nothing once
  // it is true, and the work stops right after it.
  [[nodiscard]] bool stop_requested() const { return interrupted.load(std::memory_order_relaxed) || halted_ != 0; }
  // The line that runs: the one the run image stands in while it runs
  // code, or else the stored line being executed (engine/runner.cpp).
  std::optional<LineNumber> current_line() const;
  // Where the run image stands while it runs code that may report or break
  // (none when it does not run): kept here, a field of the Interpreter the
  // dispatch loop already holds, rather than behind the engine's handle.
  void note_image_place(const Instruction* place) { image_place_ = place; }
  // The compiled engine's state, made when it is first needed: a session
  // that never runs a stored line compiled never has one.
  Engine& engine() {
    if (!engine_) engine_ = make_engine();
    return *engine_;
  }
  // Notes at once that the output can no longer be written.
  void check_output() {
    if (out.fail()) halt(kOutputFailed);
  }
  // INPUT met the end of the input: the work of the typed line stops, as
  // with Ctrl-C but without a message, since nothing can answer any more.
  void note_input_ended() { halt(kInputEnded); }
  // Shows what was printed, as PRINT does after every item: at once on an
  // unbuffered output; in good time on one written in blocks.
  void flush_output() {
    if (block_output_ == nullptr) {
      out.flush();
    } else if (!block_output_->flush_if_due()) {
      out.setstate(std::ios::badbit);
    }
  }
  // Makes the output one written in blocks (standard output that is not a
  // terminal).
  void set_block_output(BlockOutputBuffer* buffer) { block_output_ = buffer; }

  // Where SAVE and LOAD read and write files.
  ProgramFiles& files() { return *files_; }
  void set_files(std::unique_ptr<ProgramFiles> files) { files_ = std::move(files); }

  // Runs one typed line (without its line feed) in DIRECT MODE: dispatches
  // it, with a fresh count of statements and jumps. Answers whether Ctrl-C
  // (or an exhausted budget of turns) stopped it; the flag stays raised
  // for the caller to report. When memory runs out the line is abandoned
  // and error 78 is reported: the stored program, the variables and the
  // GOSUB stack are as they were before it, unless it ran stored lines,
  // which stop as at a break.
  bool run_typed_line(std::string_view line);
  // Errors reported so far (the silent wrong-token report not counted).
  std::uint64_t errors_reported() const { return errors_reported_; }
  // Whether nothing can be written to the output any more.
  bool output_failed() const { return (halted_ & kOutputFailed) != 0; }

  // Reports an error: empties the value stack, prints the error line.
  void report_error(std::uint32_t code, std::string_view message);
  // Reports an error with the current language's text for its code.
  void report(std::uint32_t code);
  // Reports that memory ran out, needing none to do so.
  void report_out_of_memory() noexcept;
  // Sends the error lines to `errors` instead of the output, each headed by
  // `source` and the number of the stored line that reported it, as
  // compilers name a place: "FILE:LINE: " ("FILE: " outside a stored line).
  // What was printed before an error is flushed first.
  // `output_line`, when given, tracks the output, which goes to the same
  // file as the errors (2>&1): an error then starts a line of its own.
  void send_errors_to(std::ostream& errors, std::string source, LineStartTracker* output_line = nullptr) {
    error_out_ = &errors;
    error_source_ = std::move(source);
    shared_output_line_ = output_line;
  }
  // For a command that runs only at the prompt and takes nothing: reports
  // `indirect_error` in a stored line, or `parameters_error` when it was
  // given something (`args.kind` not 0), and answers whether it did.
  [[nodiscard]] bool refuses_command(const ActionArgs& args, std::uint32_t indirect_error, std::uint32_t parameters_error);

  // Draws the next pseudo-random integer, 0 to 32767.
  int draw_random();
  void seed_random(std::uint32_t seed) { random_.seed(seed); }

  std::istream& in;
  std::ostream& out;
  ConsoleOptions options;
  ExecutionPath path = ExecutionPath::kCompiled;

  ActionTable actions;
  Parser parser;
  VariableTable variables;
  ValueStack value_stack;
  ProgramStore program;
  // The program's revision the last warning of unsaved work was given for:
  // doing the same again at it goes ahead.
  std::optional<std::uint64_t> unsaved_warning_given;
  GosubStack gosub_stack;
  ExecutionMode mode = LB_MODE_DIRECT;
  std::int32_t precision = kDefaultPrecision;
  // Cleared by EXIT: the prompt loop ends after the current line.
  bool running = true;
  LanguageState language;
  std::uint64_t jump_count = 0;
  // Successful GOTO jumps under RUN; the run loop tells by it whether a line
  // that begins with GOTO really jumped.
  std::uint64_t indirect_gotos = 0;
  // Raised by Ctrl-C (and by an exhausted budget of turns); lowered once the
  // break is reported.
  std::atomic<bool> interrupted{false};
  // The number of a signal that ends the process (SIGTERM, SIGHUP), raised
  // with `interrupted` so that the work stops; 0 while there is none.
  std::atomic<int> ending_signal{0};
  // The stored line being executed, for the break message.
  std::optional<LineNumber> stored_line_running;

 private:
  std::minstd_rand random_;
  TerminalHooks terminal_;
  // Stops the typed line's work for `reason`, from the next statement on.
  void halt(std::uint8_t reason) { halted_ |= reason; }
  // Starts counting turns afresh for a typed line.
  void reset_turns();

  // Turns between two looks at the budget and the output.
  static constexpr std::uint64_t kLookPeriod = 256;
  std::uint64_t turns_ = 0;
  std::uint64_t ticks_ = kLookPeriod;
  std::uint64_t period_ = kLookPeriod;
  // Reasons, besides Ctrl-C, for the typed line to stop.
  static constexpr std::uint8_t kOutputFailed = 1;  // for good: nobody can read on
  static constexpr std::uint8_t kInputEnded = 2;    // for the typed line only
  std::uint8_t halted_ = 0;
  std::uint64_t dispatch_count_ = 0;
  std::uint64_t errors_reported_ = 0;
  std::unique_ptr<ProgramFiles> files_;
  // Writes one error line where error lines go.
  void write_report(std::uint32_t code, std::string_view message) noexcept;
  std::ostream* error_out_ = nullptr;
  std::string error_source_;
  LineStartTracker* shared_output_line_ = nullptr;
  BlockOutputBuffer* block_output_ = nullptr;
  const Instruction* image_place_ = nullptr;
  EngineHandle engine_;
  LineWatch line_watch_;
  bool line_watch_armed_ = false;
  // Runs the stored line under the cursor after telling the watcher of it.
  void run_watched_line();
};

}  // namespace basic
