/*
 * Checks how program lines are kept and how numbers become line numbers. The store is an ordered
 * map from line number to node with a run cursor beside it, so the tests compare the keys in
 * iteration order and the line under the cursor after a change. Filling an empty store already
 * puts the cursor on the first number listed, so a test that wants it elsewhere must set it
 * afterwards. The last two tests need no store: they feed tables of edge values to the conversion
 * from double and to the splitting of typed text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "program/program_store.h"
#include "runtime/interpreter.h"

namespace basic {
namespace {

constexpr LineNumber kMax = std::numeric_limits<LineNumber>::max();
// The shift must start from a LineNumber: shifting a plain int by 63 would be undefined.
constexpr LineNumber kHalf = LineNumber{1} << 63;

// Keeps the store's own iteration order and does not sort, so comparing the result checks the
// order as well as the contents.
std::vector<LineNumber> numbers(const ProgramStore& store) {
  std::vector<LineNumber> result;
  for (const auto& [number, node] : store.nodes()) result.push_back(number);
  return result;
}

// The line number under the run cursor, or nothing.
std::optional<LineNumber> cursor_line(const ProgramStore& store) {
  // The cursor is dereferenced below, so an absent one has to be caught first.
  if (!store.has_cursor()) return std::nullopt;
  return store.cursor()->first;
}

// Inserts in the order given, which decides the cursor: the first line put into an empty store
// takes it. The texts are never empty, because an empty text would delete instead of store.
void store(ProgramStore& program, std::initializer_list<LineNumber> lines) {
  for (LineNumber n : lines) program.insert({n, "LINE " + std::to_string(n)});
}

TEST(ProgramStore, KeepsLinesInAscendingOrder) {
  ProgramStore program;
  EXPECT_TRUE(program.insert({20, "B"}));
  EXPECT_TRUE(program.insert({10, "A"}));
  EXPECT_TRUE(program.insert({30, "C"}));
  EXPECT_TRUE(program.insert({15, "AB"}));
  EXPECT_EQ(numbers(program), (std::vector<LineNumber>{10, 15, 20, 30}));
  EXPECT_EQ(program.count(), 4u);
  EXPECT_EQ(program.find(15)->second.line.text, "AB");
}

TEST(ProgramStore, TheLargestLineNumberSortsLast) {
  ProgramStore program;
  // Three of these numbers are 2^63 or more. Compared as signed values they would be negative and
  // sort before 1, with kMax as -1, so the expected order holds only for an unsigned comparison.
  store(program, {kMax, 1, kHalf, kMax - 1, 5});
  EXPECT_EQ(numbers(program), (std::vector<LineNumber>{1, 5, kHalf, kMax - 1, kMax}));
}

// Replacing must change the text inside the existing node. If the node were erased and inserted
// again, a cursor or pointer held by a run in progress would be left dangling, which is why the
// address is compared and not just the text.
TEST(ProgramStore, ReplacingALineKeepsItsNodeAndTheCursorOnIt) {
  ProgramStore program;
  store(program, {10, 20, 30});
  const ProgramStore::Cursor node = program.find(20);
  const ProgramNode* address = &node->second;
  program.set_cursor(node);

  EXPECT_TRUE(program.insert({20, "NEW"}));
  EXPECT_EQ(program.count(), 3u);
  EXPECT_EQ(&program.find(20)->second, address);
  EXPECT_EQ(program.find(20)->second.line.text, "NEW");
  EXPECT_EQ(cursor_line(program), 20u);
  EXPECT_EQ(&program.cursor()->second, address);

  // The last line is replaced too, not stored a second time.
  EXPECT_TRUE(program.insert({30, "LAST"}));
  EXPECT_EQ(numbers(program), (std::vector<LineNumber>{10, 20, 30}));
  EXPECT_EQ(program.find(30)->second.line.text, "LAST");
}

TEST(ProgramStore, OnlyTheFirstLineOfAnEmptyStoreTakesTheCursor) {
  ProgramStore program;
  EXPECT_FALSE(program.has_cursor());
  store(program, {20});
  EXPECT_EQ(cursor_line(program), 20u);
  // 10 sorts before the cursor's line and 25 and 30 after it; neither side may pull the cursor
  // away from 20.
  store(program, {10, 30, 25});
  EXPECT_EQ(cursor_line(program), 20u);
}

// The insert returns false for an empty text whether it deleted a line or found none, so the
// result alone does not tell the two apart; the keys have to be checked as well.
TEST(ProgramStore, AnEmptyTextDeletesOrChangesNothing) {
  ProgramStore program;
  EXPECT_FALSE(program.insert({5, ""}));
  EXPECT_TRUE(program.empty());
  EXPECT_FALSE(program.has_cursor());

  store(program, {10, 20, 30});
  program.set_cursor(program.find(30));
  EXPECT_FALSE(program.insert({15, ""}));
  EXPECT_FALSE(program.insert({99, ""}));
  EXPECT_EQ(numbers(program), (std::vector<LineNumber>{10, 20, 30}));
  EXPECT_EQ(cursor_line(program), 30u);

  // Deleting the line under the cursor moves it like a removal does.
  EXPECT_FALSE(program.insert({30, ""}));
  EXPECT_EQ(numbers(program), (std::vector<LineNumber>{10, 20}));
  EXPECT_EQ(cursor_line(program), 20u);
}

// The cursor moves to the line after the removed one, or to the line before it when the last was
// removed. From 10, 20, 30, removing 20 under the cursor gives 30, and removing 30 gives 20.
TEST(ProgramStore, RemovalMovesACursorThatStoodOnTheRemovedLine) {
  struct Case {
    LineNumber cursor;
    LineNumber removed;
    std::optional<LineNumber> after;
  };
  const Case cases[] = {
      {10, 10, 20},  // the first line: the new first line
      {30, 30, 20},  // the last line: the new last line
      {20, 20, 30},  // a middle line: the line after it
      {10, 30, 10},  // another line: the cursor stays
      {30, 20, 30},
  };
  for (const Case& c : cases) {
    ProgramStore program;
    // Each case gets a new store, since the removal changes it. Filling leaves the cursor on 10,
    // so the case's own position is set next.
    store(program, {10, 20, 30});
    program.set_cursor(program.find(c.cursor));
    program.remove(program.find(c.removed));
    EXPECT_EQ(program.count(), 2u);
    EXPECT_EQ(program.find(c.removed), program.end());
    EXPECT_EQ(cursor_line(program), c.after) << "cursor " << c.cursor << ", removed " << c.removed;
  }

  // With a single line there is no neighbour to move to, so the cursor disappears along with it.
  ProgramStore one;
  store(one, {10});
  one.remove(one.find(10));
  EXPECT_TRUE(one.empty());
  EXPECT_EQ(one.count(), 0u);
  EXPECT_FALSE(one.has_cursor());

  one.remove(one.end());  // nothing to remove
  EXPECT_TRUE(one.empty());
}

// The search is exact: 15 lies between two stored lines and 0 below them, yet neither gives the
// next higher line.
TEST(ProgramStore, FindGivesTheStoredLineOrNothing) {
  ProgramStore program;
  EXPECT_EQ(program.find(10), program.end());
  store(program, {10, 20, kMax});
  ASSERT_NE(program.find(20), program.end());
  EXPECT_EQ(program.find(20)->first, 20u);
  EXPECT_EQ(program.find(20)->second.line.text, "LINE 20");
  EXPECT_EQ(program.find(kMax)->first, kMax);
  EXPECT_EQ(program.find(15), program.end());
  EXPECT_EQ(program.find(0), program.end());
}

TEST(ProgramStore, ClearLeavesAnEmptyStoreReadyForUse) {
  ProgramStore program;
  store(program, {10, 20, 30});
  program.set_cursor(program.find(20));
  program.clear();
  EXPECT_TRUE(program.empty());
  EXPECT_FALSE(program.has_cursor());
  store(program, {40});
  EXPECT_EQ(cursor_line(program), 40u);
}

TEST(ToLineNumber, TruncatesWrapsAndSaturates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, LineNumber> cases[] = {
      {0.0, 0},
      {20.9, 20},
      {-0.5, 0},
      {123456789012.75, 123456789012},
      {18446744073709549568.0, 18446744073709549568u},  // the largest double below 2^64
      {18446744073709551616.0, kMax},                   // 2^64
      {1e300, kMax},
      {inf, kMax},
      {nan, kMax},
      // Negative values wrap around modulo 2^64.
      {-1.0, kMax},
      {-100.7, kMax - 99},
      {-9223372036854774784.0, kHalf + 1024},
      {-9223372036854775808.0, kHalf},  // -2^63
      // Below -2^63 everything lands on 2^63.
      {-9223372036854777856.0, kHalf},
      {-1e300, kHalf},
      {-inf, kHalf},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(to_line_number(value), expected) << value;
}

// A numbered line starts with a digit in its first column, and the digits must be followed by a
// space, a tab or the end of the text. The blanks after the number are dropped, while those at the
// end of the rest are kept.
TEST(SplitLineNumber, RecognisesNumberedLinesAndTheNumbersThatCannotBeStored) {
  struct Case {
    std::string text;
    std::optional<LineNumber> number;  // nothing: not a numbered line
    std::string rest;
    // Rows that expect a line that can be stored leave this out and get kNone.
    LineNumberFault fault = LineNumberFault::kNone;
  };
  // The limit is reached on the last digit: 1844674407370955161 times 10 plus 5 is kMax, and plus
  // 6 is one too many. Unchecked, that sum would wrap to 0 and look like the fault for zero.
  // Leading zeros do not count towards the limit, and a number that is too large is reported as 0.
  const Case cases[] = {
      {"10 PRINT 1", 10, "PRINT 1"},
      {"10   PRINT 1  ", 10, "PRINT 1  "},
      {"10\tPRINT 1", 10, "PRINT 1"},
      {"10 \t \tPRINT", 10, "PRINT"},
      {"10", 10, ""},
      {"10   ", 10, ""},
      {"007 X", 7, "X"},
      {"18446744073709551615 X", kMax, "X"},
      {"1844674407370955161 X", 1844674407370955161u, "X"},
      {"00000000000000000000000018446744073709551615 X", kMax, "X"},
      {"10 20 PRINT", 10, "20 PRINT"},
      // Numbered lines that cannot be stored.
      {"0 PRINT", 0, "PRINT", LineNumberFault::kZero},
      {"000", 0, "", LineNumberFault::kZero},
      {"18446744073709551616 X", 0, "X", LineNumberFault::kTooLarge},
      {"99999999999999999999 X", 0, "X", LineNumberFault::kTooLarge},
      {"184467440737095516150", 0, "", LineNumberFault::kTooLarge},
      // Not numbered lines.
      {"", std::nullopt, ""},
      {"PRINT 10", std::nullopt, ""},
      {"10PRINT", std::nullopt, ""},
      {"2O PRINT", std::nullopt, ""},
      {"10.5 PRINT", std::nullopt, ""},
      {"5+3", std::nullopt, ""},
      {" 10 PRINT", std::nullopt, ""},
      {"\t10 PRINT", std::nullopt, ""},
      {"-10 PRINT", std::nullopt, ""},
      {"10\rPRINT", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const std::optional<NumberedLine> numbered = split_line_number(c.text);
    EXPECT_EQ(numbered.has_value(), c.number.has_value()) << '"' << c.text << '"';
    // If just one side has a number, the check above has already failed; going on would read an
    // empty optional.
    if (!numbered || !c.number) continue;
    EXPECT_EQ(numbered->line.number, *c.number) << '"' << c.text << '"';
    EXPECT_EQ(numbered->line.text, c.rest) << '"' << c.text << '"';
    EXPECT_EQ(numbered->fault, c.fault) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace basic
