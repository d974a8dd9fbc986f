// A stored line compiled once into instructions, so that running it again
// needs no tokenizing and no parsing, and the run image that lays the
// compiled lines of the program out one after the other.
//
// Under RUN the parser's calls for a line depend only on its tokens and on
// the truth flags that IF actions hand back, so the calls of every way
// through the line's IF statements are recorded and laid out with a branch
// at each IF, one instruction per call: the line's generic code, which is
// what a line run on its own runs. Calls that do nothing (a push with kind
// 1, the '(' ')' '=' and line-feed markers, REM) are left out.
//
// For the run image the line is laid out a second time, as a straight path
// and a side part. The straight path is the way through the line that takes
// every IF as true, with the common shapes fused: a statement such as LET A
// = B + 1 or IF I < N becomes one instruction working on plain numbers, a
// longer expression a region of steps on a stack of numbers, a GOTO or
// GOSUB to a literal a jump straight to its line's code. The side part holds
// what the straight path rarely needs: the other ways through the IFs, and
// each fused form's fallback (its calls, made one by one when a check fails,
// so that both ways print the same), which returns to the straight path.
//
// A compiled line holds no text of any language: an error it reports
// carries its code and the arguments of its text, and the text is made when
// the error is reported, in the language in force then. LANG recompiles
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "messages/messages.h"
#include "parser/actions.h"
#include "program/program_store.h"
#include "runtime/interpreter.h"

namespace basic {

class Interpreter;

enum class Opcode : std::uint8_t {
#define LB_OP(name, format, effect) k##name,
#include "engine/opcodes.def"
#undef LB_OP
};

// Which fields an opcode uses; opcodes.def names one per opcode.
enum class OperandFormat : std::uint8_t {
  kNONE,          // -
  kVARIABLE_USE,  // variable, use
  kNUMBER,        // number
  kTEXT,          // text
  kSYMBOL,        // symbol
  kRELATION,      // relation
  kPRINT,         // kind, follow
  kREPORT,        // code, message (the error whose text is shown), text (its arguments)
  kCALL,          // slot, kind
  kJUMP,          // target
  kGENERIC,       // generic: where the line's generic code goes on
  kRESUME,        // target, generic
  kLINE_JUMP,     // target, line (the literal line number)
  kLINE_CALL,     // target, return place, line (the literal), caller
  kLINE,          // line index in the image
  kFUSED_V,       // variable, fallback
  kFUSED_TEXT,    // text, follow
  kFUSED_VK,      // variable, number
  kFUSED_VV,      // variable, left, fallback
  kFUSED_VVK,     // variable, left (the variable operand), number, fallback
  kFUSED_VVV,     // variable, left, right, fallback
  kFUSED_IF_VK,   // left (the variable), number, target (false), fallback
  kFUSED_IF_VV,   // left, right, target (false), fallback
  kFUSED_IF_JUMP_VK,  // as kFUSED_IF_VK, and jump (the GOTO's place), turn (whether it goes back)
  kFUSED_IF_JUMP_VV,  // as kFUSED_IF_VV, and jump, turn
  kREGION_V,      // variable, fallback
  kREGION_K,      // number, fallback
  kSTEP_V,        // variable
  kSTEP_K,        // number
  kROOT_PRINT,    // follow
  kLOOP,          // variable, step (a variable, or kNoVariable and number), fallback
  kSTEP_LOOP,     // loop (the image's plan of the loop), fallback (the first step's)
};

inline constexpr OperandFormat kOperandFormats[] = {
#define LB_OP(name, format, effect) OperandFormat::k##format,
#include "engine/opcodes.def"
#undef LB_OP
};

constexpr OperandFormat format_of(Opcode op) { return kOperandFormats[static_cast<std::size_t>(op)]; }

// A place in code (CodePlace, runtime/interpreter.h). While a line is
// compiled, a place in its side part carries kSidePlace.
inline constexpr CodePlace kSidePlace = CodePlace{1} << 31;
inline constexpr CodePlace kLineEnd = kSidePlace - 1;  // the end of the line: the next line's code
inline constexpr std::uint8_t kNoVariable = 0xff;

// One instruction: fixed size, its operands in the fields its format names,
// read through the accessors of that format.
struct Instruction {
  Opcode op = Opcode::kEND;
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  std::uint8_t c = 0;
  CodePlace target = 0;
  CodePlace fallback_place = 0;
  std::uint32_t extra = 0;
  union {
    double number_value = 0.0;
    std::uint64_t bits;
  };

