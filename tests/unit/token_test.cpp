#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lexer/token.h"

namespace basic {
namespace {

// A list holding the numbers 1..n, in order.
TokenList numbers(int n) {
  TokenList list;
  for (int i = 1; i <= n; ++i) list.append(token_new_number(i));
  return list;
}

double cursor_number(const TokenList& list) {
  const Token* token = list.cursor_token();
  return token == nullptr ? -1.0 : token->number;
}

TEST(TokenList, FirstAppendPutsTheCursorOnItAndLaterAppendsNeverMoveIt) {
  TokenList list;
  EXPECT_EQ(list.cursor(), TokenList::kNoCursor);
  EXPECT_EQ(list.cursor_token(), nullptr);

  list.append(token_new_number(1));
  EXPECT_EQ(list.cursor(), 0u);
  EXPECT_EQ(cursor_number(list), 1.0);

  list.append(token_new_number(2));
  list.append(token_new_number(3));
  EXPECT_EQ(cursor_number(list), 1.0);

  list.advance();
  list.advance();
  list.append(token_new_number(4));
  EXPECT_EQ(list.count(), 4u);
  EXPECT_EQ(cursor_number(list), 3.0);
  EXPECT_EQ(list.last()->number, 4.0);
}

TEST(TokenList, RemoveLastWithTheCursorOnItMovesTheCursorToTheNewLast) {
  TokenList list = numbers(2);
  list.advance();
  ASSERT_EQ(cursor_number(list), 2.0);

  list.remove_last();
  EXPECT_EQ(list.count(), 1u);
  EXPECT_EQ(list.cursor(), 0u);
  EXPECT_EQ(cursor_number(list), 1.0);
  EXPECT_EQ(list.last()->number, 1.0);
}

TEST(TokenList, RemoveLastElsewhereLeavesTheCursorAlone) {
  TokenList list = numbers(4);
  list.advance();
  list.remove_last();
  EXPECT_EQ(list.count(), 3u);
  EXPECT_EQ(cursor_number(list), 2.0);
  list.remove_last();
  EXPECT_EQ(list.count(), 2u);
  EXPECT_EQ(cursor_number(list), 2.0);
}

TEST(TokenList, RemoveLastOfAOneTokenListLeavesItEmptyWithoutCursor) {
  TokenList list = numbers(1);
  list.remove_last();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(list.cursor(), TokenList::kNoCursor);
  EXPECT_EQ(list.cursor_token(), nullptr);
  EXPECT_EQ(list.last(), nullptr);

  list.remove_last();  // an empty list: nothing happens
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.cursor(), TokenList::kNoCursor);

  list.append(token_new_number(7));
  EXPECT_EQ(cursor_number(list), 7.0);
}

TEST(TokenList, ClearEmptiesTheListAndLeavesItReusable) {
  TokenList empty;
  empty.clear();
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.cursor(), TokenList::kNoCursor);

  TokenList list = numbers(5);
  list.advance();
  list.advance();
  list.advance();
  list.clear();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(list.cursor(), TokenList::kNoCursor);
  EXPECT_EQ(list.last(), nullptr);

  list.append(token_new_text(LB_TOKEN_STRING, "again"));
  EXPECT_EQ(list.count(), 1u);
  ASSERT_NE(list.cursor_token(), nullptr);
  ASSERT_NE(list.cursor_token()->text, nullptr);
  EXPECT_EQ(*list.cursor_token()->text, "again");
}

TEST(TokenList, AdvanceWrapsFromTheLastTokenToTheFirst) {
  TokenList list = numbers(3);
  list.advance();
  EXPECT_EQ(cursor_number(list), 2.0);
  list.advance();
  EXPECT_EQ(cursor_number(list), 3.0);
  list.advance();
  EXPECT_EQ(list.cursor(), 0u);
  EXPECT_EQ(cursor_number(list), 1.0);

  TokenList one = numbers(1);
  one.advance();
  EXPECT_EQ(one.cursor(), 0u);

  TokenList empty;
  empty.advance();
  EXPECT_EQ(empty.cursor(), TokenList::kNoCursor);
}

