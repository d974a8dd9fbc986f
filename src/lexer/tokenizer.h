// Turns the text of one line into tokens.
#pragma once

#include <string_view>

#include "lexer/token.h"

namespace basic {

// Empties `list` and fills it with the tokens of `text`, which always end
// with a NEWLINE and an EOF token. Lexical errors become ERROR tokens with
// their error's code and the arguments of its text (the offending word,
// character or number), in no language.
void tokenize(std::string_view text, TokenList& list);

}  // namespace basic
