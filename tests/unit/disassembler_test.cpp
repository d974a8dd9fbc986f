// What common shapes of stored lines become in the run image, as
// --disassemble shows it: the fused statements with their calls out of line,
// expression regions, branches, jumps holding their line's place, count
// loops and the lines that run on their own. A change in what the compiler
// or the image makes of a line shows up here as a changed listing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/compiled_line.h"
#include "runtime/interpreter.h"
#include "shell/shell.h"

namespace basic {
namespace {

// Pairs one small program with the exact text its run image must be listed as. The strings are
// literals held by pointer, so an entry owns nothing, and a new one needs no change to the test,
// which walks the whole table. Each entry stands alone: its program is typed at an interpreter
// that has seen no other entry, so its places count from 0 and line numbers and variables can be
// used again from one entry to the next.
struct Shape {
  // Printed only when the comparison fails and not part of what is compared. All entries share one
  // test, so this text is what tells them apart in a report; it should say which shape the entry
  // pins down.
  const char* what;
  // Each line begins with a line number, so that typing it stores it instead of running it, and
  // ends in a line feed, where the test cuts the text. The program is never run, so it need not
  // end or be free of errors: 10 GOTO 10 would loop for ever, 10 INPUT A would wait for an answer
  // and 30 GOTO 99 names a line that is not there, yet all three have entries.
  const char* program;  // stored lines
  const char* listing;  // the run image, as basic --disassemble shows it
};

// Each listing shows, under each line, its straight path in the image, then
// RUN_OVER, then out of line the side parts: the other ways through the IFs
// and the fallbacks, each ending in a RESUME that goes back right after its
// fused form (or, when values were left, to the line's generic code).
const Shape kShapes[] = {
    {"a variable plus a literal: one fused instruction, its calls out of line returning after it",
     "10 LET A = B + 1\n",
     "10 LET A = B + 1\n"
     "  0  LET_ADD_VK  A B 1 fallback 2\n"
     "  1  RUN_OVER\n"
     "out of line:\n"
     "10 LET A = B + 1\n"
     "  2  PUSH_VAR  A target\n"
     "  3  PUSH_VAR  B value\n"
     "  4  PUSH_NUMBER  1\n"
     "  5  OPERATOR  +\n"
     "  6  CALL  let_assign kind 0\n"
     "  7  RESUME  1 generic 6\n"},
    {"a variable plus a variable",
     "10 LET A = B + C\n",
     "10 LET A = B + C\n"
     "  0  LET_ADD_VV  A B C fallback 2\n"
     "  1  RUN_OVER\n"
     "out of line:\n"
     "10 LET A = B + C\n"
     "  2  PUSH_VAR  A target\n"
     "  3  PUSH_VAR  B value\n"
     "  4  PUSH_VAR  C value\n"
     "  5  OPERATOR  +\n"
     "  6  CALL  let_assign kind 0\n"
     "  7  RESUME  1 generic 6\n"},
    {"a literal on the left of a variable",
     "10 LET A = 1 - B\n",
     "10 LET A = 1 - B\n"
     "  0  LET_SUB_KV  A B 1 fallback 2\n"
     "  1  RUN_OVER\n"
     "out of line:\n"
     "10 LET A = 1 - B\n"
     "  2  PUSH_VAR  A target\n"
     "  3  PUSH_NUMBER  1\n"
     "  4  PUSH_VAR  B value\n"
     "  5  OPERATOR  -\n"
     "  6  CALL  let_assign kind 0\n"
     "  7  RESUME  1 generic 6\n"},
    {"a negated literal is folded into the number, and LET V = K needs no fallback",
     "10 LET A = -5\n",
     "10 LET A = -5\n"
     "  0  LET_NUMBER  A -5\n"
     "  1  RUN_OVER\n"
     "out of line:\n"},
    {"a negated variable: a region whose first load negates",
     "10 LET A = -B * 2\n",
     "10 LET A = -B * 2\n"
     "  0  EXPR_NEG_VAR  B fallback 4\n"
     "  1  REGION_MUL_NUMBER  2\n"
     "  2  REGION_STORE  A\n"
     "  3  RUN_OVER\n"
     "out of line:\n"
     "10 LET A = -B * 2\n"
     "  4  PUSH_VAR  A target\n"
     "  5  OPERATOR  ~\n"
     "  6  PUSH_VAR  B value\n"
     "  7  PUSH_NUMBER  2\n"
     "  8  OPERATOR  *\n"
     "  9  CALL  let_assign kind 0\n"
     "  10  RESUME  3 generic 7\n"},
    {"a nested expression as three-address code: the innermost product first, into a temporary that the steps after it reuse; the last step stores",
     "10 LET S = S + 1 / (K * K)\n",
     "10 LET S = S + 1 / (K * K)\n"
     "  0  LET_MUL_VV  t0 K K fallback 4\n"
     "  1  LET_DIV_KV  t0 t0 1 fallback 4\n"
     "  2  LET_ADD_VV  S S t0 fallback 4\n"
     "  3  RUN_OVER\n"
     "out of line:\n"
     "10 LET S = S + 1 / (K * K)\n"
     "  4  PUSH_VAR  S target\n"
     "  5  PUSH_VAR  S value\n"
     "  6  PUSH_NUMBER  1\n"
     "  7  PUSH_VAR  K value\n"
     "  8  PUSH_VAR  K value\n"
     "  9  OPERATOR  *\n"
     "  10  OPERATOR  /\n"
     "  11  OPERATOR  +\n"
     "  12  CALL  let_assign kind 0\n"
     "  13  RESUME  3 generic 10\n"},
    {"IF on a variable and a literal, a forward GOTO holding its line's place; false falls into the next line",
     "10 IF A < 10 THEN GOTO 30\n20 PRINT \"X\"\n30 END\n",
     "10 IF A < 10 THEN GOTO 30\n"
     "  0  IF_LT_VK_JUMP  A 10 then 4 else 2 fallback 6\n"
     "  1  GOTO  4\n"
     "20 PRINT \"X\"\n"
     "  2  PRINT_TEXT  \"X\" follow 3\n"
     "  3  PRINT_END  follow 0\n"
     "30 END\n"
     "  4  END_RUN\n"
     "  5  RUN_OVER\n"
     "out of line:\n"
     "10 IF A < 10 THEN GOTO 30\n"
     "  6  PUSH_VAR  A value\n"
     "  7  PUSH_NUMBER  10\n"
     "  8  RELOP  <\n"
     "  9  IF_FALSE  11\n"
     "  10  RESUME  1 generic 5\n"
     "  11  RESUME  2 generic 9\n"},
    {"a count loop: the step becomes LOOP_ADD, the test and the backward jump stay",
     "10 I = I + 1\n20 IF I < N THEN GOTO 10\n",
     "10 I = I + 1\n"
     "  0  LOOP_ADD  I step 1 fallback 4\n"
     "20 IF I < N THEN GOTO 10\n"
     "  1  IF_LT_VV_JUMP  I N then 0 (a turn) else 3 fallback 10\n"
     "  2  GOTO_BACK  0\n"
     "  3  RUN_OVER\n"
     "out of line:\n"
     "10 I = I + 1\n"
     "  4  PUSH_VAR  I target\n"
     "  5  PUSH_VAR  I value\n"
     "  6  PUSH_NUMBER  1\n"
     "  7  OPERATOR  +\n"
     "  8  CALL  let_assign kind 0\n"
     "  9  RESUME  1 generic 6\n"
     "20 IF I < N THEN GOTO 10\n"
     "  10  PUSH_VAR  I value\n"
     "  11  PUSH_VAR  N value\n"
     "  12  RELOP  <\n"
     "  13  IF_FALSE  15\n"
     "  14  RESUME  2 generic 5\n"
     "  15  RESUME  3 generic 9\n"},
    {"a loop of steps: the first step becomes STEP_LOOP holding the steps and the test, the other steps and the test stay",
     "10 T = A\n20 A = 2 * T\n30 IF A < 1000 THEN GOTO 10\n",
     "10 T = A\n"
     "  0  STEP_LOOP  T = A; A = 2 * T; while A < 1000, on at 2 fallback 5\n"
     "20 A = 2 * T\n"
     "  1  LET_MUL_KV  A T 2 fallback 9\n"
     "30 IF A < 1000 THEN GOTO 10\n"
     "  2  IF_LT_VK_JUMP  A 1000 then 0 (a turn) else 4 fallback 15\n"
     "  3  GOTO_BACK  0\n"
     "  4  RUN_OVER\n"
     "out of line:\n"
     "10 T = A\n"
     "  5  PUSH_VAR  T target\n"
     "  6  PUSH_VAR  A value\n"
     "  7  CALL  let_assign kind 0\n"
     "  8  RESUME  1 generic 4\n"
     "20 A = 2 * T\n"
     "  9  PUSH_VAR  A target\n"
     "  10  PUSH_NUMBER  2\n"
     "  11  PUSH_VAR  T value\n"
     "  12  OPERATOR  *\n"
     "  13  CALL  let_assign kind 0\n"
     "  14  RESUME  2 generic 6\n"
     "30 IF A < 1000 THEN GOTO 10\n"
     "  15  PUSH_VAR  A value\n"
     "  16  PUSH_NUMBER  1000\n"
     "  17  RELOP  <\n"
     "  18  IF_FALSE  20\n"
     "  19  RESUME  3 generic 5\n"
     "  20  RESUME  4 generic 9\n"},
    {"a count loop stepping down by a variable, its ELSE out of line",
     "10 I = I - D\n20 IF I > 0 THEN GOTO 10 ELSE PRINT \"done\"\n",
     "10 I = I - D\n"
     "  0  LOOP_SUB  I step D fallback 4\n"
     "20 IF I > 0 THEN GOTO 10 ELSE PRINT \"done\"\n"
     "  1  IF_GT_VK_JUMP  I 0 then 0 (a turn) else 10 fallback 13\n"
     "  2  GOTO_BACK  0\n"
     "  3  RUN_OVER\n"
     "out of line:\n"
     "10 I = I - D\n"
     "  4  PUSH_VAR  I target\n"
     "  5  PUSH_VAR  I value\n"
     "  6  PUSH_VAR  D value\n"
     "  7  OPERATOR  -\n"
     "  8  CALL  let_assign kind 0\n"
     "  9  RESUME  1 generic 6\n"
     "20 IF I > 0 THEN GOTO 10 ELSE PRINT \"done\"\n"
     "  10  PRINT_TEXT  \"done\" follow 3\n"
     "  11  PRINT_END  follow 0\n"
     "  12  JUMP  3\n"
     "  13  PUSH_VAR  I value\n"
     "  14  PUSH_NUMBER  0\n"
     "  15  RELOP  >\n"
     "  16  IF_FALSE  18\n"
     "  17  RESUME  2 generic 5\n"
     "  18  RESUME  10 generic 9\n"},
    {"IF with a literal on the left, then RETURN",
     "10 IF 3 <= B THEN RETURN\n",
     "10 IF 3 <= B THEN RETURN\n"
     "  0  IF_LE_KV  B 3 else 2 fallback 3\n"
     "  1  RETURN  line 0 begins 0\n"
     "  2  RUN_OVER\n"
     "out of line:\n"
     "10 IF 3 <= B THEN RETURN\n"
     "  3  PUSH_NUMBER  3\n"
     "  4  PUSH_VAR  B value\n"
     "  5  RELOP  <=\n"
     "  6  IF_FALSE  8\n"
     "  7  RESUME  1 generic 5\n"
     "  8  RESUME  2 generic 8\n"},
    {"IF on an expression: its operator into a temporary, then the fused IF; the ELSE way out of line",
     "10 IF A + 1 > B THEN PRINT \"Y\" ELSE PRINT \"Z\"\n",
     "10 IF A + 1 > B THEN PRINT \"Y\" ELSE PRINT \"Z\"\n"
     "  0  LET_ADD_VK  t0 A 1 fallback 8\n"
     "  1  IF_GT_VV  t0 B else 5 fallback 8\n"
     "  2  PRINT_TEXT  \"Y\" follow 3\n"
     "  3  PRINT_END  follow 0\n"
     "  4  RUN_OVER\n"
     "out of line:\n"
     "10 IF A + 1 > B THEN PRINT \"Y\" ELSE PRINT \"Z\"\n"
     "  5  PRINT_TEXT  \"Z\" follow 3\n"
     "  6  PRINT_END  follow 0\n"
     "  7  JUMP  4\n"
     "  8  PUSH_VAR  A value\n"
     "  9  PUSH_NUMBER  1\n"
     "  10  OPERATOR  +\n"
     "  11  PUSH_VAR  B value\n"
     "  12  RELOP  >\n"
     "  13  IF_FALSE  15\n"
     "  14  RESUME  2 generic 7\n"
     "  15  RESUME  5 generic 12\n"},
    {"an expression with a sign: a region on a stack of numbers, that branches",
     "10 IF -A * 2 > B THEN PRINT \"Y\"\n",
     "10 IF -A * 2 > B THEN PRINT \"Y\"\n"
     "  0  EXPR_NEG_VAR  A fallback 7\n"
     "  1  REGION_MUL_NUMBER  2\n"
     "  2  REGION_VAR  B\n"
     "  3  REGION_BRANCH_GT  6\n"
     "  4  PRINT_TEXT  \"Y\" follow 3\n"
     "  5  PRINT_END  follow 0\n"
     "  6  RUN_OVER\n"
     "out of line:\n"
     "10 IF -A * 2 > B THEN PRINT \"Y\"\n"
     "  7  OPERATOR  ~\n"
     "  8  PUSH_VAR  A value\n"
     "  9  PUSH_NUMBER  2\n"
     "  10  OPERATOR  *\n"
     "  11  PUSH_VAR  B value\n"
     "  12  RELOP  >\n"
     "  13  IF_FALSE  15\n"
     "  14  RESUME  4 generic 8\n"
     "  15  RESUME  6 generic 13\n"},
    {"two literals: the left one put in a temporary; deeper trees take more of them",
     "10 LET S = (A + B) * (C - D) / (E ^ F + 2)\n20 IF (A + 1) * (B + 2) < 3 * 4 THEN PRINT \"Y\"\n",
     "10 LET S = (A + B) * (C - D) / (E ^ F + 2)\n"
     "  0  LET_ADD_VV  t0 A B fallback 15\n"
     "  1  LET_SUB_VV  t1 C D fallback 15\n"
     "  2  LET_MUL_VV  t0 t0 t1 fallback 15\n"
     "  3  LET_POW_VV  t1 E F fallback 15\n"
     "  4  LET_ADD_VK  t1 t1 2 fallback 15\n"
     "  5  LET_DIV_VV  S t0 t1 fallback 15\n"
     "20 IF (A + 1) * (B + 2) < 3 * 4 THEN PRINT \"Y\"\n"
     "  6  LET_ADD_VK  t0 A 1 fallback 31\n"
     "  7  LET_ADD_VK  t1 B 2 fallback 31\n"
     "  8  LET_MUL_VV  t0 t0 t1 fallback 31\n"
     "  9  LET_NUMBER  t1 3\n"
     "  10  LET_MUL_VK  t1 t1 4 fallback 31\n"
     "  11  IF_LT_VV  t0 t1 else 14 fallback 31\n"
     "  12  PRINT_TEXT  \"Y\" follow 3\n"
     "  13  PRINT_END  follow 0\n"
     "  14  RUN_OVER\n"
     "out of line:\n"
     "10 LET S = (A + B) * (C - D) / (E ^ F + 2)\n"
     "  15  PUSH_VAR  S target\n"
     "  16  PUSH_VAR  A value\n"
     "  17  PUSH_VAR  B value\n"
     "  18  OPERATOR  +\n"
     "  19  PUSH_VAR  C value\n"
     "  20  PUSH_VAR  D value\n"
     "  21  OPERATOR  -\n"
     "  22  OPERATOR  *\n"
     "  23  PUSH_VAR  E value\n"
     "  24  PUSH_VAR  F value\n"
     "  25  OPERATOR  ^\n"
     "  26  PUSH_NUMBER  2\n"
     "  27  OPERATOR  +\n"
     "  28  OPERATOR  /\n"
     "  29  CALL  let_assign kind 0\n"
     "  30  RESUME  6 generic 16\n"
     "20 IF (A + 1) * (B + 2) < 3 * 4 THEN PRINT \"Y\"\n"
     "  31  PUSH_VAR  A value\n"
     "  32  PUSH_NUMBER  1\n"
     "  33  OPERATOR  +\n"
     "  34  PUSH_VAR  B value\n"
     "  35  PUSH_NUMBER  2\n"
     "  36  OPERATOR  +\n"
     "  37  OPERATOR  *\n"
     "  38  PUSH_NUMBER  3\n"
     "  39  PUSH_NUMBER  4\n"
     "  40  OPERATOR  *\n"
     "  41  RELOP  <\n"
     "  42  IF_FALSE  44\n"
     "  43  RESUME  12 generic 13\n"
     "  44  RESUME  14 generic 18\n"},
    {"RAND is never fused: its calls stay on the straight path, and a GUARD follows them",
     "10 PRINT RAND\n20 A = 1\n",
     "10 PRINT RAND\n"
     "  0  PUSH_RANDOM\n"
     "  1  PRINT  kind 0 follow 3\n"
     "  2  PRINT  kind 0 follow 0\n"
     "  3  GUARD  generic 4\n"
     "20 A = 1\n"
     "  4  LET_NUMBER  A 1\n"
     "  5  RUN_OVER\n"
     "out of line:\n"},
    {"GOSUB forward and backward: the caller and the place of its next line",
     "10 GOSUB 30\n20 GOSUB 10\n30 RETURN\n",
     "10 GOSUB 30\n"
     "  0  GOSUB  2 return 1 caller 10\n"
     "20 GOSUB 10\n"
     "  1  GOSUB_BACK  0 return 2 caller 20\n"
     "30 RETURN\n"
     "  2  RETURN  line 2 begins 2\n"
     "  3  RUN_OVER\n"
     "out of line:\n"},
    {"a line that can wait for input or for time runs on its own: nothing waits in the image's code",
     "10 INPUT A\n20 SLEEP 10\n30 GOTO 10\n",
     "10 INPUT A\n"
     "  (runs on its own, as its calls: it can wait)\n"
     "  0  SLOW_LINE  line 0\n"
     "20 SLEEP 10\n"
     "  (runs on its own, as its calls: it can wait)\n"
     "  1  SLOW_LINE  line 1\n"
     "30 GOTO 10\n"
     "  2  GOTO_BACK  0\n"
     "  3  RUN_OVER\n"
     "out of line:\n"},
    {"a GOSUB to a computed line runs on its own",
     "10 GOSUB L\n",
     "10 GOSUB L\n"
     "  (runs on its own, as its calls: it can move the run or change the program)\n"
     "  0  SLOW_LINE  line 0\n"
     "  1  RUN_OVER\n"
     "out of line:\n"},
    {"GOTO to its own line: again when the line begins with GOTO, else on to the next; GOTO to a missing line",
     "10 GOTO 10\n20 IF A = 1 THEN GOTO 20\n30 GOTO 99\n",
     "10 GOTO 10\n"
     "  0  GOTO_BACK  0\n"
     "20 IF A = 1 THEN GOTO 20\n"
     "  1  IF_EQ_VK_JUMP  A 1 then 3 else 3 fallback 5\n"
     "  2  GOTO  3\n"
     "30 GOTO 99\n"
     "  3  GOTO_UNKNOWN  line 99\n"
     "  4  RUN_OVER\n"
     "out of line:\n"
     "20 IF A = 1 THEN GOTO 20\n"
     "  5  PUSH_VAR  A value\n"
     "  6  PUSH_NUMBER  1\n"
     "  7  RELOP  =\n"
     "  8  IF_FALSE  10\n"
     "  9  RESUME  2 generic 5\n"
     "  10  RESUME  3 generic 9\n"},
};

TEST(Disassembly, CommonShapesLayOutTheirImage) {
  // A mismatch does not end the loop, so a change in the compiler that touches several shapes
  // reports all of them in one run.
  for (const Shape& shape : kShapes) {
    // Stays empty: the lines are handed over one by one below, and no stored line is run, so not
    // even the entries with INPUT need an answer here.
    std::istringstream in;
    // Collects whatever the interpreter prints, not just the listing. It is declared before the
    // interpreter, which goes on writing to it after construction, and so outlives it.
    std::ostringstream out;
    Interpreter interpreter(in, out);
    std::istringstream program(shape.program);
    // The line feed is dropped from each line, and the one that ends the program yields no extra
    // empty line: "10 I = I + 1\n20 IF I < N THEN GOTO 10\n" is typed as exactly two lines. No RUN
    // follows, so the listing shows the image of a program that has not been run. Anything printed
    // while typing, such as an error about a line, would land in front of the listing and fail the
    // comparison.
    for (std::string line; std::getline(program, line);) interpreter.run_typed_line(line);
    // The shell is a temporary made for this one call and works on the lines already stored in the
    // interpreter. Calling this directly instead of holding a session with run_session keeps the
    // start-up header out of the output, so the expected text can begin with the first source
    // line.
    Shell(interpreter).disassemble_program();
    // The left side is a std::string, so the comparison is of the characters and not of pointers.
    // The program is printed along with the name because the failure points at this same line
    // whichever entry is wrong.
    EXPECT_EQ(out.str(), shape.listing) << shape.what << "\n  program:\n" << shape.program;
  }
}

}  // namespace
}  // namespace basic