  // Variables (index 0 for A).
  std::uint8_t variable() const { return a; }
  std::uint8_t left() const { return b; }
  std::uint8_t right() const { return c; }
  // The variable of a fused IF; its other operand is number() or right().
  std::uint8_t tested() const { return a; }
  std::uint8_t use() const { return b; }
  double number() const { return number_value; }
  char symbol() const { return static_cast<char>(a); }
  std::int32_t relation() const { return a; }
  std::uint32_t kind() const { return format_of(op) == OperandFormat::kPRINT ? a : extra; }
  std::int32_t follow() const { return format_of(op) == OperandFormat::kPRINT ? b : a; }
  std::uint32_t code() const { return b; }
  std::uint32_t message() const { return a; }
  std::uint32_t text() const { return extra; }
  std::uint8_t slot() const { return a; }
  // Where a fused form's calls lie, and where the line's generic code goes
  // on after a GUARD or a RESUME.
  CodePlace fallback() const { return fallback_place; }
  std::uint32_t generic() const { return extra; }
  // GOTO and GOSUB in a compiled line: the literal line number. In the
  // image, GOSUB's caller line number instead, and where the caller's next
  // line begins.
  LineNumber line() const { return bits; }
  LineNumber caller() const { return bits; }
  CodePlace return_place() const { return extra; }
  std::uint32_t line_index() const { return extra; }
  // A count loop's step: a variable, or kNoVariable and number().
  std::uint8_t step_variable() const { return b; }
  // IF ... THEN GOTO fused: where the GOTO goes, and whether that is a turn.
  CodePlace jump() const { return extra; }
  bool turns() const { return b != 0; }
  // A loop of steps: its plan in the image.
  std::uint32_t loop() const { return extra; }
};
static_assert(sizeof(Instruction) == 24, "instructions are 24 bytes");

// The families the compiler picks by offset.
constexpr int offset(Opcode from, Opcode to) { return static_cast<int>(to) - static_cast<int>(from); }
static_assert(offset(Opcode::kLET_ADD_VK, Opcode::kLET_POW_VK) == 4 && offset(Opcode::kLET_ADD_VV, Opcode::kLET_POW_VV) == 4 &&
                  offset(Opcode::kLET_ADD_KV, Opcode::kLET_POW_KV) == 4 &&
                  offset(Opcode::kLET_ADD_VK, Opcode::kLET_ADD_VV) == 5 &&
                  offset(Opcode::kLET_ADD_VV, Opcode::kLET_ADD_KV) == 5,
              "the LET forms follow + - * / ^");
static_assert(offset(Opcode::kIF_LT_VK, Opcode::kIF_NE_VK) == static_cast<int>(Relation::kNotEqual) &&
                  offset(Opcode::kIF_LT_VV, Opcode::kIF_NE_VV) == static_cast<int>(Relation::kNotEqual) &&
                  offset(Opcode::kIF_LT_KV, Opcode::kIF_NE_KV) == static_cast<int>(Relation::kNotEqual) &&
                  offset(Opcode::kIF_LT_VK, Opcode::kIF_LE_VK) == static_cast<int>(Relation::kLessOrEqual) &&
                  offset(Opcode::kIF_LT_VK, Opcode::kIF_GT_VK) == static_cast<int>(Relation::kGreater) &&
                  offset(Opcode::kIF_LT_VK, Opcode::kIF_GE_VK) == static_cast<int>(Relation::kGreaterOrEqual) &&
                  offset(Opcode::kIF_LT_VK, Opcode::kIF_EQ_VK) == static_cast<int>(Relation::kEqual) &&
                  offset(Opcode::kT_BRANCH_LT, Opcode::kT_BRANCH_NE) == static_cast<int>(Relation::kNotEqual),
              "the IF forms and region branches follow the relational codes");
static_assert(offset(Opcode::kIF_LT_VK, Opcode::kIF_LT_VK_JUMP) == offset(Opcode::kIF_NE_VK, Opcode::kIF_NE_VK_JUMP) &&
                  offset(Opcode::kIF_LT_VK, Opcode::kIF_LT_VK_JUMP) == offset(Opcode::kIF_LT_VV, Opcode::kIF_LT_VV_JUMP) &&
                  offset(Opcode::kIF_LT_VK, Opcode::kIF_LT_VK_JUMP) == offset(Opcode::kIF_NE_KV, Opcode::kIF_NE_KV_JUMP),
              "each IF form and its form with a jump lie the same distance apart");
// What a fused IF ... THEN GOTO tests: its relation, and whether the right
// side is a variable (VV) or the literal stands on the left (KV).
struct JumpTest {
  Relation relation = Relation::kLess;
  bool against_variable = false;
  bool literal_first = false;
};
constexpr JumpTest jump_test(Opcode op) {
  const bool against_variable = op >= Opcode::kIF_LT_VV_JUMP && op <= Opcode::kIF_NE_VV_JUMP;
  const bool literal_first = op >= Opcode::kIF_LT_KV_JUMP && op <= Opcode::kIF_NE_KV_JUMP;
  const Opcode first = against_variable ? Opcode::kIF_LT_VV_JUMP : literal_first ? Opcode::kIF_LT_KV_JUMP : Opcode::kIF_LT_VK_JUMP;
  return {static_cast<Relation>(offset(first, op)), against_variable, literal_first};
}
static_assert(jump_test(Opcode::kIF_GE_KV_JUMP).relation == Relation::kGreaterOrEqual && jump_test(Opcode::kIF_GE_KV_JUMP).literal_first &&
                  jump_test(Opcode::kIF_NE_VV_JUMP).relation == Relation::kNotEqual && jump_test(Opcode::kIF_NE_VV_JUMP).against_variable &&
                  jump_test(Opcode::kIF_LT_VK_JUMP).relation == Relation::kLess,
              "the IF forms with a jump follow the relations, VK, VV and KV each from its own first");
static_assert(offset(Opcode::kT_ADD, Opcode::kT_POW) == 4 && offset(Opcode::kT_ADD_VAR, Opcode::kT_POW_VAR) == 4 &&
                  offset(Opcode::kT_ADD_NUMBER, Opcode::kT_POW_NUMBER) == 4 &&
                  offset(Opcode::kT_VAR_ADD, Opcode::kT_VAR_POW) == 4 &&
                  offset(Opcode::kT_NUMBER_ADD, Opcode::kT_NUMBER_POW) == 4,
              "the region steps follow + - * / ^");

struct CompiledLine {
  // The line can run other lines when typed GOTO, GOSUB or RUN reach it.
  bool runs_lines = false;
  // The line can change stored lines itself (TREM, CLEAR, LOAD).
  bool edits_program = false;
  // The straight path still calls an action that can move the run cursor
  // (a GOTO or GOSUB to a computed or missing target): the image leaves
  // such a line to the run loop.
  bool moves_cursor = false;
  // The stored text begins with GOTO: a jump to its own line repeats it.
  bool begins_with_goto = false;
  // The line has too many ways through its IFs to lay them all out: it has
  // no code and runs from its text every time, as the plain path runs it.
  bool runs_from_text = false;
  // The calls, every way through the IFs, for the line run on its own.
  std::vector<Instruction> generic;
  // The line laid out for the image (places in `side` carry kSidePlace).
  std::vector<Instruction> straight;
  std::vector<Instruction> side;
  std::vector<std::string> texts;
};

// An operand of a loop of steps: a variable, or kNoVariable and a literal.
struct StepOperand {
  std::uint8_t variable = kNoVariable;
  double number = 0.0;
};

// One statement of a loop of steps: target = left op right, or target =
// left for a copy (LET V = K, LET V = X).
struct LoopStep {
  enum class Op : std::uint8_t { kAdd, kSub, kMul, kCopy };
  Op op = Op::kCopy;
  std::uint8_t target = 0;
  StepOperand left;
  StepOperand right;
};

// A loop of steps, made in the image: lines that each only step variables
// (LET of + - * on variables and literals, INC, DEC, LET V = K or X),
// followed by a line that begins with IF left rel right THEN GOTO back to
// the first of them. The first step's instruction becomes STEP_LOOP, which
// runs the steps and then whole passes of the loop (test, steps) with the
// operands read where they are, no check and no dispatch between them; the
// loop is left through the test line's own code.
struct StepLoop {
  static constexpr std::size_t kMostSteps = 8;
  std::vector<LoopStep> steps;
  Relation relation = Relation::kLess;
  StepOperand left;
  StepOperand right;
  // Where the test line's code begins.
  CodePlace test = 0;
};

// The stored program as the RUN loop walks it: every line in order, and one
// copy of the code of the compiled lines: their straight paths one after
// the other, so that a line's end goes straight on into the next line, then
// RUN_OVER, then the side parts. GOTO and GOSUB to a literal hold the place
// of their line's code. A line without code there has a SLOW_LINE in its
// place and runs on its own. The image holds for one revision of the
// program (a line's compiled form lives as long as its text); lines
// compiled since it was made are taken in when it is made again, which it
// is once enough of them have come.
struct RunImage {
  static constexpr std::size_t kNoLine = ~std::size_t{0};
  struct Entry {
    LineNumber number = 0;
    ProgramStore::Cursor node{};
    const CompiledLine* code = nullptr;  // none: the line runs on its own
  };
  std::vector<Entry> lines;
  std::vector<Instruction> code;
  // The texts of every line, in the order of the lines.
  std::vector<std::string_view> texts;
  // Where each line's straight path begins, then the place of RUN_OVER.
  std::vector<CodePlace> starts;
  // Where each line's side part begins, then the end of the code.
  std::vector<CodePlace> side_starts;
  // The plans of the loops of steps (STEP_LOOP).
  std::vector<StepLoop> loops;
  std::uint64_t revision = ~std::uint64_t{0};
  // Counts the makings of the image: a place in it holds for one making
  // only (the same program is laid out anew once lines were compiled).
  std::uint64_t made = 0;
  // Lines found compiled since the image was made.
  std::size_t compiled_since = 0;

