// What the actions leave for each other on the value stack: operands,
// intermediate results and the marks between them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace basic {

enum class ValueKind : std::uint8_t {
  kNumber,    // a number literal, RAND or a result
  kText,      // a string literal: a PRINT item, INPUT's prompt, a file name, LANG's choice
  kSign,      // the minus of a unary minus, waiting under its operand
  kVariable,  // a variable: read when an operator or a statement takes it, or the one to set
  kTruth,     // the truth of IF's relation
};

// One value. Which field means something depends on `kind`; a text is a view
// of text kept by the value stack (see ValueStack::push).
struct Value {
  ValueKind kind = ValueKind::kNumber;
  std::uint8_t variable = 0;  // 0 for A to 25 for Z
  bool truth = false;
  double number = 0.0;
  std::string_view text{};

  static Value of_number(double number) { return Value{.kind = ValueKind::kNumber, .number = number}; }
  static Value of_text(std::string_view text) { return Value{.kind = ValueKind::kText, .text = text}; }
  static Value sign() { return Value{.kind = ValueKind::kSign}; }
  static Value of_variable(int index) {
    return Value{.kind = ValueKind::kVariable, .variable = static_cast<std::uint8_t>(index)};
  }
  static Value of_truth(bool truth) { return Value{.kind = ValueKind::kTruth, .truth = truth}; }

  // Numbers and variables are the operands of operators and relations.
  bool is_operand() const { return kind == ValueKind::kNumber || kind == ValueKind::kVariable; }
};

// Operands and intermediate results of the actions, bottom first. What a
// failed statement leaves stays until an error, RUN, CLEAR or LOAD empties
// the stack, or a later statement takes it.
class ValueStack {
 public:
  // Deep enough for any expression that fits in one input line.
  static constexpr std::size_t kCapacity = 128;

  // A text value is a view of the stack's own copy: a copied stack would
  // hold views of the other's texts.
  ValueStack() = default;
  ValueStack(const ValueStack&) = delete;
  ValueStack& operator=(const ValueStack&) = delete;

  // Puts a value on top; on a full stack the value is dropped silently. The
  // stack keeps its own copy of a text: a value can outlive the text it was
  // pushed from (a LANG choice left by a stored line that is then replaced).
  void push(const Value& value) {
    if (count_ == kCapacity) return;
    Value& slot = slots_[count_];
    slot = value;
    if (value.kind == ValueKind::kText) {
      std::string& text = texts_[count_];
      text.assign(value.text);
      slot.text = text;
    }
    ++count_;
  }
  // Takes the top value off, or answers nothing on an empty stack. The text
  // of a value taken off stays valid until the next push.
  std::optional<Value> pop() {
    if (count_ == 0) return std::nullopt;
    return slots_[--count_];
  }
  // Takes every value off.
  void purge() noexcept { count_ = 0; }

  std::size_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  const Value* top() const { return count_ == 0 ? nullptr : &slots_[count_ - 1]; }
  const Value& operator[](std::size_t index) const { return slots_[index]; }

 private:
  std::array<Value, kCapacity> slots_{};
  // The texts of the text values, slot by slot; each keeps its room for the
  // next text pushed there.
  std::array<std::string, kCapacity> texts_{};
  std::size_t count_ = 0;
};

}  // namespace basic
