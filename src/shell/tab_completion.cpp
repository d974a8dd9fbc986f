/*
 * Works out what a Tab changes in the typed line, from the text on either side of the cursor and
 * the stored program, which it only reads. The whole line is first tried as a line number; only
 * when it isn't one is the word ending at the cursor matched against the keyword table. An empty
 * optional means neither applied, while a TabCompletion with nothing in it means the line was a
 * number that brings nothing back.
 */
#include "shell/tab_completion.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "lexer/token.h"
#include "lexer/tokenizer.h"
#include "program/program_file.h"

namespace basic {

namespace {

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The stored line a line number alone stands for, when the typed line is one.
std::optional<TabCompletion> recall_line(const ProgramStore& program, std::string_view before,
                                         std::string_view after) {
  std::string typed(before);
  typed.append(after);
  const std::string_view number_text = trimmed(typed);
  // The empty test is needed because all_of holds for no characters, so a blank line would pass as
  // a number.
  if (number_text.empty() ||
      !std::all_of(number_text.begin(), number_text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  TabCompletion recall;
  const std::optional<NumberedLine> numbered = split_line_number(number_text);
  // An empty result, not nullopt, keeps complete_at_tab from going on to keywords.
  if (!numbered || numbered->fault != LineNumberFault::kNone) return recall;
  const auto found = program.nodes().find(numbered->line.number);
  if (found == program.nodes().end()) return recall;
  std::ostringstream listing;
  write_listing_line(listing, found->first, found->second.line.text);
  recall.insert = listing.str();
  recall.insert.pop_back();  // the line feed
  // The listing carries its own number, so everything typed is erased, blanks included.
  recall.erase_before = before.size();
  recall.erase_after = after.size();
  return recall;
}

// Every keyword, once, in alphabetical order.
std::vector<std::string> all_keywords() {
  std::vector<std::string> keywords;
  for (int type = 0; type < kTokenTypeCount; ++type) {
    if (const char* keyword = token_keyword(type)) keywords.emplace_back(keyword);
  }
  std::sort(keywords.begin(), keywords.end());
  // unique drops only neighbouring duplicates, hence the sort before it.
  keywords.erase(std::unique(keywords.begin(), keywords.end()), keywords.end());
  return keywords;
}

// A keyword's letters in the case of the last letter typed of it.
std::string in_case_of(std::string_view word, std::string text) {
  // Needs a word that isn't empty, which complete_keyword has made sure of.
  if (std::islower(static_cast<unsigned char>(word.back())) != 0) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

std::optional<TabCompletion> complete_keyword(std::string_view before, std::string_view after) {
  if (!after.empty() && is_letter(after.front())) return std::nullopt;
  std::size_t start = before.size();
  while (start > 0 && is_letter(before[start - 1])) --start;
  if (start == before.size()) return std::nullopt;
  // In a string, closed or not yet, or in a remark, a tab is a tab.
  if (std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(start), '"') % 2 != 0) return std::nullopt;
  if (static_cast<TextClass>(classify_text(before)[start]) == TextClass::kComment) return std::nullopt;

  const std::string_view word = before.substr(start);
  std::string upper(word);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const std::vector<std::string> keywords = all_keywords();
  std::vector<std::string> fitting;
  for (const std::string& keyword : keywords) {
    if (keyword.size() >= upper.size() && keyword.compare(0, upper.size(), upper) == 0) fitting.push_back(keyword);
  }
  if (fitting.empty()) return std::nullopt;
  // The part every keyword that fits shares.
  std::size_t shared = fitting.front().size();
  // Shrinks to the common prefix, never below the typed letters, since each fitting keyword starts
  // with them. If just GOSUB and GOTO fit, it goes from 5 to 2: "g" gains "o", while "go" gains
  // nothing and gets both as choices.
  for (const std::string& keyword : fitting) {
    std::size_t same = 0;
    while (same < shared && same < keyword.size() && keyword[same] == fitting.front()[same]) ++same;
    shared = same;
  }
  TabCompletion completion;
  if (shared > upper.size()) {
    completion.insert = in_case_of(word, fitting.front().substr(upper.size(), shared - upper.size()));
    return completion;
  }
  if (fitting.size() == 1) return std::nullopt;  // already whole
  for (const std::string& keyword : fitting) completion.choices.push_back(in_case_of(word, keyword));
  return completion;
}

}  // namespace

std::optional<TabCompletion> complete_at_tab(const ProgramStore& program, std::string_view before,
                                             std::string_view after) {
  if (std::optional<TabCompletion> recall = recall_line(program, before, after)) return recall;
  return complete_keyword(before, after);
}

}  // namespace basic
