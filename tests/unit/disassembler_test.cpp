// What common shapes of stored lines compile to, as the disassembler shows
// them: the fused statements with the calls they fall back to, expression
// regions, branches and the lines that stay plain calls. A change in what
// the compiler makes of a line shows up here as a changed listing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "exec/compiled_line.h"
#include "exec/interpreter.h"

namespace basic {
namespace {

struct Shape {
  const char* what;
  const char* line;  // a stored line's text, without its number
  const char* listing;
};

// Each listing begins with the BOUNDARY of the first statement and ends with
// an END for every way through the line. A fused instruction's skip counts
// itself and its fallback, so it lands on what follows the fallback; the
// first instruction of a region names where its fallback calls begin, and
// its last one where the line goes on after them.
const Shape kShapes[] = {
    {"a variable plus a literal: one fused instruction over the four calls",
     "LET A = B + 1",
     "0  BOUNDARY\n"
     "1  LET_ADD_VK  A B 1 skip 6\n"
     "2  PUSH_VAR  A target\n"
     "3  PUSH_VAR  B value\n"
     "4  PUSH_NUMBER  1\n"
     "5  OPERATOR  +\n"
     "6  CALL  let_assign kind 0\n"
     "7  END\n"},
    {"a variable plus a variable: the skip is kept in target, c holds the third variable",
     "LET A = B + C",
     "0  BOUNDARY\n"
     "1  LET_ADD_VV  A B C skip 6\n"
     "2  PUSH_VAR  A target\n"
     "3  PUSH_VAR  B value\n"
     "4  PUSH_VAR  C value\n"
     "5  OPERATOR  +\n"
     "6  CALL  let_assign kind 0\n"
     "7  END\n"},
    {"a literal on the left of a variable",
     "LET A = 1 - B",
     "0  BOUNDARY\n"
     "1  LET_SUB_KV  A B 1 skip 6\n"
     "2  PUSH_VAR  A target\n"
     "3  PUSH_NUMBER  1\n"
     "4  PUSH_VAR  B value\n"
     "5  OPERATOR  -\n"
     "6  CALL  let_assign kind 0\n"
     "7  END\n"},
    {"a negated literal is folded into the number at compile time",
     "LET A = -5",
     "0  BOUNDARY\n"
     "1  LET_NUMBER  A -5 skip 5\n"
     "2  PUSH_VAR  A target\n"
     "3  OPERATOR  ~\n"
     "4  PUSH_NUMBER  5\n"
     "5  CALL  let_assign kind 0\n"
     "6  END\n"},
    {"a negated variable is no plain variable: a region whose first load negates",
     "LET A = -B * 2",
     "0  BOUNDARY\n"
     "1  EXPR_NEG_VAR  B fallback 4\n"
     "2  T_MUL_NUMBER  2\n"
     "3  T_STORE  A next 10\n"
     "4  PUSH_VAR  A target\n"
     "5  OPERATOR  ~\n"
     "6  PUSH_VAR  B value\n"
     "7  PUSH_NUMBER  2\n"
     "8  OPERATOR  *\n"
     "9  CALL  let_assign kind 0\n"
     "10  END\n"},
    {"a nested expression: the innermost product first, leaves on the left combined as they stand",
     "LET S = S + 1 / (K * K)",
     "0  BOUNDARY\n"
     "1  EXPR_VAR  K fallback 6\n"
     "2  T_MUL_VAR  K\n"
     "3  T_NUMBER_DIV  1\n"
     "4  T_VAR_ADD  S\n"
     "5  T_STORE  S next 15\n"
     "6  PUSH_VAR  S target\n"
     "7  PUSH_VAR  S value\n"
     "8  PUSH_NUMBER  1\n"
     "9  PUSH_VAR  K value\n"
     "10  PUSH_VAR  K value\n"
     "11  OPERATOR  *\n"
     "12  OPERATOR  /\n"
     "13  OPERATOR  +\n"
     "14  CALL  let_assign kind 0\n"
     "15  END\n"},
    {"IF on a variable and a literal, then a jump to a literal line",
     "IF A < 10 THEN GOTO 20",
     "0  BOUNDARY\n"
     "1  IF_LT_VK  A 10 skip 5 else 11\n"
     "2  PUSH_VAR  A value\n"
     "3  PUSH_NUMBER  10\n"
     "4  RELOP  <\n"
     "5  IF_FALSE  11\n"
     "6  BOUNDARY\n"
     "7  GOTO_LINE  20 skip 3\n"
     "8  PUSH_NUMBER  20\n"
     "9  CALL  goto_line kind 0\n"
     "10  END\n"
     "11  END\n"},
    {"IF with a literal on the left",
     "IF 3 <= B THEN RETURN",
     "0  BOUNDARY\n"
     "1  IF_LE_KV  B 3 skip 5 else 9\n"
     "2  PUSH_NUMBER  3\n"
     "3  PUSH_VAR  B value\n"
     "4  RELOP  <=\n"
     "5  IF_FALSE  9\n"
     "6  BOUNDARY\n"
     "7  RETURN\n"
     "8  END\n"
     "9  END\n"},
    {"IF on an expression: a region that branches, and both ways laid out",
     "IF A + 1 > B THEN PRINT \"Y\" ELSE PRINT \"Z\"",
     "0  BOUNDARY\n"
     "1  EXPR_VAR  A fallback 5\n"
     "2  T_ADD_NUMBER  1\n"
     "3  T_VAR  B\n"
     "4  T_BRANCH_GT  next 11 else 17\n"
     "5  PUSH_VAR  A value\n"
     "6  PUSH_NUMBER  1\n"
     "7  OPERATOR  +\n"
     "8  PUSH_VAR  B value\n"
     "9  RELOP  >\n"
     "10  IF_FALSE  17\n"
     "11  BOUNDARY\n"
     "12  PRINT_TEXT  \"Y\" follow 3 skip 3\n"
     "13  PUSH_STRING  \"Y\"\n"
     "14  PRINT  kind 0 follow 3\n"
     "15  PRINT  kind 0 follow 0\n"
     "16  END\n"
     "17  BOUNDARY\n"
     "18  PRINT_TEXT  \"Z\" follow 3 skip 3\n"
     "19  PUSH_STRING  \"Z\"\n"
     "20  PRINT  kind 0 follow 3\n"
     "21  PRINT  kind 0 follow 0\n"
     "22  END\n"},
    {"PRINT of a text: fused, the line end left as its own call",
     "PRINT \"HI\"",
     "0  BOUNDARY\n"
     "1  PRINT_TEXT  \"HI\" follow 3 skip 3\n"
     "2  PUSH_STRING  \"HI\"\n"
     "3  PRINT  kind 0 follow 3\n"
     "4  PRINT  kind 0 follow 0\n"
     "5  END\n"},
    {"PRINT of a text with a separator after it keeps the separator's follow mode",
     "PRINT \"X\";",
     "0  BOUNDARY\n"
     "1  PRINT_TEXT  \"X\" follow 1 skip 3\n"
     "2  PUSH_STRING  \"X\"\n"
     "3  PRINT  kind 0 follow 1\n"
     "4  PRINT  kind 0 follow 2\n"
     "5  PRINT  kind 0 follow 0\n"
     "6  END\n"},
    {"PRINT of an expression: a region that prints",
     "PRINT A * 2 + 1",
     "0  BOUNDARY\n"
     "1  EXPR_VAR  A fallback 5\n"
     "2  T_MUL_NUMBER  2\n"
     "3  T_ADD_NUMBER  1\n"
     "4  T_PRINT  follow 3 next 11\n"
     "5  PUSH_VAR  A value\n"
     "6  PUSH_NUMBER  2\n"
     "7  OPERATOR  *\n"
     "8  PUSH_NUMBER  1\n"
     "9  OPERATOR  +\n"
     "10  PRINT  kind 0 follow 3\n"
     "11  PRINT  kind 0 follow 0\n"
     "12  END\n"},
    {"a literal as the first load of a region",
     "PRINT 2 * A + 1",
     "0  BOUNDARY\n"
     "1  EXPR_NUMBER  2 fallback 5\n"
     "2  T_MUL_VAR  A\n"
     "3  T_ADD_NUMBER  1\n"
     "4  T_PRINT  follow 3 next 11\n"
     "5  PUSH_NUMBER  2\n"
     "6  PUSH_VAR  A value\n"
     "7  OPERATOR  *\n"
     "8  PUSH_NUMBER  1\n"
     "9  OPERATOR  +\n"
     "10  PRINT  kind 0 follow 3\n"
     "11  PRINT  kind 0 follow 0\n"
     "12  END\n"},
    {"PRINT of a negated variable: the sign marker comes before the variable in the calls",
     "PRINT -B",
     "0  BOUNDARY\n"
     "1  EXPR_NEG_VAR  B fallback 3\n"
     "2  T_PRINT  follow 3 next 6\n"
     "3  OPERATOR  ~\n"
     "4  PUSH_VAR  B value\n"
     "5  PRINT  kind 0 follow 3\n"
     "6  PRINT  kind 0 follow 0\n"
     "7  END\n"},
    {"RAND is never fused: PRINT RAND stays the plain calls",
     "PRINT RAND",
     "0  BOUNDARY\n"
     "1  PUSH_RANDOM\n"
     "2  PRINT  kind 0 follow 3\n"
     "3  PRINT  kind 0 follow 0\n"
     "4  END\n"},
    {"RAND in an assignment keeps the whole statement plain",
     "LET A = B + RAND",
     "0  BOUNDARY\n"
     "1  PUSH_VAR  A target\n"
     "2  PUSH_VAR  B value\n"
     "3  PUSH_RANDOM\n"
     "4  OPERATOR  +\n"
     "5  CALL  let_assign kind 0\n"
     "6  END\n"},
    {"INC of a variable",
     "INC A",
     "0  BOUNDARY\n"
     "1  INC_VAR  A skip 3\n"
     "2  PUSH_VAR  A target\n"
     "3  CALL  increment_variable kind 0\n"
     "4  END\n"},
    {"IF with both branches: a GOSUB to a literal line when true, END when false",
     "IF A = 0 THEN GOSUB 200 ELSE END",
     "0  BOUNDARY\n"
     "1  IF_EQ_VK  A 0 skip 5 else 11\n"
     "2  PUSH_VAR  A value\n"
     "3  PUSH_NUMBER  0\n"
     "4  RELOP  =\n"
     "5  IF_FALSE  11\n"
     "6  BOUNDARY\n"
     "7  GOSUB_LINE  200 skip 3\n"
     "8  PUSH_NUMBER  200\n"
     "9  CALL  gosub_line kind 0\n"
     "10  END\n"
     "11  BOUNDARY\n"
     "12  END_RUN\n"
     "13  END\n"},
};

TEST(Disassembly, CommonShapesCompileToTheirListing) {
  for (const Shape& shape : kShapes) {
    std::istringstream in;
    std::ostringstream out;
    Interpreter interpreter(in, out);
    EXPECT_EQ(disassemble(compile_line(interpreter, shape.line)), shape.listing)
        << shape.what << "\n  line: " << shape.line;
  }
}

}  // namespace
}  // namespace basic
