// The action table: the one seam between the parser, which only checks
// syntax, and the actions, which give statements their meaning. The parser
// calls a slot for every operand, operator and statement, in postfix order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace basic {

struct ProgramLine;

enum ActionSlot : int {
#define LB_ACTION(number, name, action, traits) LB_ACTION_##name = number,
#include "parser/action_slots.def"
#undef LB_ACTION
};

// One slot per line of the table, numbered from 0 in its order.
inline constexpr std::size_t kActionSlotCount = 0
#define LB_ACTION(number, name, action, traits) +1
#include "parser/action_slots.def"
#undef LB_ACTION
    ;
#define LB_ACTION(number, name, action, traits) \
  static_assert(number < kActionSlotCount, "the slots are numbered in the table's order");
#include "parser/action_slots.def"
#undef LB_ACTION

// What an action may do, as far as compiling and running lines cares.
enum class ActionTraits : std::uint8_t {
  kNone = 0,
  kInert = 1,             // never does anything
  kInertWhenFaulty = 2,   // does nothing when its kind is not 0
  kRunsLines = 4,         // can run other lines
  kEditsProgram = 8,      // can change the stored lines
  kMovesCursor = 16,      // can move the run cursor
  kWaits = 32,            // can wait for input or for time
};

constexpr bool has_trait(ActionTraits traits, ActionTraits trait) {
  return (static_cast<std::uint8_t>(traits) & static_cast<std::uint8_t>(trait)) != 0;
}

namespace action_traits_column {
// The names the slot table's last column is written with.
inline constexpr std::uint8_t NONE = 0;
inline constexpr std::uint8_t INERT = static_cast<std::uint8_t>(ActionTraits::kInert);
inline constexpr std::uint8_t INERT_IF_FAULTY = static_cast<std::uint8_t>(ActionTraits::kInertWhenFaulty);
inline constexpr std::uint8_t RUNS_LINES = static_cast<std::uint8_t>(ActionTraits::kRunsLines);
inline constexpr std::uint8_t EDITS_PROGRAM = static_cast<std::uint8_t>(ActionTraits::kEditsProgram);
inline constexpr std::uint8_t MOVES_CURSOR = static_cast<std::uint8_t>(ActionTraits::kMovesCursor);
inline constexpr std::uint8_t WAITS = static_cast<std::uint8_t>(ActionTraits::kWaits);
inline constexpr std::uint8_t kTraits[kActionSlotCount] = {
#define LB_ACTION(number, name, action, traits) traits,
#include "parser/action_slots.def"
#undef LB_ACTION
};
}  // namespace action_traits_column

// The traits of a slot; a slot outside the table has none.
constexpr ActionTraits action_traits(int slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= kActionSlotCount) return ActionTraits::kNone;
  return static_cast<ActionTraits>(action_traits_column::kTraits[slot]);
}

// The arguments of one action call. Every slot reads only its own fields:
//   0 store_line       kind (a LineNumberFault: why the number cannot be
//                      stored, or kNone), line (the action takes it over)
//   1 push_variable    kind, symbol (the letter), mode (0 value use, 1 target)
//   2 push_string      kind, text
//   3 push_number      kind, number
//   4 apply_operator   kind, symbol ('+' '-' '*' '/' '^' '~', or ignored ones)
//   5 apply_relop      kind, mode (relational code 0 to 5)
//   6 report_error     code, kind (the error whose text is shown: the code's
//                      own, or the tokenizer's for an ERROR token), text
//                      (the arguments of that text, see error_message)
//   7 if_condition     kind, flag (written for kind 0)
//   8 print_item       kind, mode (follow mode 0 to 3)
//  32 save_program     kind (the file name pushed as a string before)
//  33 load_program     kind (the file name pushed as a string before)
//   others             kind
struct ActionArgs {
  std::uint32_t kind = 0;
  char symbol = 0;
  std::int32_t mode = 0;
  double number = 0.0;
  std::string_view text{};
  std::uint32_t code = 0;
  bool* flag = nullptr;
  ProgramLine* line = nullptr;
};

// The kinds the parser passes: 0 when the operand or the statement was
// accepted; otherwise what it found wrong, as a value or a bit set per slot.
inline constexpr std::uint32_t kKindAccepted = 0;
// Operand and operator slots: the token was not there (nothing to do).
// Statement slots with a single fault: the statement was malformed.
inline constexpr std::uint32_t kKindFaulty = 1;
namespace if_kind {  // if_condition
inline constexpr std::uint32_t kNoLeftExpression = 1;
inline constexpr std::uint32_t kNoRightExpression = 2;
inline constexpr std::uint32_t kNoRelation = 4;
}  // namespace if_kind
namespace print_kind {  // print_item
inline constexpr std::uint32_t kBadItem = 1;
inline constexpr std::uint32_t kNotAtEnd = 2;
}  // namespace print_kind
namespace input_kind {  // input_value
inline constexpr std::uint32_t kNoComma = 1;
inline constexpr std::uint32_t kNoVariable = 2;
inline constexpr std::uint32_t kNotAtEnd = 4;
}  // namespace input_kind
namespace precision_kind {  // set_precision, a bit set
inline constexpr std::uint32_t kNoExpression = 1;  // alone: show the precision
inline constexpr std::uint32_t kNotAtEnd = 2;
}  // namespace precision_kind
namespace language_kind {  // set_language, a bit set
inline constexpr std::uint32_t kShow = 1;  // LANG alone, or EN/PT followed by more
inline constexpr std::uint32_t kNotALanguage = 2;
inline constexpr std::uint32_t kInvalid = kShow | kNotALanguage;  // LANG followed by another word
}  // namespace language_kind
namespace let_kind {  // let_assign, a bit set
inline constexpr std::uint32_t kNoVariable = 1;
inline constexpr std::uint32_t kNoEquals = 2;
inline constexpr std::uint32_t kBadExpression = 4;
inline constexpr std::uint32_t kNotAtEnd = 8;
}  // namespace let_kind

// The relational codes apply_relop is called with (its mode), one per
// operator of IF's condition.
enum class Relation : std::int32_t {
  kLess = 0,            // <
  kLessOrEqual = 1,     // <=
  kGreater = 2,         // >
  kGreaterOrEqual = 3,  // >=
  kEqual = 4,           // = and ==
  kNotEqual = 5,        // <>, >< and !=
};

// Follow modes of print_item: what comes after the item just printed.
enum PrintFollow : std::int32_t {
  LB_FOLLOW_NONE = 0,       // a comma, or the closing call of PRINT
  LB_FOLLOW_SPACE = 1,      // a semicolon: one space
  LB_FOLLOW_LINE_FEED = 2,  // a trailing separator, or the closing call of PRINTLN
  LB_FOLLOW_END = 3,        // the statement ends after the item
};

// Modes of push_variable.
enum VariableUse : std::int32_t {
  LB_VARIABLE_VALUE = 0,
  LB_VARIABLE_TARGET = 1,
};

// An action, bound to whatever it acts on.
using Action = std::function<void(const ActionArgs&)>;

struct ActionTable {
  std::array<Action, kActionSlotCount> slots;

  void call(int slot, const ActionArgs& args) const { slots[static_cast<std::size_t>(slot)](args); }
};

}  // namespace basic
