// Tokens: the record that carries a piece of a line, and the list the
// tokenizer fills for the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace basic {

enum TokenType : std::int32_t {
#define LB_TOKEN(name, symbol, keyword, role, minus) name,
#include "lexer/token_types.def"
#undef LB_TOKEN
};

// One type per line of the table.
inline constexpr int kTokenTypeCount = 0
#define LB_TOKEN(name, symbol, keyword, role, minus) +1
#include "lexer/token_types.def"
#undef LB_TOKEN
    ;

// What a type is to the parser beyond its name: the table's last column.
enum class TokenRole : std::uint8_t {
  kNone,
  kStatement,  // may begin a statement
  kRelation,   // a relational operator
};
inline constexpr TokenRole kTokenRoles[kTokenTypeCount] = {
#define LB_TOKEN(name, symbol, keyword, role, minus) TokenRole::k##role,
#include "lexer/token_types.def"
#undef LB_TOKEN
};
// A type that begins a statement has a statement row, with its parse shape.
#define LB_TOKEN(name, symbol, keyword, role, minus)                    \
  static_assert(TokenRole::k##role != TokenRole::kStatement,           \
                #name " begins a statement: it is written as an LB_STATEMENT row");
#define LB_STATEMENT(name, keyword, minus, parse, slot, error)
#include "lexer/token_types.def"
#undef LB_TOKEN

// What a '-' right after a type is: the table's minus column.
enum class MinusAfter : std::uint8_t {
  kBinary,  // a subtraction
  kUnary,   // a negation
};
inline constexpr MinusAfter kMinusAfter[kTokenTypeCount] = {
#define LB_TOKEN(name, symbol, keyword, role, minus) MinusAfter::k##minus,
#include "lexer/token_types.def"
#undef LB_TOKEN
};

// The enumerator name of a type ("LB_TOKEN_NUMBER" for 5); "" for a value
// that is no type.
std::string_view token_type_name(int type);
// The keyword of a keyword type, nullptr for every other type.
const char* token_keyword(int type);
// The role of a type; kNone for a value that is no type.
constexpr TokenRole token_role(int type) {
  return type < 0 || type >= kTokenTypeCount ? TokenRole::kNone : kTokenRoles[type];
}
constexpr bool token_begins_statement(int type) { return token_role(type) == TokenRole::kStatement; }
constexpr bool token_is_relop(int type) { return token_role(type) == TokenRole::kRelation; }
// Whether a '-' right after a token of the type is a negation; a value
// that is no type answers false.
constexpr bool token_makes_minus_unary(int type) {
  return type >= 0 && type < kTokenTypeCount && kMinusAfter[type] == MinusAfter::kUnary;
}

// One token. Which payload field means something depends on `type`: `text`
// for the text-owning types (null when the token has no text), `symbol` for
// single characters and `number` for numbers. An ERROR token holds the code
// of its error in `code` and the arguments of that error's text in `text`,
// so that the text is made in the language in force when it is reported. A
// token owns its text, so it can be moved but not copied.
struct Token {
  TokenType type = LB_TOKEN_NULL;
  char symbol = 0;
  std::uint8_t code = 0;
  double number = 0.0;
  std::unique_ptr<std::string> text;
};

// A token of `type` carrying that type's standard symbol.
Token token_new(TokenType type);
// A token of `type` owning a copy of `text`.
Token token_new_text(TokenType type, std::string_view text);
Token token_new_number(double value);
Token token_new_symbol(TokenType type, char symbol);

// The tokens of one line, in order, with the read cursor of the parser.
class TokenList {
 public:
  static constexpr std::size_t kNoCursor = static_cast<std::size_t>(-1);

  // Adds a token after the last one; the first token of an empty list
  // becomes the cursor's token. An existing cursor never moves.
  void append(Token token);
  // Drops the last token. A cursor on it moves to the new last token (none
  // when the list becomes empty).
  void remove_last();
  // Drops every token; the list is empty and has no cursor.
  void clear();
  // Moves the cursor to the next token; on the last token it stays.
  void advance();

  std::size_t count() const { return tokens_.size(); }
  bool empty() const { return tokens_.empty(); }
  // The cursor's index, kNoCursor when there is none.
  std::size_t cursor() const { return cursor_; }
  const Token* cursor_token() const { return cursor_ == kNoCursor ? nullptr : &tokens_[cursor_]; }
  const Token& operator[](std::size_t index) const { return tokens_[index]; }
  const Token* last() const { return tokens_.empty() ? nullptr : &tokens_.back(); }
  const std::vector<Token>& tokens() const { return tokens_; }
  void reserve(std::size_t n) { tokens_.reserve(n); }
  // The same tokens, their texts copied, with the cursor where it is.
  TokenList copy() const;

 private:
  std::vector<Token> tokens_;
  std::size_t cursor_ = kNoCursor;
};

}  // namespace basic
