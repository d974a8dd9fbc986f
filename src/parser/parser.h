// The recursive-descent parser. It checks the syntax of each statement and
// calls the action table for every operand, operator and statement; it never
// computes anything itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "lexer/token.h"
#include "parser/actions.h"

namespace basic {

// Statement ends, as a bit set.
namespace statement_end {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kNewline = 1;
inline constexpr std::uint32_t kElse = 2;
inline constexpr std::uint32_t kEof = 4;
}  // namespace statement_end

class Parser {
 public:
  static constexpr std::size_t kNone = TokenList::kNoCursor;

  // The parser calls `actions`, its own errors included.
  explicit Parser(const ActionTable& actions) : actions_(actions) {}

  // Empties the token list and forgets the read position.
  void reset() {
    if (!tokens_.empty()) tokens_.clear();
    current_ = kNone;
    position_ = -1;
  }
  TokenList& tokens() { return tokens_; }
  const TokenList& tokens() const { return tokens_; }

  // Parses the statements of the tokenized line until its end token.
  void parse_line();

  // Called where a statement begins; when it answers true the line is
  // abandoned (the work must stop). Also lets a recording of the line's
  // calls mark those places.
  void set_boundary_hook(std::function<bool()> hook) { boundary_hook_ = std::move(hook); }

  // Stops parsing the line: the parser stands on its end token, so that every
  // statement still open, here or in an outer line, ends without reading on.
  void abandon_line();

  // Cursor operations every grammar rule is built on.
  bool parser_advance();
  bool parser_expect(TokenType type);
  void parser_skip_line();
  std::uint32_t statement_end_kind() const;
  void parse_statement(std::uint32_t allowed_ends);

  const Token* current() const { return current_ == kNone ? nullptr : &tokens_[current_]; }

 private:
  void parse_statement_body(std::uint32_t allowed_ends);
  void parse_if(int slot);
  void parse_print(int slot);
  void parse_print_item(int slot);
  void parse_input(int slot);
  void parse_let(int slot, bool with_keyword);
  void parse_lang_choice(int slot);
  void parse_keyword_alone(int slot);
  void parse_keyword_number(int slot);
  void parse_keyword_expression(int slot);
  void parse_keyword_optional_expression(int slot);
  void parse_keyword_variable(int slot);
  void parse_keyword_file_name(int slot);
  bool parse_condition(int slot);

  bool parse_expression();
  bool parse_term();
  bool parse_power();
  bool parse_primary();

  bool current_is(TokenType type) const;
  bool at_end() const { return statement_end_kind() != statement_end::kNone; }
  const Token& last_matched() const;

  void call(int slot, const ActionArgs& args);
  void call_kind(int slot, std::uint32_t kind);
  // Reports error `code` with the text of error `message` and its
  // arguments; the text is made by the report, in the language in force.
  void report(std::uint32_t code, std::uint32_t message, std::string_view arguments);
  void report(std::uint32_t code) { report(code, code, {}); }
  // Reports error `code` with the text of the ERROR token `token`.
  void report_token(std::uint32_t code, const Token& token);

  const ActionTable& actions_;
  TokenList tokens_;
  std::size_t current_ = kNone;
  std::int32_t position_ = -1;
  std::size_t last_matched_ = kNone;
  std::function<bool()> boundary_hook_;
};

}  // namespace basic
