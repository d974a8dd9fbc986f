// The statements: for each type that begins one, how the parser reads it,
// the slot its statement call goes to and the error of its faulty syntax,
// from the statement rows of lexer/token_types.def.
#pragma once

#include <array>
#include <cstdint>

#include "lexer/token.h"
#include "messages/messages.h"
#include "parser/actions.h"

namespace basic {

// How a statement is parsed; each shape is one branch of the parser's
// statement switch.
enum class ParseShape : std::uint8_t {
  kNone,                // begins no statement
  kIf,                  // IF condition [THEN] statement [ELSE statement]
  kOutOfPlace,          // reported with the row's error (THEN, ELSE)
  kKeywordAlone,        // keyword
  kKeywordNumber,       // keyword NUMBER
  kKeywordExpression,   // keyword expression
  kKeywordVariable,     // keyword VAR
  kFileName,            // keyword STRING
  kOptionalExpression,  // keyword [expression], faults as precision_kind
  kInput,               // INPUT [STRING ','] VAR
  kLet,                 // LET VAR '=' expression
  kLetWithoutKeyword,   // VAR '=' expression
  kPrint,               // PRINT or PRINTLN and their items
  kRemark,              // keyword and anything up to the line's end
  kLanguage,            // LANG [EN | PT]
  kLanguageChoice,      // EN or PT
};

struct StatementEntry {
  ParseShape shape = ParseShape::kNone;
  ActionSlot slot = LB_ACTION_REPORT_ERROR;
  ErrorCode parameter_error = LB_ERROR_NONE;
};

// Indexed by token type.
inline constexpr std::array<StatementEntry, kTokenTypeCount> kStatements = [] {
  std::array<StatementEntry, kTokenTypeCount> table{};
#define LB_TOKEN(name, symbol, keyword, role, minus)
#define LB_STATEMENT(name, keyword, minus, parse, slot, error) \
  table[name] = {ParseShape::k##parse, LB_ACTION_##slot, LB_ERROR_##error};
#include "lexer/token_types.def"
#undef LB_TOKEN
  return table;
}();

#define LB_TOKEN(name, symbol, keyword, role, minus)
#define LB_STATEMENT(name, keyword, minus, parse, slot, error) \
  static_assert(ParseShape::k##parse != ParseShape::kNone, #name " needs a parse shape");
#include "lexer/token_types.def"
#undef LB_TOKEN

namespace statement_table {
// Whether the entry's error is the one its slot's action reports.
constexpr bool action_reports(const StatementEntry& entry) {
  return entry.shape != ParseShape::kNone && entry.shape != ParseShape::kOutOfPlace &&
         entry.parameter_error != LB_ERROR_NONE;
}
constexpr bool one_error_per_slot() {
  for (const StatementEntry& a : kStatements) {
    for (const StatementEntry& b : kStatements) {
      if (action_reports(a) && action_reports(b) && a.slot == b.slot && a.parameter_error != b.parameter_error) {
        return false;
      }
    }
  }
  return true;
}
static_assert(one_error_per_slot(), "statements that share a slot share its parameter error");
}  // namespace statement_table

// The error a slot's action reports when its statement's syntax is faulty;
// LB_ERROR_NONE for a slot no statement row gives one.
consteval ErrorCode parameter_error(ActionSlot slot) {
  for (const StatementEntry& entry : kStatements) {
    if (statement_table::action_reports(entry) && entry.slot == slot) return entry.parameter_error;
  }
  return LB_ERROR_NONE;
}

}  // namespace basic
