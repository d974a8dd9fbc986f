// What Tab does at the prompt, for each kind of place the cursor can be.
#include "shell/tab_completion.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using basic::complete_at_tab;
using basic::ProgramStore;
using basic::TabCompletion;

// A completion written as one string: "tab" for none, "beep" for nothing
// found, "-B+A:text" for B characters taken before the cursor, A after, and
// text put in, "[a b]" for choices.
std::string describe(const std::optional<TabCompletion>& completion) {
  if (!completion) return "tab";
  if (!completion->choices.empty()) {
    std::string listed;
    for (const std::string& choice : completion->choices) {
      listed.append(listed.empty() ? "[" : " ");
      listed.append(choice);
    }
    listed.push_back(']');
    return listed;
  }
  if (completion->erase_before == 0 && completion->erase_after == 0 && completion->insert.empty()) return "beep";
  std::ostringstream edit;
  edit << '-' << completion->erase_before << '+' << completion->erase_after << ':' << completion->insert;
  return edit.str();
}

TEST(TabCompletion, RecallsLinesAndCompletesKeywordsWhereTheyCanBe) {
  ProgramStore program;
  program.insert({20, "PRINTLN \"x is \"; X"});
  program.insert({30, "REM\tkept"});
  struct Case {
    const char* before;
    const char* after;
    const char* expected;
  };
  const Case cases[] = {
      {"20", "", "-2+0:20 PRINTLN \"x is \"; X"},
      {" 2", "0 ", "-2+2:20 PRINTLN \"x is \"; X"},
      {"030", "", "-3+0:30 REM\tkept"},
      {"40", "", "beep"},
      {"0", "", "beep"},
      {"99999999999999999999999", "", "beep"},
      {"", "", "tab"},
      {"20 ", "X", "tab"},
      {"PRIN", "", "-0+0:T"},
      {"PRINT", "", "[PRINT PRINTLN]"},
      {"PRINTLN", "", "tab"},
      {"prin", "", "-0+0:t"},
      {"10 Got", "", "-0+0:o"},
      {"10 IF X > 1 TH", " PRINT", "-0+0:EN"},
      {"PR", "INT", "tab"},
      {"PRINT \"PR", "", "tab"},
      {"PRINT \"a\"; RA", "", "-0+0:ND"},
      {"REM PR", "", "tab"},
      {"10 Q", "", "tab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(complete_at_tab(program, c.before, c.after)), c.expected)
        << "before \"" << c.before << "\" after \"" << c.after << "\"";
  }
}

}  // namespace
