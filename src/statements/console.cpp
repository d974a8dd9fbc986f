#include "statements/console.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include "parser/statement_table.h"
#include "statements/evaluation.h"
#include "statements/operands.h"
#include "runtime/interpreter.h"

namespace basic {

namespace {

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Reads one number the way the "%lf" conversion does: white space, line
// feeds included, is skipped; then the longest text that can start a number
// (sign, decimal or hexadecimal digits, point, exponent, inf, nan) is taken.
// `reached_end` tells whether the end of the input was met.
std::optional<double> read_number(std::istream& in, bool& reached_end) {
  reached_end = false;
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return std::nullopt;
  constexpr int kEof = std::char_traits<char>::eof();
  int c = buffer->sgetc();
  while (c != kEof && is_space(c)) c = buffer->snextc();
  std::string text;
  auto take = [&] {
    text.push_back(static_cast<char>(c));
    c = buffer->snextc();
  };
  // Takes the letters of `word` as long as they match, answering whether all did.
  auto take_word = [&](const char* word) {
    for (; *word != '\0'; ++word) {
      if (c == kEof || lower(c) != *word) return false;
      take();
    }
    return true;
  };
  if (c == '+' || c == '-') take();
  if (c != kEof && lower(c) == 'i') {
    if (take_word("inf")) take_word("inity");
  } else if (c != kEof && lower(c) == 'n') {
    if (take_word("nan") && c == '(') {
      take();
      while (c != kEof && (is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_')) take();
      if (c == ')') take();
    }
  } else {
    bool hex = false;
    if (c == '0') {
      take();
      if (c != kEof && lower(c) == 'x') {
        take();
        hex = true;
      }
    }
    auto digit = [&](int ch) { return hex ? is_hex_digit(ch) : is_digit(ch); };
    while (c != kEof && digit(c)) take();
    if (c == '.') {
      take();
      while (c != kEof && digit(c)) take();
    }
    if (c != kEof && lower(c) == (hex ? 'p' : 'e')) {
      take();
      if (c == '+' || c == '-') take();
      while (c != kEof && is_digit(c)) take();
    }
  }
  if (c == kEof) {
    in.setstate(std::ios::eofbit);
    reached_end = true;
  }
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return std::nullopt;
  return value;
}

// Drops the rest of the input line, its line feed included.
void discard_line(std::istream& in) {
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      return;
    }
    if (c == '\n') return;
  }
}

// Reads an INPUT answer and drops the rest of its line. At a terminal with a
// line editor the answer is edited like a typed line; blank lines are passed
// over there too, as "%lf" skips them.
std::optional<double> read_answer(Interpreter& interpreter, bool& reached_end) {
  if (interpreter.reads_answers_by_line()) {
    std::string line;
    for (;;) {
      const ReadResult read = interpreter.read_answer_line(line);
      if (read != ReadResult::kLine) {
        reached_end = read == ReadResult::kEnd;
        return std::nullopt;
      }
      // The terminal echoed the line feed that ended the answer.
      interpreter.note_line_start();
      if (line.find_first_not_of(" \t\n\v\f\r") != std::string::npos) break;
    }
    std::istringstream answer(line);
    bool line_ended = false;
    return read_number(answer, line_ended);
  }
  std::optional<double> number = read_number(interpreter.in, reached_end);
  if (interpreter.interrupted.load(std::memory_order_relaxed)) return number;  // Ctrl-C while waiting
  if (!reached_end) discard_line(interpreter.in);
  // A terminal echoed the line feed that ended the answer.
  if (interpreter.options.input_is_terminal) interpreter.note_line_start();
  return number;
}

}  // namespace

void print_item(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind == print_kind::kBadItem) {
    interpreter.report(LB_ERROR_PRINT_INVALID_EXPRESSION);
    return;
  }
  if (args.kind == print_kind::kNotAtEnd) {
    interpreter.report(LB_ERROR_PRINT_INVALID_PARAMETERS);
    return;
  }
  if (args.kind != 0) return;
  const std::optional<Value> item = interpreter.value_stack.pop();
  if (!item) {
    finish_print(interpreter, args.mode, PrintedItem::kNone);
    return;
  }
  const int sign = take_sign(interpreter);
  if (item->is_operand()) {
    print_number(interpreter, apply_sign(sign, operand_value(interpreter, *item)), args.mode);
  } else if (item->kind == ValueKind::kText) {
    print_text(interpreter, item->text, args.mode);
  } else {
    finish_print(interpreter, args.mode, PrintedItem::kOther);
  }
}

