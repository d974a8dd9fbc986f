// A stored line compiled once into instructions, so that running it again
// needs no tokenizing and no parsing.
//
// Under RUN the parser's calls for a line depend only on its tokens and on
// the truth flags that IF actions hand back, so the calls of every way
// through the line's IF statements are recorded and laid out with a branch
// at each IF, one instruction per call. Calls that do nothing (a push with
// kind 1, the '(' ')' '=' and line-feed markers, REM) are left out. Then the
// common shapes are fused: a statement such as LET A = B + 1 or IF I < N
// becomes one instruction working on plain numbers, and a longer expression
// a region of steps on a stack of numbers. A fused form keeps the calls it
// stands for as its fallback, made one by one whenever the shortcut could
// go differently: a value already on the value stack, a variable not set, a
// divisor within the tolerance of zero.
//
// Error texts are those of the language in force when the line was
// compiled, as they would be when it is tokenized, so a compiled line is
// valid for that language only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "program/program_store.h"

namespace basic {

class Interpreter;

enum class Opcode : std::uint8_t {
#define LB_OP(name, operands) k##name,
#include "exec/opcodes.def"
#undef LB_OP
};

// One instruction: fixed size, its operands in the fields its opcode names
// (opcodes.def). Texts and jump caches live in side tables of the line.
struct Instruction {
  Opcode op = Opcode::kEND;
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  std::uint8_t c = 0;
  std::uint32_t target = 0;
  union {
    double number = 0.0;
    std::uint32_t next;  // where a region's branch goes on when true
  };
};
static_assert(sizeof(Instruction) == 16, "instructions are 16 bytes");

// Where a GOTO or GOSUB to a literal found its line, for as long as the
// program does not change.
struct JumpCache {
  std::uint64_t revision = ~std::uint64_t{0};
  ProgramStore::Cursor line{};
};

struct CompiledLine {
  Language language = LB_LANGUAGE_EN;
  // The line can run other lines when typed GOTO, GOSUB or RUN reach it.
  bool runs_lines = false;
  // The line can change stored lines itself (TREM, CLEAR, LOAD).
  bool edits_program = false;
  // The stored text begins with GOTO: a jump to its own line repeats it.
  bool begins_with_goto = false;
  std::vector<Instruction> code;
  std::vector<std::string> texts;
  mutable std::vector<JumpCache> jumps;
};

// The stored program as the RUN loop walks it: every line in order, and one
// copy of the code of the lines compiled for the language in force, laid
// out one after the other as the lines follow, with the targets of GOTO and
// GOSUB found. A line without code there has a SLOW_LINE in its place and
// runs on its own. The image holds for one revision of the program, one
// language, and one epoch of compiled forms (a compiled form replaced by
// another ends the epoch); lines compiled since it was made are taken in
// when it is made again, which it is once enough of them have come.
struct RunImage {
  static constexpr std::uint32_t kNoLine = ~std::uint32_t{0};
  struct Entry {
    LineNumber number = 0;
    ProgramStore::Cursor node{};
    const CompiledLine* code = nullptr;  // none: the line runs on its own
    const Instruction* start = nullptr;  // in `flat`
  };
  std::vector<Entry> lines;
  std::vector<Instruction> flat;
  std::uint64_t revision = ~std::uint64_t{0};
  Language language = LB_LANGUAGE_EN;
  std::uint64_t compile_epoch = ~std::uint64_t{0};
  // Lines found compiled since the image was made.
  std::size_t compiled_since = 0;

  // The index of a line number, or kNoLine.
  std::size_t index_of(LineNumber number) const;
};

// Compiles `text` (a line without a line number) in the current language.
CompiledLine compile_line(Interpreter& interpreter, std::string_view text);

// Makes the calls of a compiled line. Stops early, as the parser would, when
// an action ran another line (a jump typed at the prompt, RUN) or when the
// interpreter must stop at a statement boundary.
void run_compiled_line(Interpreter& interpreter, const CompiledLine& line);

// Runs stored lines from the run cursor through the program's image (made
// afresh when the program, the language or a compiled form changed), line
// after line, with the next line and the target of a jump found without a
// search. Answers false, with the cursor on it, when the line under the
// cursor must be run on its own (it is not compiled yet, or it can change
// the program); true when the run is over or must stop.
bool run_image(Interpreter& interpreter);

// The instructions of a compiled line, one per line of text:
// "index  NAME  operands".
std::string disassemble(const CompiledLine& line);

}  // namespace basic
