// A stored line compiled once into the action calls the parser makes for it,
// so that running it again needs no tokenizing and no parsing.
//
// Under RUN the parser's calls for a line depend only on its tokens and on
// the truth flags that IF actions hand back, so the calls of every way
// through the line's IF statements are recorded and laid out with a branch
// at each IF. Calls that do nothing (a push with kind 1, the '(' ')' '='
// and line-feed markers, REM) are left out. Error texts are those of the
// language in force when the line was compiled, as they would be when it is
// tokenized, so a compiled line is valid for that language only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "messages/messages.h"
#include "parser/actions.h"
#include "program/program_store.h"

namespace basic {

class Interpreter;

struct CompiledOp {
  enum class Kind : std::uint8_t {
    kAction,    // call `slot` with `args`
    kBoundary,  // a statement begins: stop the line when the interpreter must stop
    kBranch,    // the IF action: go on with the next op when true, at `target` when false
    kEnd,       // the line is done
    kRegion,    // an action that starts an expression region
    kJump,      // an action pushing the number a GOTO or GOSUB right after takes
    // Typed regions of the two commonest shapes, run without the region
    // loop: `LET V = X`, `LET V = X op Y` (op one of + - * /) and
    // `IF X relop Y`, where X and Y are each a variable or a literal.
    kQuickStore,
    kQuickBranch,
  };
  Kind kind = Kind::kEnd;
  std::uint8_t slot = 0;
  std::uint32_t target = 0;
  ActionArgs args{};
  // The slot's action when the table held a plain function for it at
  // compile time: called directly, without going through the table.
  void (*function)(Interpreter&, const ActionArgs&) = nullptr;
  // When not 0, the ops from this one up to (not including) `region_end` are
  // pure expression work (pushes, operators, a comparison, ending at most
  // with an assignment or an IF) that can be worked out on plain numbers,
  // by the region code from `region_code` on.
  std::uint32_t region_end = 0;
  std::uint32_t region_code = 0;
  // How many values the region pushes at most.
  std::uint32_t region_pushes = 0;
  // Whether the region holds a unary minus (a sign marker).
  bool region_signs = false;
  // Whether every step of the region was checked at compile time to find
  // the operands it needs, made within the region: such a region runs on
  // bare numbers. What it leaves is described by `region_leftovers` entries
  // from `region_leftover` on.
  bool region_typed = false;
  std::uint8_t region_leftovers = 0;
  std::uint32_t region_leftover = 0;
  // A number pushed only to be the target of the GOTO or GOSUB right after
  // it: both calls are done as one, with the line looked up once for as long
  // as the program does not change.
  enum class Jump : std::uint8_t { kNone, kGoto, kGosub } jump = Jump::kNone;
  mutable std::uint64_t jump_revision = ~std::uint64_t{0};
  mutable ProgramStore::Cursor jump_line{};
  // The operands of a quick op: a variable index, or kLiteral for the
  // number beside it; the operator ('=' when X is stored as it is) or the
  // relational code; the variable stored; where a false IF goes on.
  static constexpr std::uint8_t kLiteral = 0xFF;
  std::uint8_t quick_left = kLiteral;
  std::uint8_t quick_right = kLiteral;
  std::uint8_t quick_store = 0;
  char quick_symbol = '=';
  std::uint8_t quick_relop = 0;
  std::uint32_t quick_false = 0;
  double quick_left_number = 0.0;
  double quick_right_number = 0.0;
};

// One step of a region, in a compact form of the call it stands for.
struct RegionStep {
  enum class Code : std::uint8_t {
    kPushValue,   // a variable as an operand (its value needed)
    kPushTarget,  // a variable as the target of LET
    kPushNumber,  // a number literal
    kSign,        // a unary minus: the sign marker
    kAdd,
    kSubtract,
    kMultiply,
    kDivide,
    kPower,
    kCompare,  // `detail` is the relational code
    kAssign,   // LET, ends the region
    kBranch,   // IF, ends the region; false goes on at op `target`
    kDone,     // the region ends without an assignment or IF
    // Only in typed regions: an operator whose right operand is a number
    // literal (`number`) or a variable (`detail`), and an assignment whose
    // target was not pushed (`detail`). A comparison keeps its relational
    // code in `target`.
    kAddNumber,
    kSubtractNumber,
    kMultiplyNumber,
    kDivideNumber,
    kPowerNumber,
    kCompareNumber,
    kAddValue,
    kSubtractValue,
    kMultiplyValue,
    kDivideValue,
    kCompareValue,
    kStore,
  };
  Code code = Code::kDone;
  // The variable index (of the target, for kAssign in a typed region), or the
  // relational code.
  std::uint8_t detail = 0;
  std::uint32_t target = 0;
  double number = 0.0;
};

struct CompiledLine {
  Language language = LB_LANGUAGE_EN;
  // The line can run other lines when typed GOTO, GOSUB or RUN reach it.
  bool runs_lines = false;
  // The line can change stored lines itself (TREM, CLEAR).
  bool edits_program = false;
  std::vector<CompiledOp> ops;
  std::vector<RegionStep> region_steps;
  // What typed regions leave on the value stack, bottom first: a variable
  // letter, or kLeftNumber or kLeftTruth.
  std::vector<char> region_leftovers;
  static constexpr char kLeftNumber = '#';
  static constexpr char kLeftTruth = '?';
  // What the args' texts point into; each text stays where it is.
  std::vector<std::unique_ptr<const std::string>> texts;
};

// Compiles `text` (a line without a line number) in the current language.
// Expression regions work out the same values as the calls they stand for;
// whenever anything could go differently (an unset variable, a division by
// zero, a missing operand, a sign marker left on the value stack, no room on
// it), the region is not used and its calls are made one by one.
CompiledLine compile_line(Interpreter& interpreter, std::string_view text);

// Makes the calls of a compiled line. Stops early, as the parser would, when
// an action ran another line (a jump typed at the prompt, RUN) or when the
// interpreter must stop at a statement boundary.
void run_compiled_line(Interpreter& interpreter, const CompiledLine& line);

// The RUN loop: executes stored lines from the cursor on until the cursor
// falls off the end of the program or the work must stop. After each line
// the cursor moves to the next line, unless the line moved it or changed
// the GOSUB stack; a line that begins with GOTO and jumped or changed the
// program stays where it is (10 GOTO 10 loops). A GOTO line that neither
// jumped nor changed anything would only repeat its error for ever, so it
// moves on.
void run_stored_lines(Interpreter& interpreter);

}  // namespace basic
