// The text form of compiled lines, for tests and for looking at what a line
// compiles to.
#include <cstdio>
#include <string>
#include <string_view>

#include "exec/compiled_line.h"
#include "parser/actions.h"

namespace basic {

namespace {

// Turns a compiled line into readable text, one row per instruction. Two tables built from the
// .def lists supply the opcode names, the operand formats and the action names. For each
// instruction, the format string of its opcode decides which fields are read and how they are
// worded, since the same field means different things under different opcodes. Nothing is executed
// or changed.
struct OpcodeInfo {
  const char* name;
  std::string_view operands;
};

// Indexed directly by the numeric value of an opcode, without a range check, so the entries must
// stand in the order of those values.
constexpr OpcodeInfo kOpcodes[] = {
#define LB_OP(name, operands) {#name, #operands},
#include "exec/opcodes.def"
#undef LB_OP
};

// The number given in the list is dropped: a slot finds its name by position alone.
constexpr const char* kActionNames[] = {
#define LB_ACTION(number, name, action, traits) #action,
#include "parser/action_slots.def"
#undef LB_ACTION
};

std::string action_name(std::uint8_t slot) {
  return slot < std::size(kActionNames) ? kActionNames[slot] : "slot " + std::to_string(slot);
}

std::string number_text(double number) {
  char text[64];
  // Seventeen significant digits identify a double exactly, so different constants never print
  // alike; 0.1 shows as 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17g", number);
  return text;
}

// Index 0 gives A and 25 gives Z.
std::string variable(std::uint8_t index) { return std::string(1, static_cast<char>('A' + index)); }

// A text as a quoted literal, with its unprintable bytes escaped.
std::string quoted(const std::string& text) {
  std::string result = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 128 up would be negative and pass the test for control
    // characters below; unsigned, they are copied as they are.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      result += '\\';
      result += c;
    } else if (byte < 32 || byte == 127) {
      char escaped[8];
      // A newline, byte 10, becomes \x0a.
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      result += escaped;
    } else {
      result += c;
    }
  }
  return result + "\"";
}

const char* relation_name(std::uint8_t code) {
  // The order must match the relation codes of compare_values: code 4 is =, code 5 is <>.
  static constexpr const char* kNames[] = {"<", "<=", ">", ">=", "=", "<>"};
  return code < std::size(kNames) ? kNames[code] : "?";
}

std::string operands_of(const CompiledLine& line, const Instruction& in) {
  const std::string_view format = kOpcodes[static_cast<std::size_t>(in.op)].operands;
  // An index past the line's texts prints as ? instead of reading out of bounds.
  auto text = [&](std::uint32_t index) { return index < line.texts.size() ? quoted(line.texts[index]) : "?"; };
  const std::string skip = " skip " + std::to_string(in.c);
  const std::string to_false = " else " + std::to_string(in.target);
  if (format == "-") return "";
  if (format == "vm") return variable(in.a) + (in.b == 1 ? " target" : " value");
  if (format == "k") return number_text(in.number);
  if (format == "s") return text(in.target);
  if (format == "o") return std::string(1, static_cast<char>(in.a));
  if (format == "r") return relation_name(in.a);
  if (format == "p") return "kind " + std::to_string(in.a) + " follow " + std::to_string(in.b);
  if (format == "e") return std::to_string(in.b) + " " + text(in.target);
  if (format == "c") return action_name(in.a) + " kind " + std::to_string(in.target);
  if (format == "t") return std::to_string(in.target);
  if (format == "jk") return number_text(in.number) + skip;
  if (format == "fv") return variable(in.a) + skip;
  if (format == "fs") return text(in.target) + " follow " + std::to_string(in.a) + skip;
  if (format == "fvk") return variable(in.a) + " " + number_text(in.number) + skip;
  if (format == "fvv") return variable(in.a) + " " + variable(in.b) + skip;
  if (format == "fvvk") return variable(in.a) + " " + variable(in.b) + " " + number_text(in.number) + skip;
  if (format == "fvvv") {
    // The third variable takes up field c, where the other formats keep the skip count, so here
    // the count comes from the target field.
    return variable(in.a) + " " + variable(in.b) + " " + variable(in.c) + " skip " + std::to_string(in.target);
  }
  if (format == "ivk" || format == "ikv") return variable(in.a) + " " + number_text(in.number) + skip + to_false;
  if (format == "ivv") return variable(in.a) + " " + variable(in.b) + skip + to_false;
  if (format == "xv") return variable(in.a);
  if (format == "xvf") return variable(in.a) + " fallback " + std::to_string(in.target);
  if (format == "xkf") return number_text(in.number) + " fallback " + std::to_string(in.target);
  if (format == "xk") return number_text(in.number);
  if (format == "xvt") return variable(in.a) + " next " + std::to_string(in.target);
  if (format == "xpt") return "follow " + std::to_string(in.a) + " next " + std::to_string(in.target);
  if (format == "xbt") return "next " + std::to_string(in.next) + to_false;
  // An operand format added to the opcode list shows up as ? until it gets a branch above.
  return "?";
}

}  // namespace

std::string disassemble(const CompiledLine& line) {
  std::string result;
  for (std::size_t i = 0; i < line.code.size(); ++i) {
    const Instruction& in = line.code[i];
    const std::string operands = operands_of(line, in);
    result += std::to_string(i) + "  " + kOpcodes[static_cast<std::size_t>(in.op)].name;
    // Opcodes with the format - have no operands, and their row ends at the name without trailing
    // spaces.
    if (!operands.empty()) result += "  " + operands;
    result += '\n';
  }
  return result;
}

}  // namespace basic