TEST(TokenNew, GivesEachTypeItsStandardSymbol) {
  const std::pair<TokenType, char> standard[] = {
      {LB_TOKEN_NEWLINE, '\n'},     {LB_TOKEN_EQUALS, '='},     {LB_TOKEN_ADD, '+'},
      {LB_TOKEN_SUB, '-'},          {LB_TOKEN_MUL, '*'},        {LB_TOKEN_DIV, '/'},
      {LB_TOKEN_POW, '^'},          {LB_TOKEN_NEG, '~'},        {LB_TOKEN_OPEN_PAREN, '('},
      {LB_TOKEN_CLOSE_PAREN, ')'},  {LB_TOKEN_COMMA, ','},      {LB_TOKEN_SEMICOLON, ';'},
  };
  for (int type = 0; type < kTokenTypeCount; ++type) {
    char expected = 0;
    for (const auto& [t, symbol] : standard) {
      if (t == type) expected = symbol;
    }
    const Token token = token_new(static_cast<TokenType>(type));
    EXPECT_EQ(token.type, type);
    EXPECT_EQ(token.symbol, expected) << token_type_name(type);
  }
}

TEST(TokenNew, TextTokensOwnACopyOfTheirText) {
  std::string source = "HELLO";
  const Token token = token_new_text(LB_TOKEN_STRING, source);
  source[0] = 'J';
  EXPECT_EQ(token.type, LB_TOKEN_STRING);
  ASSERT_NE(token.text, nullptr);
  EXPECT_EQ(*token.text, "HELLO");

  const Token empty = token_new_text(LB_TOKEN_STRING, "");
  ASSERT_NE(empty.text, nullptr);  // an empty text, not a missing one
  EXPECT_EQ(*empty.text, "");
}

TEST(TokenTypeName, NamesEveryTypeByItsEnumerator) {
  const std::pair<int, const char*> names[] = {
      {0, "LB_TOKEN_NULL"},         {1, "LB_TOKEN_ERROR"},
      {5, "LB_TOKEN_NUMBER"},       {8, "LB_TOKEN_EOF"},
      {15, "LB_TOKEN_NEG"},         {19, "LB_TOKEN_SEMICOLON"},
      {20, "LB_TOKEN_STMT_IF"},     {28, "LB_TOKEN_STMT_PRINTLN"},
      {44, "LB_TOKEN_STMT_RAND"},   {49, "LB_TOKEN_STMT_HELP"},
      {50, "LB_TOKEN_RELOP_LESS_THAN"}, {53, "LB_TOKEN_RELOP_GREATER_THAN_OR_EQUAL"},
      {57, "LB_TOKEN_RELOP_NOT_EQUAL3"}, {58, "LB_TOKEN_STMT_SAVE"},
      {59, "LB_TOKEN_STMT_LOAD"},
  };
  for (const auto& [type, name] : names) EXPECT_EQ(token_type_name(type), name);

  std::set<std::string_view> distinct;
  for (int type = 0; type < kTokenTypeCount; ++type) {
    const std::string_view name = token_type_name(type);
    EXPECT_EQ(name.rfind("LB_TOKEN_", 0), 0u) << type;
    distinct.insert(name);
  }
  EXPECT_EQ(distinct.size(), 60u);
  EXPECT_EQ(token_type_name(-1), "");
  EXPECT_EQ(token_type_name(60), "");
}

TEST(TokenKeyword, KeywordTypesCarryTheirWordInTableOrder) {
  const char* keywords[] = {"IF",   "THEN", "ELSE", "GOTO",  "GOSUB", "INPUT", "LET", "PRINT", "PRINTLN", "RETURN",
                            "CLEAR", "LIST", "RUN", "END",  "EXIT",  "VARS",  "CLS", "STACK", "SLEEP",   "REM",
                            "TREM", "INC",  "DEC", "PREC", "RAND",  "ABOUT", "LANG", "EN",   "PT",      "HELP"};
  for (int i = 0; i < 30; ++i) {
    ASSERT_NE(token_keyword(20 + i), nullptr);
    EXPECT_STREQ(token_keyword(20 + i), keywords[i]);
  }
  EXPECT_EQ(token_keyword(19), nullptr);
  EXPECT_EQ(token_keyword(50), nullptr);
}

}  // namespace
}  // namespace basic
