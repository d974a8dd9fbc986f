/*
 * Checks the token list, with its cursor, and the making and naming of tokens. The cursor is an
 * index into the list, or kNoCursor when the list is empty; appending, removing, clearing and
 * advancing must keep it on a token that exists. Tokens that carry the numbers 1, 2, 3 and so on
 * make the position visible, because the number under the cursor tells which token it stands on.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "lexer/token.h"

namespace basic {
namespace {

// A list holding the numbers 1..n, in order.
TokenList numbers(int n) {
  TokenList list;
  for (int i = 1; i <= n; ++i) list.append(token_new_number(i));
  return list;
}

// Gives -1 when there is no cursor, a value the lists made here never hold since they count up
// from 1.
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

  // Two steps take the cursor from index 0 to index 2, the token 3. The append that follows
  // changes the last token but not the cursor.
  list.advance();
  list.advance();
  list.append(token_new_number(4));
  EXPECT_EQ(list.count(), 4u);
  EXPECT_EQ(cursor_number(list), 3.0);
  EXPECT_EQ(list.last()->number, 4.0);
}

// Index 1 no longer exists after the removal, so the cursor has to step back to index 0.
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
  // The cursor stands on token 2 of 4. The first removal takes 4, the second takes 3, which makes
  // 2 the last token without moving the cursor.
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

  // The emptied list behaves like a new one: the next append takes the cursor again.
  list.append(token_new_number(7));
  EXPECT_EQ(cursor_number(list), 7.0);
}

TEST(TokenList, ClearEmptiesTheListAndLeavesItReusable) {
  TokenList empty;
  empty.clear();
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.cursor(), TokenList::kNoCursor);

  // The cursor is moved to index 3 first. Were it kept through the clear, it would point past the
  // end once a single token is appended.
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

TEST(TokenList, AdvanceMovesToTheNextTokenAndStopsOnTheLast) {
  TokenList list = numbers(3);
  list.advance();
  EXPECT_EQ(cursor_number(list), 2.0);
  list.advance();
  EXPECT_EQ(cursor_number(list), 3.0);
  // A third step in a list of three has nowhere to go: the index stays 2 and does not become
  // kNoCursor.
  list.advance();
  EXPECT_EQ(list.cursor(), 2u);

  TokenList empty;
  empty.advance();
  EXPECT_EQ(empty.cursor(), TokenList::kNoCursor);
}

TEST(TokenNew, TextTokensOwnACopyOfTheirText) {
  std::string source = "HELLO";
  const Token token = token_new_text(LB_TOKEN_STRING, source);
  // Changing the source after the token was made would show up in the token if it only referred to
  // the source's characters.
  source[0] = 'J';
  EXPECT_EQ(token.type, LB_TOKEN_STRING);
  ASSERT_NE(token.text, nullptr);
  EXPECT_EQ(*token.text, "HELLO");

  const Token empty = token_new_text(LB_TOKEN_STRING, "");
  ASSERT_NE(empty.text, nullptr);  // an empty text, not a missing one
  EXPECT_EQ(*empty.text, "");
}

// The parser's error for an unexpected token names the types it expected
// and found by their enumerators.
TEST(TokenTypeName, NamesEveryTypeByItsOwnEnumerator) {
  // Inserting into a set reports whether the name was new, which reveals two types that share a
  // name. The valid types run from 0 to kTokenTypeCount - 1; a number just outside either end gets
  // an empty name.
  std::set<std::string_view> names;
  for (int type = 0; type < kTokenTypeCount; ++type) {
    const std::string_view name = token_type_name(type);
    EXPECT_TRUE(name.starts_with("LB_TOKEN_")) << type;
    EXPECT_TRUE(names.insert(name).second) << name << " names two types";
  }
  EXPECT_EQ(token_type_name(LB_TOKEN_CLOSE_PAREN), "LB_TOKEN_CLOSE_PAREN");
  EXPECT_EQ(token_type_name(-1), "");
  EXPECT_EQ(token_type_name(kTokenTypeCount), "");
}

}  // namespace
}  // namespace basic
