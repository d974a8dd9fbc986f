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

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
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

// The operands of instructions: their fields and formats, written once in
// operand_formats.def. A format names the fields an opcode uses;
// opcodes.def names one per opcode.
enum class OperandFormat : std::uint8_t {
#define LB_FORMAT(name, ...) k##name,
#include "engine/operand_formats.def"
};

enum class Field : std::uint8_t {
#define LB_FIELD(name, type, storage, kind, label) name,
#include "engine/operand_formats.def"
};

// What a field holds, which says how the image places it and how it is
// shown.
enum class FieldKind : std::uint8_t {
  kVariable,     // a variable's index: A
  kUse,          // a variable's use: target or value
  kNumber,       // a literal number
  kSymbol,       // an operator's symbol
  kRelation,     // a relational code: <
  kAction,       // an action slot, shown by its action's name
  kInteger,      // a plain number: a kind, a follow mode, an error code
  kText,         // a text of the line (in the image, of the image)
  kPlace,        // a place in the line's code (in the image, of the image)
  kLinkedPlace,  // a place of the image, set when the image links a jump
  kLineNumber,   // a literal line number, until the image links the jump
  kCaller,       // the line number of GOSUB's caller, set by the image
  kLineIndex,    // the line's index in the image, set by the image
  kStep,         // a count loop's step: a variable, or kNoVariable and the number
  kTurn,         // whether a jump goes back (a turn)
  kLoopPlan,     // the index of a loop of steps' plan (RunImage::loops)
};

struct FieldInfo {
  const char* name;
  FieldKind kind;
  const char* label;
};

inline constexpr FieldInfo kFieldInfo[] = {
#define LB_FIELD(name, type, storage, kind, label) {#name, FieldKind::kind, label},
#include "engine/operand_formats.def"
};

constexpr const FieldInfo& info_of(Field field) { return kFieldInfo[static_cast<std::size_t>(field)]; }

// The fields of one format, in the order they are shown.
struct FormatFields {
  static constexpr std::size_t kMost = 6;
  std::array<Field, kMost> fields{};
  std::size_t count = 0;

  constexpr FormatFields() = default;
  template <typename... Fields>
  constexpr explicit FormatFields(Fields... listed) : fields{listed...}, count(sizeof...(Fields)) {}
  constexpr const Field* begin() const { return fields.data(); }
  constexpr const Field* end() const { return fields.data() + count; }
};

namespace format_rows {
using enum Field;
inline constexpr FormatFields kFormatFields[] = {
#define LB_FORMAT(name, ...) FormatFields{__VA_ARGS__},
#include "engine/operand_formats.def"
};
}  // namespace format_rows

constexpr const FormatFields& fields_of(OperandFormat format) {
  return format_rows::kFormatFields[static_cast<std::size_t>(format)];
}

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
  CodePlace target_place = 0;
  CodePlace fallback_place = 0;
  std::uint32_t extra = 0;
  union {
    double number_value = 0.0;
    std::uint64_t bits;
  };

  // One accessor per field of operand_formats.def.
#define LB_FIELD(name, type, storage, kind, label) \
  constexpr type name() const { return static_cast<type>(storage); }
#include "engine/operand_formats.def"
};
static_assert(sizeof(Instruction) == 24, "instructions are 24 bytes");
// The image rewrites a place, a text or a line index in its storage as a
// 32-bit index (run_image.cpp, Placer).
#define LB_FIELD(name, type, storage, kind, label)                                                      \
  static_assert((FieldKind::kind != FieldKind::kPlace && FieldKind::kind != FieldKind::kText &&           \
                 FieldKind::kind != FieldKind::kLineIndex) ||                                             \
                    std::is_same_v<decltype(Instruction::storage), std::uint32_t>,                        \
                "a field the image rewrites (" #name ") is stored in 32 bits");
#include "engine/operand_formats.def"

// Where each field is stored, so that no format holds two fields in one
// storage; but GOSUB's caller takes the place of its line number when the
// image links the call.
inline constexpr std::size_t kFieldStorage[] = {
#define LB_FIELD(name, type, storage, kind, label) offsetof(Instruction, storage),
#include "engine/operand_formats.def"
};
constexpr bool formats_share_no_storage() {
  for (const FormatFields& format : format_rows::kFormatFields) {
    for (std::size_t i = 0; i < format.count; ++i) {
      for (std::size_t j = i + 1; j < format.count; ++j) {
        const Field first = format.fields[i];
        const Field second = format.fields[j];
        const bool relinked = info_of(first).kind == FieldKind::kLineNumber && info_of(second).kind == FieldKind::kCaller;
        if (!relinked && kFieldStorage[static_cast<std::size_t>(first)] == kFieldStorage[static_cast<std::size_t>(second)]) {
          return false;
        }
      }
    }
  }
  return true;
}
static_assert(formats_share_no_storage(), "each field of a format has a storage of its own");

// The relations in the order of their codes, each with the suffix its
// opcodes carry (IF_LT_VK, REGION_BRANCH_LT, ...): F(suffix, relation).
#define LB_EACH_RELATION(F)                                                                      \
  F(LT, Relation::kLess) F(LE, Relation::kLessOrEqual) F(GT, Relation::kGreater)                 \
  F(GE, Relation::kGreaterOrEqual) F(EQ, Relation::kEqual) F(NE, Relation::kNotEqual)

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
                  offset(Opcode::kREGION_BRANCH_LT, Opcode::kREGION_BRANCH_NE) == static_cast<int>(Relation::kNotEqual),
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
static_assert(offset(Opcode::kREGION_ADD, Opcode::kREGION_POW) == 4 && offset(Opcode::kREGION_ADD_VAR, Opcode::kREGION_POW_VAR) == 4 &&
                  offset(Opcode::kREGION_ADD_NUMBER, Opcode::kREGION_POW_NUMBER) == 4 &&
                  offset(Opcode::kREGION_VAR_ADD, Opcode::kREGION_VAR_POW) == 4 &&
                  offset(Opcode::kREGION_NUMBER_ADD, Opcode::kREGION_NUMBER_POW) == 4,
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
  // The line can wait for input or for time (INPUT, SLEEP): the image
  // leaves it to the run loop, so that nothing waits while the image's code
  // runs (see run_code in vm.cpp).
  bool waits = false;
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

// One statement of a loop of steps: target = left op right (the ops of
// loop_steps.def), or target = left for a copy (LET V = K, LET V = X).
struct LoopStep {
  enum class Op : std::uint8_t {
#define LB_LOOP_STEP(name, symbol) k##name,
#include "engine/loop_steps.def"
    kCopy,
  };
  // The passes of a loop check nothing: only a step whose fused form checks
  // no more than that its operands are set may be one. A division's fused
  // form also checks its divisor, so it never is.
#define LB_LOOP_STEP(name, symbol) static_assert((symbol) != '/', "a loop step cannot divide: its passes check no divisor");
#include "engine/loop_steps.def"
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
