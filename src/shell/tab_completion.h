// What Tab does at the prompt of a terminal: a line number alone brings that
// stored line back to be edited; the start of a keyword is completed.
#pragma once

#include <optional>
#include <string_view>

#include "io/line_reader.h"
#include "program/program_store.h"

namespace basic {

// What Tab does with the line being typed, `before` and `after` the cursor:
// - a line number alone (blanks around it allowed) becomes that stored line
//   as LIST shows it; a number with no stored line finds nothing;
// - letters just before the cursor, not followed by one and not in a string
//   or a remark, are completed to the keywords they begin, in the case of
//   the last letter typed: to the whole keyword
//   when one fits, to the longest part all that fit share, or, when that
//   adds nothing, with the keywords that fit as choices;
// - anything else, a keyword already whole included, is no completion: Tab
//   is then a character of the line.
std::optional<TabCompletion> complete_at_tab(const ProgramStore& program, std::string_view before,
                                             std::string_view after);

}  // namespace basic