std::size_t format_fixed(char* text, std::size_t size, double value, std::int32_t precision) {
  // A whole number below 2^53 prints as its digits and `precision` zeros,
  // which is quicker written out than through the general conversion.
  constexpr double kExactWhole = 9007199254740992.0;  // 2^53
  if (std::fabs(value) < kExactWhole && value == std::trunc(value) && precision >= 0 && precision <= 15) {
    char digits[24];
    std::size_t count = 0;
    auto whole = static_cast<std::uint64_t>(std::fabs(value));
    do {
      digits[count++] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    std::size_t length = 0;
    if (std::signbit(value)) text[length++] = '-';  // -0 prints as "-0", as "%f" has it
    while (count > 0) text[length++] = digits[--count];
    if (precision > 0) {
      text[length++] = '.';
      for (std::int32_t i = 0; i < precision; ++i) text[length++] = '0';
    }
    return length;
  }
  const int length = std::snprintf(text, size, "%.*f", precision, value);
  return length > 0 ? std::min(static_cast<std::size_t>(length), size - 1) : 0;
}

void print_number(Interpreter& interpreter, double value, std::int32_t mode) {
  if (interpreter.stop_requested()) return;
  // The widest "%.*f" of a double: 309 digits, a sign, a point, 15 decimals.
  char text[400];
  const std::size_t length = format_fixed(text, sizeof text, value, interpreter.precision);
  interpreter.out.write(text, static_cast<std::streamsize>(length));
  finish_print(interpreter, mode, PrintedItem::kOther);
}

void print_text(Interpreter& interpreter, std::string_view text, std::int32_t mode) {
  if (interpreter.stop_requested()) return;
  interpreter.out << text;
  const bool line_feed = !text.empty() && text.back() == '\n';
  finish_print(interpreter, mode, line_feed ? PrintedItem::kTextEndingLine : PrintedItem::kOther);
}

void finish_print(Interpreter& interpreter, std::int32_t mode, PrintedItem item) {
  if (interpreter.stop_requested()) return;
  std::ostream& out = interpreter.out;
  if (mode == LB_FOLLOW_SPACE && item == PrintedItem::kOther) out << ' ';
  if (mode == LB_FOLLOW_LINE_FEED) out << '\n';
  interpreter.flush_output();
  interpreter.check_output();
}

void input_value(Interpreter& interpreter, const ActionArgs& args) {
  switch (args.kind) {
    case kKindAccepted:
      break;
    case input_kind::kNoComma:
      interpreter.report(LB_ERROR_INPUT_MISSING_COMMA);
      return;
    case input_kind::kNoVariable:
      interpreter.report(LB_ERROR_INPUT_MISSING_VARIABLE);
      return;
    case input_kind::kNotAtEnd:
      interpreter.report(LB_ERROR_INPUT_ONE_VARIABLE);
      return;
    default:
      return;
  }
  const std::optional<Value> target = interpreter.value_stack.pop();
  if (!target || target->kind != ValueKind::kVariable) {
    interpreter.report(LB_ERROR_INPUT_MISSING_VARIABLE);
    return;
  }
  const std::optional<Value> prompt = interpreter.value_stack.pop();
  if (interpreter.stop_requested()) return;
  if (prompt && prompt->kind == ValueKind::kText) {
    interpreter.out << prompt->text;
  } else {
    interpreter.out << variable_letter(target->variable) << ": ";
  }
  interpreter.out.flush();
  bool reached_end = false;
  const std::optional<double> number = read_answer(interpreter, reached_end);
  if (interpreter.stop_requested()) return;  // Ctrl-C while waiting
  // Ctrl-D at a terminal echoes nothing: what follows goes on a line of its own.
  if (reached_end && interpreter.options.input_is_terminal) {
    interpreter.out << '\n';
    interpreter.note_line_start();
  }
  if (number) {
    interpreter.variables.value[target->variable] = *number;
    interpreter.variables.is_set[target->variable] = true;
  } else {
    interpreter.report(LB_ERROR_INPUT_NOT_NUMERIC);
    // Nothing will ever answer again: a program looping back to its INPUT
    // would only repeat this error, so the work of the typed line stops.
    if (reached_end) interpreter.note_input_ended();
  }
}

void sleep_ms(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(parameter_error(LB_ACTION_SLEEP_MS));
    return;
  }
  const std::optional<Value> duration = interpreter.value_stack.pop();
  if (!duration) {
    interpreter.report(parameter_error(LB_ACTION_SLEEP_MS));
    return;
  }
  take_sign(interpreter);
  if (duration->kind != ValueKind::kNumber) {
    interpreter.report(parameter_error(LB_ACTION_SLEEP_MS));
    return;
  }
  const double whole = std::trunc(duration->number);
  if (!(whole > 0.0)) return;  // zero, negative and NaN durations return at once
  if (interpreter.stop_requested()) return;
  // What was printed shows before the wait.
  interpreter.out.flush();
  interpreter.check_output();
  // Waits in short steps so that Ctrl-C ends the wait at once.
  constexpr std::int64_t kStepMs = 20;
  auto remaining = static_cast<std::int64_t>(std::fmin(whole, interpreter.options.sleep_limit_ms));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(remaining);
  while (!interpreter.interrupted.load(std::memory_order_relaxed)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    const std::int64_t step = std::min<std::int64_t>(left, kStepMs);
    if (interpreter.options.watch_break) {
      interpreter.options.watch_break(step);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(step));
    }
  }
  // A Ctrl-C that ended the wait is seen by the parser or the engine right
  // after this action, and the work stops there.
}