  // The index of a line number, or kNoLine.
  std::size_t index_of(LineNumber number) const;
  // The line a place of the code belongs to (the line after the last one
  // for RUN_OVER).
  std::size_t line_at(CodePlace place) const;
  CodePlace run_over() const { return starts.back(); }
};

// Compiles `text` (a line without a line number).
CompiledLine compile_line(std::string_view text);

// Whether the image may run a compiled line: neither changing the program
// nor moving the cursor by a call.
bool runs_in_image(const CompiledLine& line);

// Makes the image afresh when the program changed, or when enough lines
// were compiled since it was made.
void refresh_image(Interpreter& interpreter);

// Makes the calls of a compiled line's generic code from instruction
// `first` on. Stops early, as the parser would, when an action ran another
// line (a jump typed at the prompt, RUN) or when the work must stop.
void run_compiled_line(Interpreter& interpreter, const CompiledLine& line, std::size_t first = 0);

// Runs stored lines from the run cursor through the program's image (made
// afresh when needed), from line to line as the code goes. Answers false,
// with the cursor on it, when the line under the cursor must be run on its
// own (it is not compiled yet, it can change the program, or values wait on
// the value stack); true when the run is over, must stop, or stands on a
// line again with the cursor.
bool run_image(Interpreter& interpreter);

// The instructions of a compiled line, one per line of text: the generic
// code, then the straight path and the side part.
std::string disassemble(const CompiledLine& line);
// The run image as it runs, line by line.
std::string disassemble_image(const RunImage& image);

}  // namespace basic
