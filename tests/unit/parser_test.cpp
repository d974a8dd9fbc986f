// The parser seen through the calls it makes: every action slot is replaced
// by a logger, a line is dispatched, and the logged calls are compared with
// the expected sequence.
#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "runtime/interpreter.h"

namespace basic {
namespace {

std::string number_text(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string symbol_text(char symbol) {
  if (symbol == '\n') return "\\n";
  if (symbol == '\0') return "NUL";
  return std::string(1, symbol);
}

// One call as slot(arguments): the kind first, then what the slot reads.
// Arguments that mean nothing for a kind other than 0 are left out. An error
// shows the text its report makes in `language`.
std::string describe(std::size_t slot, const ActionArgs& a, const LanguageState& language) {
  std::ostringstream call;
  call << slot << '(';
  switch (slot) {
    case 0:
      if (a.line == nullptr) {
        call << "no line";
      } else {
        call << a.line->number << ',' << a.line->text;
      }
      break;
    case 1:
      call << a.kind;
      if (a.kind == 0) call << ',' << symbol_text(a.symbol) << ',' << a.mode;
      break;
    case 2:
      call << a.kind << ',' << a.text;
      break;
    case 3:
      call << a.kind;
      if (a.kind == 0) call << ',' << number_text(a.number);
      break;
    case 4:
      call << a.kind << ',' << symbol_text(a.symbol);
      break;
    case 5:
    case 8:
      call << a.kind << ',' << a.mode;
      break;
    case 6:
      // The message matters where it is not the code's own text.
      call << a.code;
      if (a.code == 7 || a.code == 11 || a.code == 12) call << ',' << error_message(language, a.kind, a.text);
      break;
    case 7:
      call << a.kind << (a.flag != nullptr ? ",flag" : "");
      break;
    default:
      call << a.kind;
      break;
  }
  call << ')';
  return call.str();
}

class ParserCalls : public ::testing::Test {
 protected:
  static constexpr std::size_t kIfSlot = LB_ACTION_IF_CONDITION;
  static constexpr std::size_t kGotoSlot = LB_ACTION_GOTO_LINE;

  void SetUp() override {
    for (std::size_t slot = 0; slot < kActionSlotCount; ++slot) {
      interpreter.actions.slots[slot] = [this, slot](const ActionArgs& args) {
        calls.push_back(describe(slot, args, interpreter.language));
        if (slot == kIfSlot && args.kind == 0 && args.flag != nullptr) *args.flag = condition;
        if (slot == kGotoSlot && on_goto) on_goto();
      };
    }
  }

  // The calls that dispatching `line` makes, separated by blanks.
  std::string calls_of(std::string_view line) {
    calls.clear();
    interpreter.dispatch_line(line);
    std::string joined;
    for (const std::string& call : calls) {
      if (!joined.empty()) joined += ' ';
      joined += call;
    }
    return joined;
  }

  struct Case {
    std::string line;
    std::string expected;
  };

  void expect_calls(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(calls_of(c.line), c.expected) << "line: " << c.line;
  }

  std::istringstream in;
  std::ostringstream out;
  Interpreter interpreter{in, out};
  std::vector<std::string> calls;
  bool condition = false;  // what the IF action reports for a condition
  std::function<void()> on_goto;
};

TEST_F(ParserCalls, WorkedIfExampleWithTheConditionTrue) {
  condition = true;
  expect_calls({
      {"IF A+1 >= 2*B THEN PRINT \"X\"; A ELSE GOTO 100",
       "1(0,A,0) 3(0,1) 4(0,+) 3(0,2) 1(0,B,0) 4(0,*) 5(0,3) 7(0,flag) "
       "2(0,X) 8(0,1) 1(0,A,0) 8(0,3) 8(0,0) 4(0,\\n)"},
      {"IF 1 > 2 THEN PRINT 1", "3(0,1) 3(0,2) 5(0,2) 7(0,flag) 3(0,1) 8(0,3) 8(0,0) 4(0,\\n)"},
      // THEN may be left out.
      {"IF 1 = 2 PRINT 1", "3(0,1) 3(0,2) 5(0,4) 7(0,flag) 3(0,1) 8(0,3) 8(0,0) 4(0,\\n)"},
      // A nested IF whose THEN branch is followed by ELSE: the ELSE part is skipped.
      {"IF 1 = 2 THEN IF 1 = 1 THEN PRINT 1 ELSE PRINT 2",
       "3(0,1) 3(0,2) 5(0,4) 7(0,flag) 3(0,1) 3(0,1) 5(0,4) 7(0,flag) 3(0,1) 8(0,3) 8(0,0) 4(0,\\n)"},
      {"IF 1 = 1 THEN ELSE PRINT 2", "3(0,1) 3(0,1) 5(0,4) 7(0,flag) 6(14) 4(0,\\n)"},
  });
}

TEST_F(ParserCalls, WorkedIfExampleWithTheConditionFalse) {
  condition = false;
  expect_calls({
      {"IF A+1 >= 2*B THEN PRINT \"X\"; A ELSE GOTO 100",
       "1(0,A,0) 3(0,1) 4(0,+) 3(0,2) 1(0,B,0) 4(0,*) 5(0,3) 7(0,flag) 3(0,100) 9(0) 4(0,\\n)"},
      {"IF 1 > 2 THEN PRINT 1", "3(0,1) 3(0,2) 5(0,2) 7(0,flag) 4(0,\\n)"},
      // The untaken branch is walked to the first ELSE, the inner IF's one.
      {"IF 1 = 2 THEN IF 1 = 1 THEN PRINT 1 ELSE PRINT 2",
       "3(0,1) 3(0,2) 5(0,4) 7(0,flag) 3(0,2) 8(0,3) 8(0,0) 4(0,\\n)"},
      // The walk stops at the line feed: an ELSE on the next line is not IF's.
      {"IF 1 = 2 THEN PRINT 1\nELSE PRINT 2", "3(0,1) 3(0,2) 5(0,4) 7(0,flag) 4(0,\\n) 6(14) 4(0,\\n)"},
      // The ELSE statement takes the line feed; the IF's own end handling
      // then finds no end and passes over the rest up to the next one.
      {"IF 1 = 2 THEN PRINT 1 ELSE PRINT 2\nPRINT 3\nPRINT 4",
       "3(0,1) 3(0,2) 5(0,4) 7(0,flag) 3(0,2) 8(0,3) 8(0,0) 4(0,\\n) 4(0,\\n) 3(0,4) 8(0,3) 8(0,0) 4(0,\\n)"},
  });
}

TEST_F(ParserCalls, IfConditionFaultsAndRelationalCodes) {
  expect_calls({
      // THEN is taken as the operator; the right side then fails on PRINT.
      {"IF A THEN PRINT 1", "1(0,A,0) 7(2) 4(0,\\n)"},
      {"IF A , B THEN PRINT 1", "1(0,A,0) 1(0,B,0) 7(4) 4(0,\\n)"},
      {"IF THEN PRINT 1", "7(1) 4(0,\\n)"},
      {"IF", "7(1) 4(0,\\n)"},
  });
  const std::pair<const char*, int> relations[] = {
      {"<", 0}, {"<=", 1}, {">", 2}, {">=", 3}, {"=", 4}, {"==", 4}, {"<>", 5}, {"><", 5}, {"!=", 5},
  };
  for (const auto& [relation, code] : relations) {
    EXPECT_EQ(calls_of(std::string("IF 1 ") + relation + " 2 THEN END"),
              "3(0,1) 3(0,2) 5(0," + std::to_string(code) + ") 7(0,flag) 4(0,\\n)")
        << relation;
  }
}

TEST_F(ParserCalls, ExpressionsArriveInPostfixOrder) {
  const std::pair<const char*, const char*> expressions[] = {
      {"1+2*3", "3(0,1) 3(0,2) 3(0,3) 4(0,*) 4(0,+)"},
      {"1-2-3", "3(0,1) 3(0,2) 4(0,-) 3(0,3) 4(0,-)"},
      {"1+2-3", "3(0,1) 3(0,2) 4(0,+) 3(0,3) 4(0,-)"},
      {"8/4/2", "3(0,8) 3(0,4) 4(0,/) 3(0,2) 4(0,/)"},
      {"2^3^2", "3(0,2) 3(0,3) 3(0,2) 4(0,^) 4(0,^)"},
      {"2*3^2", "3(0,2) 3(0,3) 3(0,2) 4(0,^) 4(0,*)"},
      {"2^3*4", "3(0,2) 3(0,3) 4(0,^) 3(0,4) 4(0,*)"},
      {"(1+2)*3", "4(0,() 3(0,1) 3(0,2) 4(0,+) 4(0,)) 3(0,3) 4(0,*)"},
      {"((1))", "4(0,() 4(0,() 3(0,1) 4(0,)) 4(0,))"},
      {"-A*B", "4(0,~) 1(0,A,0) 1(0,B,0) 4(0,*)"},
      {"A*-B", "1(0,A,0) 4(0,~) 1(0,B,0) 4(0,*)"},
      {"-5", "4(0,~) 3(0,5)"},
      {"-RAND", "4(0,~) 31(0)"},
      {"RAND*10", "31(0) 3(0,10) 4(0,*)"},
      {"2.5/A", "3(0,2.5) 1(0,A,0) 4(0,/)"},
  };
  for (const auto& [expression, expected] : expressions) {
    EXPECT_EQ(calls_of(std::string("X = ") + expression),
              std::string("1(0,X,1) 4(0,=) ") + expected + " 30(0) 4(0,\\n)")
        << expression;
  }
}

TEST_F(ParserCalls, RejectedExpressionsAndTheLetErrorBits) {
  expect_calls({
      {"LET A = 5", "1(0,A,1) 4(0,=) 3(0,5) 30(0) 4(0,\\n)"},
      {"A = 5", "1(0,A,1) 4(0,=) 3(0,5) 30(0) 4(0,\\n)"},
      // The missing ')' is a silent wrong-token report; the LET gets bit 4 only.
      {"LET A = (1", "1(0,A,1) 4(0,=) 4(0,() 3(0,1) 6(12,Incorrect token. Expected: LB_TOKEN_CLOSE_PAREN, got: "
                     "LB_TOKEN_NEWLINE.) 4(1,NUL) 30(4) 4(0,\\n)"},
      {"LET A = ()", "1(0,A,1) 4(0,=) 4(0,() 4(0,)) 30(4) 4(0,\\n)"},
      // A unary minus cannot stand before a parenthesis; '(' is no end either.
      {"LET A = -(1+2)", "1(0,A,1) 4(0,=) 4(0,~) 30(12) 4(0,\\n)"},
      {"LET A = 1+", "1(0,A,1) 4(0,=) 3(0,1) 30(4) 4(0,\\n)"},
      {"LET A = 1+\"A\"", "1(0,A,1) 4(0,=) 3(0,1) 30(12) 4(0,\\n)"},
      {"LET A = 5 6", "1(0,A,1) 4(0,=) 3(0,5) 30(8) 4(0,\\n)"},
      {"LET A", "1(0,A,1) 6(12,Incorrect token. Expected: LB_TOKEN_EQUALS, got: LB_TOKEN_NEWLINE.) 4(1,NUL) 30(6) "
                "4(0,\\n)"},
      {"LET = 5", "6(12,Incorrect token. Expected: LB_TOKEN_VAR, got: LB_TOKEN_EQUALS.) 1(1) "
                  "6(12,Incorrect token. Expected: LB_TOKEN_EQUALS, got: LB_TOKEN_NEWLINE.) 4(1,NUL) 30(7) 4(0,\\n)"},
  });
}

TEST_F(ParserCalls, PrintFollowModes) {
  expect_calls({
      {"PRINT", "8(0,0) 4(0,\\n)"},
      {"PRINTLN", "8(0,2) 4(0,\\n)"},
      {"PRINT 1;2", "3(0,1) 8(0,1) 3(0,2) 8(0,3) 8(0,0) 4(0,\\n)"},
      {"PRINT 1,2", "3(0,1) 8(0,0) 3(0,2) 8(0,3) 8(0,0) 4(0,\\n)"},
      {"PRINTLN 1;2", "3(0,1) 8(0,1) 3(0,2) 8(0,3) 8(0,2) 4(0,\\n)"},
      {"PRINT \"A\";", "2(0,A) 8(0,1) 8(0,2) 8(0,0) 4(0,\\n)"},
      {"PRINTLN \"A\";", "2(0,A) 8(0,1) 8(0,2) 8(0,2) 4(0,\\n)"},
      {"PRINT 1,", "3(0,1) 8(0,0) 8(0,2) 8(0,0) 4(0,\\n)"},
      {"PRINT X", "1(0,X,0) 8(0,3) 8(0,0) 4(0,\\n)"},
      // Not a separator: the closing call reports the leftovers.
      {"PRINT \"A\" + 1", "2(0,A) 8(0,0) 8(2,0) 4(0,\\n)"},
      {"PRINT 5 7", "3(0,5) 8(0,0) 8(2,0) 4(0,\\n)"},
      // A rejected item, and the closing call that still follows.
      {"PRINTLN 1+", "3(0,1) 8(1,3) 8(0,2) 4(0,\\n)"},
      {"PRINT 1,,2", "3(0,1) 8(0,0) 8(1,0) 8(0,0) 4(0,\\n)"},
      {"PRINT 1;;2", "3(0,1) 8(0,1) 8(1,1) 8(0,0) 4(0,\\n)"},
      {"PRINT 1 ELSE PRINT 2", "3(0,1) 8(0,3) 8(0,0) 4(0,\\n)"},
  });
}

TEST_F(ParserCalls, InputForms) {
  expect_calls({
      {"INPUT \"Value\", A", "2(0,Value) 1(0,A,1) 11(0) 4(0,\\n)"},
      {"INPUT A", "1(0,A,1) 11(0) 4(0,\\n)"},
      {"INPUT \"Value\" A",
       "2(0,Value) 6(12,Incorrect token. Expected: LB_TOKEN_COMMA, got: LB_TOKEN_VAR.) 11(1) 4(0,\\n)"},
      {"INPUT", "6(12,Incorrect token. Expected: LB_TOKEN_VAR, got: LB_TOKEN_NEWLINE.) 1(1) 11(2) 4(0,\\n)"},
      {"INPUT A, B", "1(0,A,1) 11(4) 4(0,\\n)"},
  });
}

TEST_F(ParserCalls, LangAndPrecForms) {
  expect_calls({
      {"LANG", "28(1) 4(0,\\n)"},
      {"LANG PT", "2(0,PT) 28(0) 4(0,\\n)"},
      {"lang en", "2(0,EN) 28(0) 4(0,\\n)"},
      {"EN", "2(0,EN) 28(0) 4(0,\\n)"},
      {"PT", "2(0,PT) 28(0) 4(0,\\n)"},
      {"LANG FR", "28(3) 4(0,\\n)"},
      {"LANG 5", "28(3) 4(0,\\n)"},
      {"LANG EN X", "2(0,EN) 28(1) 4(0,\\n)"},
      {"PREC", "26(1) 4(0,\\n)"},
      {"PREC 5", "3(0,5) 26(0) 4(0,\\n)"},
      {"PREC 0 - 1", "3(0,0) 3(0,1) 4(0,-) 26(0) 4(0,\\n)"},
      {"PREC 5 6", "3(0,5) 26(2) 4(0,\\n)"},
      {"PREC ,", "26(3) 4(0,\\n)"},
  });
}

TEST_F(ParserCalls, KeywordStatementsAndTheirKinds) {
  const std::pair<const char*, int> alone[] = {
      {"RETURN", 12}, {"CLEAR", 13}, {"LIST", 14}, {"RUN", 15},   {"END", 16},  {"EXIT", 17},
      {"VARS", 18},   {"CLS", 19},   {"STACK", 20}, {"ABOUT", 27}, {"HELP", 29},
  };
  for (const auto& [keyword, slot] : alone) {
    const std::string s = std::to_string(slot);
    EXPECT_EQ(calls_of(keyword), s + "(0) 4(0,\\n)") << keyword;
    EXPECT_EQ(calls_of(std::string(keyword) + " 1"), s + "(1) 4(0,\\n)") << keyword;
    EXPECT_EQ(calls_of(std::string(keyword) + " ELSE PRINT 1"), s + "(0) 4(0,\\n)") << keyword;
  }
  const std::pair<const char*, int> with_number[] = {{"GOTO", 9}, {"SLEEP", 21}, {"TREM", 23}};
  for (const auto& [keyword, slot] : with_number) {
    const std::string s = std::to_string(slot);
    EXPECT_EQ(calls_of(std::string(keyword) + " 10"), "3(0,10) " + s + "(0) 4(0,\\n)") << keyword;
    EXPECT_EQ(calls_of(std::string(keyword) + " 1 2"), "3(0,1) " + s + "(1) 4(0,\\n)") << keyword;
    EXPECT_EQ(calls_of(keyword),
              "6(12,Incorrect token. Expected: LB_TOKEN_NUMBER, got: LB_TOKEN_NEWLINE.) 3(1) " + s + "(1) 4(0,\\n)")
        << keyword;
  }
  const std::pair<const char*, int> with_variable[] = {{"INC", 24}, {"DEC", 25}};
  for (const auto& [keyword, slot] : with_variable) {
    const std::string s = std::to_string(slot);
    EXPECT_EQ(calls_of(std::string(keyword) + " a"), "1(0,A,1) " + s + "(0) 4(0,\\n)") << keyword;
    EXPECT_EQ(calls_of(std::string(keyword) + " A B"), "1(0,A,1) " + s + "(1) 4(0,\\n)") << keyword;
    EXPECT_EQ(calls_of(std::string(keyword) + " 5"),
              "6(12,Incorrect token. Expected: LB_TOKEN_VAR, got: LB_TOKEN_NUMBER.) 1(1) " + s + "(1) 4(0,\\n)")
        << keyword;
  }
  expect_calls({
      {"GOTO A", "6(12,Incorrect token. Expected: LB_TOKEN_NUMBER, got: LB_TOKEN_VAR.) 3(1) 9(1) 4(0,\\n)"},
      {"GOTO 10+5", "3(0,10) 9(1) 4(0,\\n)"},
      {"GOTO -5", "6(12,Incorrect token. Expected: LB_TOKEN_NUMBER, got: LB_TOKEN_SUB.) 3(1) 9(1) 4(0,\\n)"},
      {"GOTO FOO", "6(7,Unknown command 'FOO'.) 3(1) 9(1) 4(0,\\n)"},
      {"GOSUB 10", "3(0,10) 10(0) 4(0,\\n)"},
      {"GOSUB -A", "4(0,~) 1(0,A,0) 10(0) 4(0,\\n)"},
      {"GOSUB", "10(1) 4(0,\\n)"},
      {"GOSUB 1 2", "3(0,1) 10(1) 4(0,\\n)"},
      {"REM PRINT 1 ELSE PRINT 2", "22(0) 4(0,\\n)"},
      {"REM \"open 1.2.3 FOO", "22(0) 4(0,\\n)"},
  });
}

TEST_F(ParserCalls, StatementStartsAndEnds) {
  expect_calls({
      {"", "4(0,\\n)"},
      {"RAND", "4(0,\\n)"},
      {"RAND PRINT 1", "3(0,1) 8(0,3) 8(0,0) 4(0,\\n)"},
      {"5+3", "6(9) 4(0,\\n)"},
      {"+1", "6(9) 4(0,\\n)"},
      {"(1)", "6(9) 4(0,\\n)"},
      {"== 1", "6(9) 4(0,\\n)"},
      {"\"S\" PRINT 1", "6(9) 4(0,\\n)"},
      {"# PRINT 1", "6(9) 4(0,\\n)"},
      {"FOO", "6(11,Unknown command 'FOO'.) 4(0,\\n)"},
      {"THEN PRINT 1", "6(13) 4(0,\\n)"},
      {"ELSE PRINT 1", "6(14) 4(0,\\n)"},
      // A skip stops at the line feed; the next statement is read normally.
      {"5+3\nPRINT 1", "6(9) 4(0,\\n) 3(0,1) 8(0,3) 8(0,0) 4(0,\\n)"},
      {"PRINT 1 ELSE 2\nPRINT 3", "3(0,1) 8(0,3) 8(0,0) 4(0,\\n) 3(0,3) 8(0,3) 8(0,0) 4(0,\\n)"},
      // A numbered line goes to the store and is not parsed.
      {"10 PRINT 1", "0(10,PRINT 1)"},
      {"5 PRINT", "0(5,PRINT)"},
  });
}

TEST_F(ParserCalls, ErrorMessagesAreMadeInTheLanguageInForce) {
  interpreter.language.select_language(LB_LANGUAGE_PT);
  expect_calls({
      {"FOO", "6(11,Comando desconhecido 'FOO'.) 4(0,\\n)"},
      {"GOTO 1.2.3", "6(7,Um numero valido deve ter um ou nenhum ponto decimal.) 3(1) 9(1) 4(0,\\n)"},
      {"GOTO A", "6(12,Token incorreto. Esperado LB_TOKEN_NUMBER, obtido: LB_TOKEN_VAR.) 3(1) 9(1) 4(0,\\n)"},
  });
}

TEST_F(ParserCalls, ALineRunFromInsideAStatementEndsTheOuterLine) {
  // As a GOTO typed at the prompt does: the target line replaces the tokens.
  on_goto = [this] { interpreter.dispatch_line("PRINT 7"); };
  condition = true;
  expect_calls({
      {"GOTO 10\nPRINT 5", "3(0,10) 9(0) 3(0,7) 8(0,3) 8(0,0) 4(0,\\n)"},
      {"IF 1 = 1 THEN GOTO 10 ELSE PRINT 2",
       "3(0,1) 3(0,1) 5(0,4) 7(0,flag) 3(0,10) 9(0) 3(0,7) 8(0,3) 8(0,0) 4(0,\\n)"},
  });
  on_goto = [this] { interpreter.dispatch_line("20 END"); };
  EXPECT_EQ(calls_of("GOTO 10\nPRINT 5"), "3(0,10) 9(0) 0(20,END)");
}

}  // namespace
}  // namespace basic