void clear_screen(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind != 0) {
    interpreter.report(parameter_error(LB_ACTION_CLEAR_SCREEN));
    return;
  }
  // Cursor home and erase display; a pipe or a file gets nothing.
  if (interpreter.options.output_is_terminal) {
    interpreter.out << "\x1b[H\x1b[2J";
    interpreter.out.flush();
    interpreter.note_line_start();
  }
}

void set_precision(Interpreter& interpreter, const ActionArgs& args) {
  if (args.kind & precision_kind::kNotAtEnd) {
    interpreter.report_error(
        parameter_error(LB_ACTION_SET_PRECISION),
        format_message(interpreter.language.error_text(parameter_error(LB_ACTION_SET_PRECISION)), Interpreter::kMaxPrecision));
  } else if (args.kind & precision_kind::kNoExpression) {
    interpreter.out << interpreter.precision << '\n';
  }
  if (args.kind != 0) return;
  const std::optional<Value> value = interpreter.value_stack.pop();
  if (!value) return;
  const int sign = take_sign(interpreter);
  if (!value->is_operand()) return;
  const double whole = std::trunc(operand_value(interpreter, *value));
  const bool fits = whole >= std::numeric_limits<std::int32_t>::min() && whole <= std::numeric_limits<std::int32_t>::max();
  const std::int64_t precision = fits ? static_cast<std::int64_t>(whole) * sign : -1;
  if (precision < 0 || precision > Interpreter::kMaxPrecision) {
    interpreter.report_error(
        LB_ERROR_PREC_INVALID_PRECISION,
        format_message(interpreter.language.error_text(LB_ERROR_PREC_INVALID_PRECISION), Interpreter::kMaxPrecision));
    return;
  }
  interpreter.precision = static_cast<std::int32_t>(precision);
}

}  // namespace basic
