// The console statements: PRINT, INPUT, SLEEP, CLS and PREC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parser/actions.h"

namespace basic {

class Interpreter;

void print_item(Interpreter& interpreter, const ActionArgs& args);
void input_value(Interpreter& interpreter, const ActionArgs& args);
void sleep_ms(Interpreter& interpreter, const ActionArgs& args);
void clear_screen(Interpreter& interpreter, const ActionArgs& args);
void set_precision(Interpreter& interpreter, const ActionArgs& args);

// A number as "%.*f" writes it, into `text` of `size` bytes (at least 400,
// room for any double); answers its length.
std::size_t format_fixed(char* text, std::size_t size, double value, std::int32_t precision);

// What print_item does with an item it popped, and then for its follow mode:
// a number in the current precision, or a text as it is.
void print_number(Interpreter& interpreter, double value, std::int32_t mode);
void print_text(Interpreter& interpreter, std::string_view text, std::int32_t mode);
// What a follow mode adds after an item: a space after one (unless it is a
// text that ended its line), a line feed; then the output is flushed.
enum class PrintedItem { kNone, kTextEndingLine, kOther };
void finish_print(Interpreter& interpreter, std::int32_t mode, PrintedItem item);

}  // namespace basic
