/*
 * Feeds BASIC lines and single actions to an interpreter and checks the printed text, the value
 * stack and the variables. Most tests dispatch whole lines through the fixture, typed and, where
 * it matters, stored and run as well; conditions are wrapped in an IF whose printed word tells the
 * branch. States that are easier to set up by hand are made by pushing values or calling action
 * slots. Within a test, variables and stack carry over from line to line, so the order of calls
 * counts. The last test compares the number formatter with the C library and needs no interpreter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "runtime/interpreter.h"
#include "statements/console.h"
#include "statements/evaluation.h"

namespace basic {
namespace {

// Both texts carry the newline of the report itself. PRINTLN adds one more, so its cases expect
// kDivideByZero + "\n", while those of PRINT expect the bare text.
const std::string kDivideByZero = "*** ERROR (code 36): Divide by zero.\n";
const std::string kBadOperand = "*** ERROR (code 37): Operand must be a valid variable or number.\n";

// A number as PRINT shows it at the starting precision of 15.
std::string shown(double value) {
  // Wide enough for the longest finite double: sign, 309 digits, point, 15 decimals and the
  // terminator come to 327 characters.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.15f", value);
  return buffer;
}

class Evaluation : public ::testing::Test {
 protected:
  // What dispatching `line` prints.
  std::string run(const std::string& line) {
    // Only the text is cleared; variables, stack and stored lines stay as the last call left them.
    out.str("");
    interpreter.dispatch_line(line);
    return out.str();
  }

  // What `line` prints when typed; stored as a program line and run, it
  // must print the same.
  std::string run_both(const std::string& line) {
    // The line takes effect twice, so it suits only lines that print the same the second time.
    // Values pushed beforehand are met by this first run alone.
    const std::string typed = run(line);
    run("10 " + line);
    const std::string stored = run("RUN");
    interpreter.mode = LB_MODE_DIRECT;  // as the prompt loop does for each line
    run("10");
    EXPECT_EQ(stored, typed) << "stored and run: " << line;
    return typed;
  }

  // Which branch IF takes for `condition`: "THEN" or "ELSE".
  std::string branch(const std::string& condition) {
    // PRINT adds no newline, so the result is exactly one word, unless the condition reports an
    // error; that text then stands before the word.
    return run_both("IF " + condition + " THEN PRINT \"THEN\" ELSE PRINT \"ELSE\"");
  }

  // The streams are declared before the interpreter because members are initialised in this order
  // and the interpreter is built on both.
  std::istringstream in;
  std::ostringstream out;
  Interpreter interpreter{in, out};
};

TEST_F(Evaluation, PrecedenceAssociativityAndSigns) {
  run("A = 3");
  // Powers group from the right, 2^3^2 = 2^9 = 512, and division from the left, 8/4/2 = 1. A sign
  // binds tighter than a power: -A ^ 2 is (-3)^2 = 9, but in 0 - A ^ 2 the minus is an operator
  // and gives -9.
  const std::pair<const char*, double> cases[] = {
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"2^3^2", 512},
      {"2*3^2", 18},
      {"2^3*4", 32},
      {"8/4/2", 1},
      {"1-2-3", -4},
      {"7 - 2", 5},
      {"8 / 2", 4},
      {"2 ^ 3", 8},
      {"2 ^ 0.5 ^ 2", std::pow(2.0, 0.25)},
      {"10 - A * 2 ^ 2 / 4", 7},
      {"(2+3)*(4-1)^2", 45},
      {"5 + -3", 2},
      {"2 - -3", 5},
      {"5 - - -3", 2},
      {"-2^2", 4},
      {"2^-1", 0.5},
      {"-A", -3},
      {"--A", 3},
      {"-A ^ 2", 9},
      {"0 - A ^ 2", -9},
      {"-A * 2", -6},
      {"A * -2", -6},
      {"2 * -A", -6},
      {"-A - -A", 0},
      {"-A / -A", 1},
  };
  for (const auto& [expression, value] : cases) {
    EXPECT_EQ(run_both(std::string("PRINTLN ") + expression), shown(value) + "\n") << expression;
    // An expression must use up all it pushed, as a leftover could be taken for an operand of the
    // next line.
    EXPECT_EQ(interpreter.value_stack.count(), 0u) << expression;
  }
  run("LET B = -A");
  EXPECT_EQ(run("PRINTLN B"), shown(-3) + "\n");
}

TEST_F(Evaluation, DivisorsBelowTheZeroToleranceAreZero) {
  // The tolerance is 2^-52, about 2.2e-16, and is held against the size of the divisor without its
  // sign: 1e-16 and -1e-16 count as zero, 3e-16 divides. A zero dividend is no error.
  const std::pair<const char*, std::string> cases[] = {
      {"1 / 2^-52", shown(4503599627370496.0) + "\n"},  // exactly the tolerance: divides
      {"1 / 2^-53", kDivideByZero + "\n"},
      {"1 / 0", kDivideByZero + "\n"},
      {"1 / 0.0000000000000001", kDivideByZero + "\n"},
      {"1 / -0.0000000000000001", kDivideByZero + "\n"},
      {"1 / 0.0000000000000003", shown(1 / 0.0000000000000003) + "\n"},
      {"0 / 5", shown(0) + "\n"},
  };
  for (const auto& [expression, printed] : cases) {
    EXPECT_EQ(run_both(std::string("PRINTLN ") + expression), printed) << expression;
    EXPECT_EQ(interpreter.value_stack.count(), 0u) << expression;
  }
}

TEST_F(Evaluation, EqualityUsesAnAbsoluteToleranceOfTwoToTheMinus52) {
  // Two numbers are equal when they differ by less than 2^-52. 0.1 + 0.2 misses 0.3 by 2^-54 and
  // is equal; 1.0000000000000002 is stored as 1 + 2^-52, just too far from 1. The pair -1e-16 and
  // 1e-16 is 2e-16 apart, still below the limit.
  const std::pair<const char*, const char*> cases[] = {
      {"0.1 + 0.2 = 0.3", "THEN"},
      {"0.1 + 0.2 == 0.3", "THEN"},
      {"1 = 1.0000000000000002", "ELSE"},  // the difference is exactly the tolerance
      {"1 <> 1.0000000000000002", "THEN"},
      {"0 = 2^-52", "ELSE"},
      {"0 = 2^-53", "THEN"},
      {"0 != 2^-53", "ELSE"},
      // Absolute, not relative: these differ by a factor of two.
      {"0.0000000000000001 = 0.0000000000000002", "THEN"},
      {"0.0000000000000001 >< 0.0000000000000002", "ELSE"},
      {"-0.0000000000000001 = 0.0000000000000001", "THEN"},
      {"4503599627370496 = 4503599627370497", "ELSE"},
      {"1 < 2", "THEN"},
      {"2 < 1", "ELSE"},
      {"1 <= 1", "THEN"},
      {"2 > 1", "THEN"},
      {"1 >= 2", "ELSE"},
      {"-2 < -1", "THEN"},
  };
  for (const auto& [condition, expected] : cases) EXPECT_EQ(branch(condition), expected) << condition;
}

TEST_F(Evaluation, ComparisonsWithNanAreFalseAndInfinitiesAreNeitherEqualNorUnequal) {
  // The sign is applied first, so this is the square root of -1, a NaN; 2 ^ 1024 overflows to
  // infinity.
  run("N = -1 ^ 0.5");
  run("I = 2 ^ 1024");
  // Values are indexed by letter, A at 0 and N at 13. The test stops here if either value is
  // ordinary, since the comparisons below would then prove nothing.
  ASSERT_TRUE(std::isnan(interpreter.variables.value['N' - 'A']));
  ASSERT_TRUE(std::isinf(interpreter.variables.value['I' - 'A']));
  for (const char* relation : {"<", "<=", ">", ">=", "=", "<>"}) {
    const std::string r = std::string(" ") + relation + " ";
    EXPECT_EQ(branch("N" + r + "N"), "ELSE") << relation;
    EXPECT_EQ(branch("N" + r + "1"), "ELSE") << relation;
    EXPECT_EQ(branch("1" + r + "N"), "ELSE") << relation;
  }
  // Infinity minus infinity is NaN, which is neither below the tolerance nor at or above it, so =
  // and <> both fail. An ordering needs no difference, hence >= holds.
  EXPECT_EQ(branch("I = I"), "ELSE");
  EXPECT_EQ(branch("I <> I"), "ELSE");
  EXPECT_EQ(branch("I >= I"), "THEN");
  EXPECT_EQ(branch("I > 1"), "THEN");
  EXPECT_EQ(branch("-I < I"), "THEN");
  EXPECT_EQ(branch("-I < -1"), "THEN");
}

TEST_F(Evaluation, ErrorsEmptyTheStackAndTheStatementGoesOnWithout) {
  // A value left underneath shows whether the report emptied the stack: a
  // PRINT would otherwise find and print it.
  interpreter.value_stack.push(Value::of_number(99));
  EXPECT_EQ(run("PRINT 1 / 0"), kDivideByZero);
  EXPECT_EQ(interpreter.value_stack.count(), 0u);

  interpreter.value_stack.push(Value::of_number(99));
  // The failed PRINTLN still ends its line, which gives the second newline.
  EXPECT_EQ(run("PRINTLN Q"), "*** ERROR (code 35): Variable 'Q' not set.\n\n");
  EXPECT_EQ(interpreter.value_stack.count(), 0u);

  // The 1 is lost with the stack, so '+' finds one operand only.
  interpreter.value_stack.push(Value::of_number(99));
  EXPECT_EQ(run_both("PRINT 1 + Q"), "*** ERROR (code 35): Variable 'Q' not set.\n" + kBadOperand);
  EXPECT_EQ(interpreter.value_stack.count(), 0u);

  run("A = 5");
  // The failed assignment must leave the old value, so A is still 5 below.
  EXPECT_EQ(run("LET A = 1 / 0"), kDivideByZero);
  EXPECT_EQ(run("PRINTLN A"), shown(5) + "\n");

  // The division reports and empties the stack, the 1 is pushed, and > then finds a single operand
  // and reports too. With no truth value left, IF takes the ELSE branch.
  EXPECT_EQ(run_both("IF 1 / 0 > 1 THEN PRINT \"THEN\" ELSE PRINT \"ELSE\""), kDivideByZero + kBadOperand + "ELSE");
  EXPECT_EQ(interpreter.value_stack.count(), 0u);

  interpreter.language.select_language(LB_LANGUAGE_PT);
  EXPECT_EQ(run_both("PRINTLN 1 / 0"), "*** ERRO (codigo 36): Divisao por zero.\n\n");
}

TEST_F(Evaluation, OperatorsRejectOperandsThatAreNotNumbersOrVariables) {
  interpreter.value_stack.push(Value::of_number(99));
  // The text "A" is not the variable A, even though it spells its letter. The 99 below it shows
  // that the error clears the whole stack and not just the two operands.
  interpreter.value_stack.push(Value::of_text("A"));
  interpreter.value_stack.push(Value::of_number(1));
  interpreter.actions.call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = 0, .symbol = '+'});
  EXPECT_EQ(out.str(), kBadOperand);
  EXPECT_EQ(interpreter.value_stack.count(), 0u);

  out.str("");
  interpreter.value_stack.push(Value::of_number(1));
  interpreter.actions.call(LB_ACTION_APPLY_RELOP, ActionArgs{.kind = 0, .mode = 0});
  EXPECT_EQ(out.str(), kBadOperand);
  EXPECT_EQ(interpreter.value_stack.count(), 0u);
}

TEST_F(Evaluation, VariablesAreReadWhenTheOperatorIsApplied) {
  run("A = 1");
  const auto call = [this](int slot, ActionArgs args) { interpreter.actions.call(slot, args); };
  call(LB_ACTION_PUSH_VARIABLE, ActionArgs{.kind = 0, .symbol = 'A', .mode = LB_VARIABLE_VALUE});
  // The stack holds a reference to A and not its value, so a change made after the push still
  // counts: 10 + 1 = 11, where reading at the push would give 2.
  interpreter.variables.value[0] = 10;
  call(LB_ACTION_PUSH_NUMBER, ActionArgs{.kind = 0, .number = 1});
  call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = 0, .symbol = '+'});
  ASSERT_EQ(interpreter.value_stack.count(), 1u);
  EXPECT_EQ(interpreter.value_stack[0].kind, ValueKind::kNumber);
  EXPECT_EQ(interpreter.value_stack[0].number, 11);
}

TEST_F(Evaluation, UnaryMinusFoldsIntoANumberButWaitsUnderOtherOperands) {
  const auto call = [this](int slot, ActionArgs args) { interpreter.actions.call(slot, args); };
  // '~' stands for the unary minus. It goes on the stack before its operand, and a number pushed
  // on top of it takes in the sign, leaving one entry.
  call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = 0, .symbol = '~'});
  call(LB_ACTION_PUSH_NUMBER, ActionArgs{.kind = 0, .number = 5});
  ASSERT_EQ(interpreter.value_stack.count(), 1u);
  EXPECT_EQ(interpreter.value_stack[0].kind, ValueKind::kNumber);
  EXPECT_EQ(interpreter.value_stack[0].number, -5);

  interpreter.value_stack.purge();
  run("A = 2");
  call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = 0, .symbol = '~'});
  call(LB_ACTION_PUSH_VARIABLE, ActionArgs{.kind = 0, .symbol = 'A', .mode = LB_VARIABLE_VALUE});
  call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = 0, .symbol = '~'});
  call(LB_ACTION_PUSH_RANDOM, ActionArgs{.kind = 0});
  // From the bottom: sign, A, sign, random number. Neither a variable nor a random draw takes in
  // the sign under it, so the draw itself is not negative.
  ASSERT_EQ(interpreter.value_stack.count(), 4u);
  EXPECT_EQ(interpreter.value_stack[0].kind, ValueKind::kSign);
  EXPECT_EQ(interpreter.value_stack[1].kind, ValueKind::kVariable);
  EXPECT_EQ(interpreter.value_stack[2].kind, ValueKind::kSign);
  EXPECT_EQ(interpreter.value_stack[3].kind, ValueKind::kNumber);
  EXPECT_GE(interpreter.value_stack[3].number, 0.0);
}

TEST_F(Evaluation, UnknownRelationalCodes) {
  const auto compare = [this](std::int32_t code) {
    // Each comparison leaves its result behind, so the stack is emptied first. The operands are
    // equal, so a code treated as =, <= or >= would show up as true.
    interpreter.value_stack.purge();
    interpreter.value_stack.push(Value::of_number(1));
    interpreter.value_stack.push(Value::of_number(1));
    interpreter.actions.call(LB_ACTION_APPLY_RELOP, ActionArgs{.kind = 0, .mode = code});
  };
  // The parser passes only 0 to 5; any other code is never true.
  for (std::int32_t code : {6, 7, -1}) {
    compare(code);
    ASSERT_EQ(interpreter.value_stack.count(), 1u) << code;
    EXPECT_EQ(interpreter.value_stack[0].kind, ValueKind::kTruth) << code;
    EXPECT_FALSE(interpreter.value_stack[0].truth) << code;
  }
  EXPECT_EQ(out.str(), "");
}

TEST_F(Evaluation, RandStaysWithinZeroAndOne) {
  // Both start outside the range, so the first draw replaces them.
  double low = 2;
  double high = -2;
  for (int i = 0; i < 3000; ++i) {
    const std::string printed = run(i % 2 == 0 ? "PRINTLN RAND" : "PRINTLN -RAND");
    char* end = nullptr;
    const double value = std::strtod(printed.c_str(), &end);
    // Parsing must stop right at the newline, so an error text or anything else after the number
    // fails here.
    ASSERT_EQ(std::string(end), "\n") << printed;
    const double magnitude = i % 2 == 0 ? value : -value;
    ASSERT_GE(magnitude, 0.0) << printed;
    ASSERT_LE(magnitude, 1.0) << printed;
    low = std::min(low, magnitude);
    high = std::max(high, magnitude);
  }
  // Spread over the whole range, not stuck on one value.
  EXPECT_LT(low, 0.01);
  EXPECT_GT(high, 0.99);
  for (int i = 0; i < 100000; ++i) {
    const int draw = interpreter.draw_random();
    ASSERT_GE(draw, 0);
    ASSERT_LE(draw, 32767);
  }
}


// Numbers print as "%.*f" writes them, whole numbers through a quicker road:
// every precision, signs (negative zero too), the edge of exact whole
// numbers, fractions, huge values, infinities and NaN.
TEST(FormatFixed, WritesWhatPercentFWrites) {
  // 9007199254740991 is 2^53 - 1; from 2^53 on, a double no longer holds every whole number, so
  // both sides of that edge are tried.
  const double values[] = {0.0,   -0.0,  1.0,   -1.0,   7.0,    -42.0,   0.5,     2.5,      -0.25,
                           1e15,  1e16,  1e300, -1e-300, 123456789.0, 9007199254740991.0,
                           -9007199254740991.0, 9007199254740992.0, 1.0 / 3.0, HUGE_VAL, -HUGE_VAL, std::nan("")};
  for (const double value : values) {
    for (int precision = 0; precision <= 15; ++precision) {
      // 1e300 is the longest value: 301 digits, a point and 15 decimals make 317 characters.
      char ours[400];
      char expected[400];
      const std::size_t length = format_fixed(ours, sizeof ours, value, precision);
      std::snprintf(expected, sizeof expected, "%.*f", precision, value);
      EXPECT_EQ(std::string(ours, length), expected) << value << " at precision " << precision;
    }
  }
}

}  // namespace
}  // namespace basic
