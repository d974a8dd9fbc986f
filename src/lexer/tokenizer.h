// Turns the text of one line into tokens.
#pragma once

#include <string_view>

#include "lexer/token.h"
#include "messages/messages.h"

namespace basic {

// Empties `list` and fills it with the tokens of `text`, which always end
// with a NEWLINE and an EOF token. Lexical errors become ERROR tokens whose
// text is the finished message in the language of `language`.
void tokenize(std::string_view text, TokenList& list, const LanguageState& language);

}  // namespace basic
