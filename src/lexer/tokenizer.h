// Turns the text of one line into tokens.
#pragma once

#include <string>
#include <string_view>

#include "lexer/token.h"

namespace basic {

// Empties `list` and fills it with the tokens of `text`, which always end
// with a NEWLINE and an EOF token. Lexical errors become ERROR tokens with
// their error's code and the arguments of its text (the offending word,
// character or number), in no language.
void tokenize(std::string_view text, TokenList& list);

// What a character of a line is to a reader, as a listing colours it.
enum class TextClass : char {
  kBlank = ' ',
  kKeyword = 'k',
  kNumber = 'n',
  kString = 's',
  kVariable = 'v',
  kOperator = 'o',
  kComment = 'c',  // after REM
  kError = 'e',    // what the tokenizer refuses
};
// The class of each byte of `text`, as the tokenizer reads it: a string of
// TextClass characters as long as `text`.
std::string classify_text(std::string_view text);

}  // namespace basic
