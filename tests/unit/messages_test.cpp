/*
 * Checks the message texts in English and Portuguese, the state that switches between them, the
 * helpers that fill in their placeholders, and the interpreter's error report. A code or index is
 * looked up in the table of the language in force, a helper puts in the arguments, and the report
 * prints the result inside a frame with the code and empties the value stack. Lookups and helpers
 * are called directly; the report tests share a fixture that captures the output and first fills
 * the stack, so that the emptying can be seen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "lexer/token.h"
#include "messages/messages.h"
#include "parser/statement_table.h"
#include "runtime/interpreter.h"

namespace basic {
namespace {

// Kept as std::string so that EXPECT_EQ and EXPECT_NE against a const char* compare characters and
// not addresses.
const std::string kUndefinedErrorEn = "*** UNDEFINED ERROR ***";
const std::string kUndefinedErrorPt = "*** ERRO NAO DEFINIDO ***";

// The newlines are dropped, and a last line without one still counts. Empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

TEST(ErrorText, CodesWithoutATextGiveTheFallback) {
  // 7 is a gap inside the range, kLastErrorCode + 1 is the first code past its end, and 0xFFFFFFFF
  // is what -1 becomes as an unsigned code.
  for (std::uint32_t code : {7u, kLastErrorCode + 1, 100u, 0xFFFFFFFFu}) {
    EXPECT_EQ(error_text_en(code), kUndefinedErrorEn) << code;
    EXPECT_EQ(error_text_pt(code), kUndefinedErrorPt) << code;
  }
  // Every other code up to the last has a text of its own in both languages.
  for (std::uint32_t code = 0; code <= kLastErrorCode; ++code) {
    if (code == 7) continue;
    EXPECT_NE(error_text_en(code), kUndefinedErrorEn) << code;
    EXPECT_NE(error_text_pt(code), kUndefinedErrorPt) << code;
    EXPECT_STRNE(error_text_en(code), "") << code;
    EXPECT_STRNE(error_text_pt(code), "") << code;
  }
}

TEST(ErrorText, TextsThatAreEasyToGetWrong) {
  struct Case {
    std::uint32_t code;
    const char* en;
    const char* pt;
  };
  // Both languages keep the same placeholders in the same order, so the same arguments fit either:
  // two %s for code 12, one %c for 35, one %d for 62. Codes 28 and 42 share a text, so a text
  // alone does not tell its code.
  const Case cases[] = {
      {0, "No error.", "Sem erros."},
      {4, "Could not convert '%s' to number.", "Nao foi possivel converter %s' para numero."},
      {5, "Invalid token '%c'.", "Token '%c' invalido."},
      {11, "LB_ERROR_PARSER_TOKENIZER_ERROR", "LB_ERROR_PARSER_TOKENIZER_ERROR"},
      {12, "Incorrect token. Expected: %s, got: %s.", "Token incorreto. Esperado %s, obtido: %s."},
      {17,
       "Missing left expression in IF statement. Usage: IF <expr> <relop> <expr> THEN <stmt> ELSE <stmt> (ELSE "
       "<stmt> is optional).",
       "Falta expressao da esquerda na instrucao IF."},
      {28, "Invalid expression.", "Expressao invalida."},
      {42, "Invalid expression.", "Expressao invalida."},
      {35, "Variable '%c' not set.", "Variavel '%c' nao definida."},
      {36, "Divide by zero.", "Divisao por zero."},
      {62, "The PREC statement only accepts an expression that results in a value between 0 and %d.",
       "A instrucao PREC so aceita uma expressao que resulta em um valor entre 0 e %d."},
      {63, "Invalid precision - it should be a value between 0 and %d.",
       "Precisao invalida - deve ser um valor entre 0 e %d."},
      {69, "Unknown relational operator found.", "Operador relacional desconhecido foi encontrado."},
      {70, "The interpreter's token stack is corrupted.", "A pilha de tokens do interpretador esta corrompida."},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(error_text_en(c.code), c.en) << c.code;
    EXPECT_STREQ(error_text_pt(c.code), c.pt) << c.code;
  }
}

TEST(UiText, TextsAndFallbacks) {
  // This is the frame of an error line: first the code, then the finished message. A translation
  // must keep that order.
  EXPECT_STREQ(ui_text_en(0), "*** ERROR (code %d): %s\n");
  EXPECT_STREQ(ui_text_pt(0), "*** ERRO (codigo %d): %s\n");
  EXPECT_STREQ(ui_text_en(3), "TOKEN STACK (from bottom to top):");
  EXPECT_STREQ(ui_text_pt(4), "PILHA GOSUB (de baixo para o topo):");
  EXPECT_STREQ(ui_text_en(5), "Type HELP for a list of available commands.");
  EXPECT_STREQ(ui_text_pt(5), "Digite HELP para uma lista de comandos disponiveis.");
  // Past the known texts the lookup still returns something printable, in its own language.
  for (std::uint32_t index : {7u, 8u, 1000u}) {
    EXPECT_STREQ(ui_text_en(index), "*** UNDEFINED STRING ***");
    EXPECT_STREQ(ui_text_pt(index), "*** STRING NAO DEFINIDA ***");
  }
}

// HELP lists every statement that has a keyword of its own: a line that
// begins with the keyword and a blank, in both languages. THEN and ELSE only
// stand in an IF, EN and PT in LANG's line.
TEST(UiText, HelpHasALineForEveryStatement) {
  for (const char* help : {ui_text_en(LB_UI_HELP), ui_text_pt(LB_UI_HELP)}) {
    const std::string text = help;
    // Must stop the test, as back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = lines_of(text);
    // A token type is also the index of its row in kStatements, so a new statement type is checked
    // here without any change to the test.
    for (int type = 0; type < kTokenTypeCount; ++type) {
      const ParseShape shape = kStatements[static_cast<std::size_t>(type)].shape;
      const char* keyword = token_keyword(type);
      if (shape == ParseShape::kNone || shape == ParseShape::kOutOfPlace || shape == ParseShape::kLanguageChoice ||
          keyword == nullptr) {
        continue;
      }
      // The blank matters: PRINT alone would also match the line of PRINTLN, and a missing entry
      // would go unnoticed.
      const std::string entry = std::string(keyword) + ' ';
      const bool found =
          std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(entry); });
      EXPECT_TRUE(found) << "no help line for " << keyword << " in:\n" << text;
    }
  }
}

TEST(LanguageState, SelectLanguageSwitchesBothLookupsTogether) {
  LanguageState state;
  EXPECT_EQ(state.language, LB_LANGUAGE_EN);
  EXPECT_STREQ(state.error_text(36), "Divide by zero.");
  EXPECT_STREQ(state.ui_text(0), "*** ERROR (code %d): %s\n");
  EXPECT_STREQ(state.language_name(), "English");

  state.select_language(LB_LANGUAGE_PT);
  EXPECT_EQ(state.language, LB_LANGUAGE_PT);
  EXPECT_STREQ(state.error_text(36), "Divisao por zero.");
  EXPECT_STREQ(state.ui_text(0), "*** ERRO (codigo %d): %s\n");
  // The fallback follows the language too, not only the real texts.
  EXPECT_STREQ(state.error_text(7), kUndefinedErrorPt.c_str());
  EXPECT_STREQ(state.language_name(), "Portugues");

  // Switching back must restore both lookups and the name, with nothing left over from Portuguese.
  state.select_language(LB_LANGUAGE_EN);
  EXPECT_EQ(state.language, LB_LANGUAGE_EN);
  EXPECT_STREQ(state.error_text(36), "Divide by zero.");
  EXPECT_STREQ(state.ui_text(2), "*** None of the variables available [A-Z] are set! ***");
  EXPECT_STREQ(state.language_name(), "English");
}

TEST(FormatMessage, CutsTheResultAt127Characters) {
  EXPECT_EQ(format_message("Variable '%c' not set.", 'Q'), "Variable 'Q' not set.");
  EXPECT_EQ(format_message("between 0 and %d.", 15), "between 0 and 15.");

  // 127 characters is the longest result that passes whole.
  const std::string fits(127, 'x');
  EXPECT_EQ(format_message("%s", fits.c_str()), fits);
  const std::string word(200, 'W');
  const std::string cut = format_message("Unknown command '%s'.", word.c_str());
  EXPECT_EQ(cut.size(), 127u);
  // The words before the name take 17 characters, so 110 of the 200 W's remain, and the closing
  // quote and full stop are lost.
  EXPECT_EQ(cut, ("Unknown command '" + word + "'.").substr(0, 127));
  // Unlike a message, a plain formatted text is not cut.
  EXPECT_EQ(format_text("%s", word.c_str()), word);
}

class Reporter : public ::testing::Test {
 protected:
  // Leaves three entries of different kinds, so an emptied stack cannot be mistaken for one that
  // was never filled. ASSERT_EQ returns from the function it stands in, which therefore has to
  // return void.
  void fill_stack() {
    interpreter.value_stack.push(Value::of_text("S"));
    interpreter.value_stack.push(Value::of_number(1.5));
    interpreter.value_stack.push(Value::sign());
    ASSERT_EQ(interpreter.value_stack.count(), 3u);
  }

  std::istringstream in;
  std::ostringstream out;
  Interpreter interpreter{in, out};
};

TEST_F(Reporter, PrintsOneLineInTheLanguageInForceAndEmptiesTheStack) {
  fill_stack();
  // report_error prints the text it is given, while report, used below, takes only the code and
  // looks the text up in the current language.
  interpreter.report_error(36, "Divide by zero.");
  EXPECT_EQ(out.str(), "*** ERROR (code 36): Divide by zero.\n");
  EXPECT_EQ(interpreter.value_stack.count(), 0u);

  out.str("");
  interpreter.language.select_language(LB_LANGUAGE_PT);
  fill_stack();
  interpreter.report(36);
  EXPECT_EQ(out.str(), "*** ERRO (codigo 36): Divisao por zero.\n");
  EXPECT_EQ(interpreter.value_stack.count(), 0u);
}

TEST_F(Reporter, CodeTwelveEmptiesTheStackAndPrintsNothing) {
  fill_stack();
  // Only the printing is left out for code 12; the stack must still be emptied, or its values
  // would reach the next statement.
  interpreter.report_error(12, "Incorrect token. Expected: LB_TOKEN_VAR, got: LB_TOKEN_NUMBER.");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(interpreter.value_stack.count(), 0u);
}

TEST_F(Reporter, MessagesArePrintedAsTheyAreNeverAsFormats) {
  interpreter.report_error(11, "Unknown command '100%S%D%N'.");
  // Used as a format, this text would read arguments that were never passed, and %n would write
  // through one of them. It has to come out character for character.
  interpreter.report_error(9, "%s %d %% %n");
  const std::string long_message(300, 'm');
  // A finished message is not cut here, unlike the result of format_message. Code 7 has no text of
  // its own, yet the given one is printed and not the fallback.
  interpreter.report_error(7, long_message);
  EXPECT_EQ(out.str(),
            "*** ERROR (code 11): Unknown command '100%S%D%N'.\n"
            "*** ERROR (code 9): %s %d %% %n\n"
            "*** ERROR (code 7): " + long_message + "\n");
}

TEST_F(Reporter, UnsetVariableMessageCarriesTheLetter) {
  fill_stack();
  // The letter of the variable takes the place of %c. None of the three values already on the
  // stack may be printed by this PRINT.
  interpreter.dispatch_line("PRINT Q");
  EXPECT_EQ(out.str(), "*** ERROR (code 35): Variable 'Q' not set.\n");
  EXPECT_EQ(interpreter.value_stack.count(), 0u);
}

}  // namespace
}  // namespace basic
