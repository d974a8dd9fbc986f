/*
 * Checks how a typed line is cut into tokens by writing the tokens as one readable string and
 * comparing it with a table. A line passes through the tokenizer into a list, each token is
 * described with its type and payload, and the closing NEWLINE and EOF are checked and taken off
 * before the parts are joined. The language matters only in the describing step, because error
 * tokens hold a code and an argument and get their wording when they are reported. The tests near
 * the end look at the list directly where the string would hide something.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "lexer/tokenizer.h"
#include "messages/messages.h"

namespace basic {
namespace {

const std::string kTwoPoints = "A valid number should have zero or only one decimal point.";
const std::string kNotSeparated = "The contents after a number (if any) should be separated by a blank space.";
const std::string kNotClosed = "String is not closed (closing quote not found).";

// Writes the fewest digits that read back as the same double, so 5.0 appears as 5 and 0.5 as 0.5.
// The conversion adds no terminating zero, so the end has to come from the returned pointer.
std::string shortest(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// One token as TYPE or TYPE(payload), the type without its LB_TOKEN_ prefix;
// an ERROR token's payload is its error's text in `language`, as a report
// makes it. Symbol types whose symbol is not their standard one are marked.
std::string describe(const Token& token, const LanguageState& language) {
  // Drops the nine characters of LB_TOKEN_. The type must be a valid one: the empty name of an
  // unknown type is shorter than that, and substr would throw.
  std::string text(token_type_name(token.type).substr(9));
  std::string payload;
  if (token.type == LB_TOKEN_ERROR) {
    payload = error_message(language, token.code, token.text ? *token.text : "");
  } else if (token.type == LB_TOKEN_STRING || token_keyword(token.type) != nullptr) {
    // A missing text is written out, so it cannot be mistaken for an empty one, which gives
    // STRING().
    payload = token.text ? *token.text : "<no text>";
  } else if (token.type == LB_TOKEN_VAR || token.type == LB_TOKEN_OTHER_SYMBOL || token_is_relop(token.type)) {
    // For relations the payload is the token's one-character symbol: <= carries { and >= carries
    // }, while the three spellings of not-equal share ! and differ only in type.
    payload.assign(1, token.symbol);
  } else if (token.type == LB_TOKEN_NUMBER) {
    // A fresh token of the same type supplies the standard symbol. A match falls through to the
    // bare type name, so a wrong symbol makes the comparison with the table fail.
    payload = shortest(token.number);
  } else if (token.symbol != token_new(token.type).symbol) {
    return text.append("[symbol ").append(std::to_string(static_cast<int>(token.symbol))).append("]");
  } else {
    return text;
  }
  return text.append("(").append(payload).append(")");
}

// The tokens of `line` before the closing NEWLINE and EOF, which every list
// must end with.
std::string tokens_of(const std::string& line, Language language = LB_LANGUAGE_EN) {
  // Each call has its own language state, so a test in one language cannot affect the next.
  LanguageState state;
  state.select_language(language);
  TokenList list;
  tokenize(line, list);
  std::vector<std::string> parts;
  for (const Token& token : list.tokens()) parts.push_back(describe(token, state));
  // The size is tested first because size() - 2 would wrap around for a shorter list. Only the
  // final pair is removed; a NEWLINE in the middle of the line stays in the result.
  if (parts.size() < 2 || parts[parts.size() - 2] != "NEWLINE" || parts.back() != "EOF") {
    return "<does not end with NEWLINE EOF>";
  }
  parts.resize(parts.size() - 2);
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += ' ';
    joined += part;
  }
  return joined;
}

struct Case {
  std::string line;
  std::string expected;
};

// A failing row is reported with its line and the remaining rows still run.
void expect_tokens(const std::vector<Case>& cases, Language language = LB_LANGUAGE_EN) {
  for (const Case& c : cases) EXPECT_EQ(tokens_of(c.line, language), c.expected) << "line: " << c.line;
}

// A single = gives EQUALS and a double one gives RELOP_EQUAL. The words after REM are still cut
// into tokens, so an unknown one becomes an error token there too.
TEST(Tokenizer, StatementsOperatorsAndRelations) {
  expect_tokens({
      {"", ""},
      {"  \t  ", ""},
      {"PRINT \"A\";B", "STMT_PRINT(PRINT) STRING(A) SEMICOLON VAR(B)"},
      {"IF A<>B THEN GOTO 10 ELSE END",
       "STMT_IF(IF) VAR(A) RELOP_NOT_EQUAL1(!) VAR(B) STMT_THEN(THEN) STMT_GOTO(GOTO) NUMBER(10) STMT_ELSE(ELSE) "
       "STMT_END(END)"},
      {"LET X = -(2+3)^2",
       "STMT_LET(LET) VAR(X) EQUALS NEG OPEN_PAREN NUMBER(2) ADD NUMBER(3) CLOSE_PAREN POW NUMBER(2)"},
      {"a = 5", "VAR(A) EQUALS NUMBER(5)"},
      {"x==1", "VAR(X) RELOP_EQUAL(=) NUMBER(1)"},
      {"A!=B", "VAR(A) RELOP_NOT_EQUAL3(!) VAR(B)"},
      {"A><B", "VAR(A) RELOP_NOT_EQUAL2(!) VAR(B)"},
      {"A<=B", "VAR(A) RELOP_LESS_THAN_OR_EQUAL({) VAR(B)"},
      {"A>=B", "VAR(A) RELOP_GREATER_THAN_OR_EQUAL(}) VAR(B)"},
      {"A<B>C", "VAR(A) RELOP_LESS_THAN(<) VAR(B) RELOP_GREATER_THAN(>) VAR(C)"},
      {"1*2/3^4,5;", "NUMBER(1) MUL NUMBER(2) DIV NUMBER(3) POW NUMBER(4) COMMA NUMBER(5) SEMICOLON"},
      {"lang pt", "STMT_LANG(LANG) STMT_PT(PT)"},
      {"REM hello", "STMT_REM(REM) ERROR(Unknown command 'HELLO'.)"},
      {"PRINT #A", "STMT_PRINT(PRINT) OTHER_SYMBOL(#) VAR(A)"},
      {"!A", "OTHER_SYMBOL(!) VAR(A)"},
      {"~5", "OTHER_SYMBOL(~) NUMBER(5)"},
      {"A ? {", "VAR(A) OTHER_SYMBOL(?) OTHER_SYMBOL({)"},
      {"A\nB", "VAR(A) NEWLINE VAR(B)"},
  });
}

// The token before the minus decides. After a number, a variable, a closing parenthesis or one of
// RAND, PREC, GOTO, THEN, ELSE and LET it is SUB; after the other tokens listed, strings included,
// or at the start, it is NEG. Two negations in a row cancel and leave no token: in 5 - - -3 the
// first minus is SUB and the other two vanish, while ---5 keeps one NEG.
TEST(Tokenizer, MinusIsANegationOnlyAfterTokensThatCannotEndAnOperand) {
  expect_tokens({
      {"5 - -3", "NUMBER(5) SUB NEG NUMBER(3)"},
      {"5 - - -3", "NUMBER(5) SUB NUMBER(3)"},
      {"--5", "NUMBER(5)"},
      {"---5", "NEG NUMBER(5)"},
      {"A-B", "VAR(A) SUB VAR(B)"},
      {"-A", "NEG VAR(A)"},
      {"RAND-1", "STMT_RAND(RAND) SUB NUMBER(1)"},
      {"PREC -1", "STMT_PREC(PREC) SUB NUMBER(1)"},
      {"GOTO -1", "STMT_GOTO(GOTO) SUB NUMBER(1)"},
      {"THEN -1", "STMT_THEN(THEN) SUB NUMBER(1)"},
      {"ELSE -1", "STMT_ELSE(ELSE) SUB NUMBER(1)"},
      {"LET -1", "STMT_LET(LET) SUB NUMBER(1)"},
      {"(1)-1", "OPEN_PAREN NUMBER(1) CLOSE_PAREN SUB NUMBER(1)"},
      {"GOSUB -1", "STMT_GOSUB(GOSUB) NEG NUMBER(1)"},
      {"IF -1", "STMT_IF(IF) NEG NUMBER(1)"},
      {"PRINT -1", "STMT_PRINT(PRINT) NEG NUMBER(1)"},
      {"PRINTLN -1", "STMT_PRINTLN(PRINTLN) NEG NUMBER(1)"},
      {"\"S\"-1", "STRING(S) NEG NUMBER(1)"},
      {"(-1", "OPEN_PAREN NEG NUMBER(1)"},
      {"1,-2;-3", "NUMBER(1) COMMA NEG NUMBER(2) SEMICOLON NEG NUMBER(3)"},
      {"=-1+-1*-1/-1^-1", "EQUALS NEG NUMBER(1) ADD NEG NUMBER(1) MUL NEG NUMBER(1) DIV NEG NUMBER(1) POW NEG NUMBER(1)"},
      {"A<-1", "VAR(A) RELOP_LESS_THAN(<) NEG NUMBER(1)"},
      {"A<>-1", "VAR(A) RELOP_NOT_EQUAL1(!) NEG NUMBER(1)"},
      {"A!=-1", "VAR(A) RELOP_NOT_EQUAL3(!) NEG NUMBER(1)"},
      {"A\n-1", "VAR(A) NEWLINE NEG NUMBER(1)"},
  });
}

TEST(Tokenizer, NumbersAndTheirErrors) {
  // 400 nines exceed the largest double, about 1.8e308. The result is an infinite number and not
  // an error token.
  const std::string long_run(400, '9');
  // A point may stand at either end of the digits, but not alone. There is no exponent form, so
  // the e in 5e3 counts as text stuck to the number, and so does an opening parenthesis, which is
  // no delimiter.
  expect_tokens({
      {"PRINT .5", "STMT_PRINT(PRINT) NUMBER(0.5)"},
      {"PRINT 5.", "STMT_PRINT(PRINT) NUMBER(5)"},
      {"007", "NUMBER(7)"},
      {"1.5+2", "NUMBER(1.5) ADD NUMBER(2)"},
      {"PRINT (5)", "STMT_PRINT(PRINT) OPEN_PAREN NUMBER(5) CLOSE_PAREN"},
      {long_run, "NUMBER(inf)"},
      {"PRINT 1.2.3", "STMT_PRINT(PRINT) ERROR(" + kTwoPoints + ")"},
      {"1..", "ERROR(" + kTwoPoints + ")"},
      {"PRINT 12AB", "STMT_PRINT(PRINT) ERROR(" + kNotSeparated + ")"},
      {"PRINT 5(", "STMT_PRINT(PRINT) ERROR(" + kNotSeparated + ")"},
      {"5e3", "ERROR(" + kNotSeparated + ")"},
      // The two errors together: the decimal points win.
      {"PRINT 1.2.3X", "STMT_PRINT(PRINT) ERROR(" + kTwoPoints + ")"},
      // The rejected text runs up to the next delimiter, which starts a token.
      {"12AB+3", "ERROR(" + kNotSeparated + ") ADD NUMBER(3)"},
      {"1.2.3 4", "ERROR(" + kTwoPoints + ") NUMBER(4)"},
      {"PRINT .", "STMT_PRINT(PRINT) ERROR(Could not convert '.' to number.)"},
      {". 1", "ERROR(Could not convert '.' to number.) NUMBER(1)"},
  });
}

TEST(Tokenizer, StringsAndEscapes) {
  // The escapes for tab, line feed, carriage return, backslash and quote are decoded. An unknown
  // one such as \q keeps its backslash, and \0 ends the text, so what follows it up to the closing
  // quote is lost.
  expect_tokens({
      {"\"\"", "STRING()"},
      {"\"a b \"", "STRING(a b )"},
      {"\"\xe9\x01\t\r\"", "STRING(\xe9\x01\t\r)"},  // any byte but a line feed is content
      {"\"a\\tb\\\\c\\\"d\\qe\"", "STRING(a\tb\\c\"d\\qe)"},
      {"\"a\\nb\\rc\"", "STRING(a\nb\rc)"},
      {"\"ab\\0cd\"", "STRING(ab)"},
      {"\"x\\\\\"", "STRING(x\\)"},          // an even run of backslashes: the quote closes
      {"\"x\\\\\\\"\"", "STRING(x\\\")"},    // an odd run: the first quote is content
      {"\"A\"B", "STRING(A) VAR(B)"},
      {"\"A\"\"B\"", "STRING(A) STRING(B)"},
      {"PRINT \"ABC", "STMT_PRINT(PRINT) ERROR(" + kNotClosed + ")"},
      {"PRINT \"ABC\\\"", "STMT_PRINT(PRINT) ERROR(" + kNotClosed + ")"},
      {"\"", "ERROR(" + kNotClosed + ")"},
      // A line feed ends an unclosed string and is consumed with it.
      {"\"AB\nC\"", "ERROR(" + kNotClosed + ") ERROR(Unknown command 'C\"'.)"},
      {"\"\n", "ERROR(" + kNotClosed + ")"},
      // ...but a line feed right after a backslash belongs to the string.
      {"\"a\\\nb\"", "STRING(a\\\nb)"},
  });
}

TEST(Tokenizer, WordsKeywordsAndVariables) {
  // Words are turned into upper case and run to the next delimiter. Parentheses show the
  // difference: the opening one is no delimiter and joins the word, the closing one is and becomes
  // its own token. A quote joins the word as well, so the blank inside PRINT"A B" splits it into
  // two unknown words.
  expect_tokens({
      {"Print pRiNt PRINTLN println", "STMT_PRINT(PRINT) STMT_PRINT(PRINT) STMT_PRINTLN(PRINTLN) STMT_PRINTLN(PRINTLN)"},
      {"x", "VAR(X)"},
      {"z;", "VAR(Z) SEMICOLON"},
      {"GOTO10", "ERROR(Unknown command 'GOTO10'.)"},
      {"PRINT(1)", "ERROR(Unknown command 'PRINT(1'.) CLOSE_PAREN"},
      {"A(1)", "ERROR(Unknown command 'A(1'.) CLOSE_PAREN"},
      {"PRINT\"A B\"", "ERROR(Unknown command 'PRINT\"A'.) ERROR(Unknown command 'B\"'.)"},
      {"_X", "ERROR(Unknown command '_X'.)"},
      {"_", "ERROR(Unknown command '_'.)"},
      {"a.b_c", "ERROR(Unknown command 'A.B_C'.)"},
      {"A!B", "ERROR(Unknown command 'A!B'.)"},
      {"foo+1", "ERROR(Unknown command 'FOO'.) ADD NUMBER(1)"},
  });
}

TEST(Tokenizer, OnlyDelimitersEndAVariableANumberOrAWord) {
  for (const char* delimiter : {" ", "\t", "\n", ")", "*", "+", ",", "-", "/", ";", "<", "=", ">", "^", "~", "!="}) {
    for (const char* start : {"VAR(A)", "NUMBER(1)", "STMT_END(END)"}) {
      // The first letter of the expected start selects the input: V for the variable A, N for the
      // number 1, and otherwise the keyword END.
      const std::string word = start[0] == 'V' ? "A" : start[0] == 'N' ? "1" : "END";
      const std::string tokens = tokens_of(word + delimiter);
      // Only the start is compared, since most delimiters add a token of their own after it.
      EXPECT_TRUE(tokens.starts_with(start)) << '"' << word + delimiter << "\" gives " << tokens;
    }
  }
  // The ! appears here on its own, although != is a delimiter above: only the pair ends a word.
  // The blank before the 2 is what finally ends the text.
  for (const char* other : {"(", "\"", ".", "_", "#", "!", "$", "\r", "A", "1"}) {
    const std::string word = tokens_of(std::string("B") + other + " 2");
    EXPECT_TRUE(word.starts_with("ERROR(Unknown command 'B")) << '"' << other << "\" gives " << word;
  }
  // The point and the digit 1 are left out of this list because they continue a number: 7. and 71
  // are both valid.
  for (const char* other : {"(", "\"", "_", "#", "!", "$", "\r", "A"}) {
    EXPECT_EQ(tokens_of(std::string("7") + other + " 2"), "ERROR(" + kNotSeparated + ") NUMBER(2)")
        << '"' << other << '"';
  }
}

// The keyword types are the 30 consecutive numbers from 20 to 49, and the words here must stand in
// the same order, since the word at index i is expected to give type 20 + i. Index 0, if, belongs
// to type 20. A new keyword type therefore needs its word at the matching place.
TEST(Tokenizer, EveryKeywordInAnyCaseGivesItsOwnType) {
  const char* words[] = {"if",   "then", "else", "goto", "gosub", "input", "let", "print", "println", "return",
                         "clear", "list", "run", "end",  "exit",  "vars",  "cls", "stack", "sleep",   "rem",
                         "trem", "inc",  "dec", "prec", "rand",  "about", "lang", "en",   "pt",      "help"};
  for (int i = 0; i < 30; ++i) {
    const std::string keyword = token_keyword(20 + i);
    const std::string expected = std::string(token_type_name(20 + i).substr(9)) + "(" + keyword + ")";
    EXPECT_EQ(tokens_of(words[i]), expected);
    EXPECT_EQ(tokens_of(keyword), expected);
  }
}

TEST(Tokenizer, ControlBytesHighBytesAndCarriageReturns) {
  // Vertical tab and form feed are not blanks: on their own each is an invalid token. The carriage
  // return cases have a blank before it because it does not end a word. In 1\r\n2 it is rejected
  // together with the number, and the line feed then gives the NEWLINE.
  expect_tokens({
      {"\x01", "ERROR(Invalid token '\x01'.)"},
      {"A \x7f", "VAR(A) ERROR(Invalid token '\x7f'.)"},
      {"\xe9", "ERROR(Invalid token '\xe9'.)"},
      {"\v\f", "ERROR(Invalid token '\v'.) ERROR(Invalid token '\f'.)"},
      {"A\vB", "ERROR(Unknown command 'A\vB'.)"},
      {"\xff 1", "ERROR(Invalid token '\xff'.) NUMBER(1)"},
      // Inside a word such bytes are part of it.
      {"A\xe9", "ERROR(Unknown command 'A\xe9'.)"},
      {"1\x01", "ERROR(" + kNotSeparated + ")"},
      // A carriage return, a line feed, or the pair each give one line break...
      {"A \rB", "VAR(A) NEWLINE VAR(B)"},
      {"A \r\nB", "VAR(A) NEWLINE VAR(B)"},
      {"A \r\rB", "VAR(A) NEWLINE NEWLINE VAR(B)"},
      {"PRINT \r", "STMT_PRINT(PRINT) NEWLINE"},
      {";\r", "SEMICOLON NEWLINE"},
      // ...but directly after a word or a number it is part of it.
      {"PRINT\r", "ERROR(Unknown command 'PRINT\r'.)"},
      {"1\r\n2", "ERROR(" + kNotSeparated + ") NEWLINE NUMBER(2)"},
  });
}

TEST(Tokenizer, ALongUnknownWordIsCutTo127Characters) {
  const std::string word(200, 'Q');
  // The limit applies to the finished message and not to the word. The opening part takes 17
  // characters, so 110 of the 200 letters remain, and the closing quote and full stop are cut off.
  const std::string message = ("Unknown command '" + word + "'.").substr(0, 127);
  EXPECT_EQ(tokens_of(word), "ERROR(" + message + ")");
  EXPECT_EQ(tokens_of("print " + std::string(200, 'q')), "STMT_PRINT(PRINT) ERROR(" + message + ")");
}

// The argument is the piece of the line that the message quotes, in upper case for an unknown
// word. Errors that quote nothing hold an empty text and not a missing one, which the placeholder
// below would reveal.
TEST(Tokenizer, ErrorTokensHoldTheirCodeAndArgumentInNoLanguage) {
  const std::vector<std::pair<std::string, std::pair<ErrorCode, std::string>>> cases = {
      {"1.2.3", {LB_ERROR_LEXER_TWO_DECIMAL_POINTS, ""}},
      {"12AB", {LB_ERROR_LEXER_NUMBER_NOT_SEPARATED, ""}},
      {"\"X", {LB_ERROR_LEXER_STRING_NOT_CLOSED, ""}},
      {".", {LB_ERROR_LEXER_NUMBER_CONVERSION, "."}},
      {"\x01", {LB_ERROR_LEXER_INVALID_TOKEN, "\x01"}},
      {"foo", {LB_ERROR_LEXER_UNKNOWN_COMMAND, "FOO"}},
  };
  for (const auto& [line, error] : cases) {
    TokenList list;
    tokenize(line, list);
    // The code and text mean something here only for an error token, so a different type stops the
    // test.
    ASSERT_EQ(list[0].type, LB_TOKEN_ERROR) << line;
    EXPECT_EQ(list[0].code, error.first) << line;
    EXPECT_EQ(list[0].text ? *list[0].text : "<no text>", error.second) << line;
  }
}

// The same tokens give the texts of the language each report is made in.
TEST(Tokenizer, ErrorTextsFollowTheLanguageOfTheReport) {
  // The split into tokens is the same as in English; only the wording changes. The line lang en is
  // merely cut into tokens here and does not switch the language.
  expect_tokens(
      {
          {"PRINT 1.2.3", "STMT_PRINT(PRINT) ERROR(Um numero valido deve ter um ou nenhum ponto decimal.)"},
          {"12AB", "ERROR(O conteudo apos um numero (se existir) deve ser separado por um espaco em branco.)"},
          {"\"X", "ERROR(String nao esta fechada (aspas de fechamento nao encontrada).)"},
          {".", "ERROR(Nao foi possivel converter .' para numero.)"},
          {"\x01", "ERROR(Token '\x01' invalido.)"},
          {"foo", "ERROR(Comando desconhecido 'FOO'.)"},
          {"lang en", "STMT_LANG(LANG) STMT_EN(EN)"},
      },
      LB_LANGUAGE_PT);
  // And back in English.
  EXPECT_EQ(tokens_of("foo", LB_LANGUAGE_EN), "ERROR(Unknown command 'FOO'.)");
}

TEST(Tokenizer, RefillsTheListAndPutsTheCursorOnTheFirstToken) {
  TokenList list;
  tokenize("PRINT 1; 2; 3", list);
  // The cursor is moved to index 2 before the second call. That index also exists in the new list,
  // where it is EOF, so a cursor left in place would still be valid but wrong. The count of 3, for
  // VAR, NEWLINE and EOF, shows that the old tokens are gone.
  list.advance();
  list.advance();
  tokenize("A", list);
  ASSERT_EQ(list.count(), 3u);
  EXPECT_EQ(list.cursor(), 0u);
  EXPECT_EQ(list[0].type, LB_TOKEN_VAR);
  EXPECT_EQ(list[2].type, LB_TOKEN_EOF);
  EXPECT_EQ(list[2].symbol, 0);
}

}  // namespace
}  // namespace basic
