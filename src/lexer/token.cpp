/*
 * Builds tokens and keeps them in a list with a reading cursor. Names, symbols and keywords come
 * from one table indexed by token type, which token_new also uses to fill in a token's symbol. The
 * list's cursor rests on a token while there are some and is kNoCursor once emptied.
 */
#include "lexer/token.h"

#include <array>
#include <utility>

namespace basic {

namespace {

struct TypeInfo {
  std::string_view name;
  char symbol;
  const char* keyword;
};

// Indexed by token type, so the .def entries must stand in the order of the type values.
constexpr std::array<TypeInfo, kTokenTypeCount> kTypeInfo = {{
#define LB_TOKEN(name, symbol, keyword, role, minus) {#name, symbol, keyword},
#include "lexer/token_types.def"
#undef LB_TOKEN
}};

}  // namespace

std::string_view token_type_name(int type) {
  if (type < 0 || type >= kTokenTypeCount) return {};
  return kTypeInfo[static_cast<std::size_t>(type)].name;
}

const char* token_keyword(int type) {
  if (type < 0 || type >= kTokenTypeCount) return nullptr;
  return kTypeInfo[static_cast<std::size_t>(type)].keyword;
}

Token token_new(TokenType type) {
  Token token;
  token.type = type;
  // A type outside the table keeps Token's default symbol.
  if (type >= 0 && type < kTokenTypeCount) token.symbol = kTypeInfo[static_cast<std::size_t>(type)].symbol;
  return token;
}

Token token_new_text(TokenType type, std::string_view text) {
  Token token = token_new(type);
  token.text = std::make_unique<std::string>(text);
  return token;
}

Token token_new_number(double value) {
  Token token;
  token.type = LB_TOKEN_NUMBER;
  token.number = value;
  return token;
}

Token token_new_symbol(TokenType type, char symbol) {
  Token token;
  token.type = type;
  token.symbol = symbol;
  return token;
}

void TokenList::append(Token token) {
  tokens_.push_back(std::move(token));
  if (cursor_ == kNoCursor) cursor_ = 0;
}

TokenList TokenList::copy() const {
  TokenList result;
  result.tokens_.reserve(tokens_.size());
  for (const Token& token : tokens_) {
    // Fields are given by position, so a field added to Token must be added here too; the text is
    // duplicated because each token owns its own.
    result.tokens_.push_back(Token{token.type, token.symbol, token.code, token.number,
                                   token.text ? std::make_unique<std::string>(*token.text) : nullptr});
  }
  result.cursor_ = cursor_;
  return result;
}

void TokenList::remove_last() {
  if (tokens_.empty()) return;
  tokens_.pop_back();
  // With three tokens and the cursor at 2, removal leaves two and the cursor moves to 1.
  if (cursor_ >= tokens_.size()) cursor_ = tokens_.empty() ? kNoCursor : tokens_.size() - 1;
}

void TokenList::clear() {
  tokens_.clear();
  cursor_ = kNoCursor;
}

void TokenList::advance() {
  if (cursor_ == kNoCursor) return;
  // Stops on the last token, so a loop cannot wait for the cursor to pass the end.
  if (cursor_ + 1 < tokens_.size()) ++cursor_;
}

}  // namespace basic
