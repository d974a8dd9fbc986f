// The text form of compiled lines, for tests and for looking at what a line
// compiles to.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/compiled_line.h"
#include "parser/actions.h"

namespace basic {

namespace {

struct OpcodeInfo {
  const char* name;
  OperandFormat format;
};

constexpr OpcodeInfo kOpcodes[] = {
#define LB_OP(name, format, effect) {#name, OperandFormat::k##format},
#include "engine/opcodes.def"
#undef LB_OP
};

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
  std::snprintf(text, sizeof text, "%.17g", number);
  return text;
}

std::string variable(std::uint8_t index) { return std::string(1, static_cast<char>('A' + index)); }

// A text as a quoted literal, with its unprintable bytes escaped.
std::string quoted(const std::string& text) {
  std::string result = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      result += '\\';
      result += c;
    } else if (byte < 32 || byte == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      result += escaped;
    } else {
      result += c;
    }
  }
  return result + "\"";
}

const char* relation_name(std::uint8_t code) {
  static constexpr const char* kNames[] = {"<", "<=", ">", ">=", "=", "<>"};
  return code < std::size(kNames) ? kNames[code] : "?";
}

// How places are shown: a line's own code names "side N" for its side
// part and "end" for the end of the line; the image shows its own indexes.
std::string place_text(CodePlace place, bool in_image) {
  if (in_image) return std::to_string(place);
  if (place == kLineEnd) return "end";
  if ((place & kSidePlace) != 0) return "side " + std::to_string(place & ~kSidePlace);
  return std::to_string(place);
}

std::string operand_text(const StepOperand& operand) {
  return operand.variable == kNoVariable ? number_text(operand.number) : variable(operand.variable);
}

// A loop of steps as it runs: "I = I + 1; C = C - 1; while C > 0, on at 5".
template <typename Place>
std::string step_loop_text(const StepLoop& loop, const Place& place) {
  static constexpr const char* kOps[] = {" + ", " - ", " * "};
  std::string result;
  for (const LoopStep& step : loop.steps) {
    result += variable(step.target) + " = " + operand_text(step.left);
    if (step.op != LoopStep::Op::kCopy) result += kOps[static_cast<int>(step.op)] + operand_text(step.right);
    result += "; ";
  }
  return result + "while " + operand_text(loop.left) + " " + relation_name(static_cast<std::uint8_t>(loop.relation)) +
         " " + operand_text(loop.right) + ", on at " + place(loop.test);
}

std::string operands_of(const Instruction& in, const std::vector<std::string_view>& texts, bool in_image,
                        const std::vector<StepLoop>* loops) {
  auto text = [&](std::uint32_t index) { return index < texts.size() ? quoted(std::string(texts[index])) : "?"; };
  auto place = [&](CodePlace at) { return place_text(at, in_image); };
  const std::string fallback = " fallback " + place(in.fallback());
  const std::string to_false = " else " + place(in.target);
  switch (format_of(in.op)) {
    case OperandFormat::kNONE:
      return "";
    case OperandFormat::kVARIABLE_USE:
      return variable(in.variable()) + (in.use() == LB_VARIABLE_TARGET ? " target" : " value");
    case OperandFormat::kNUMBER:
    case OperandFormat::kSTEP_K:
      return number_text(in.number());
    case OperandFormat::kTEXT:
      return text(in.text());
    case OperandFormat::kSYMBOL:
      return std::string(1, in.symbol());
    case OperandFormat::kRELATION:
      return relation_name(static_cast<std::uint8_t>(in.relation()));
    case OperandFormat::kPRINT:
      return "kind " + std::to_string(in.kind()) + " follow " + std::to_string(in.follow());
    case OperandFormat::kREPORT:
      return std::to_string(in.code()) + " text of " + std::to_string(in.message()) + " " + text(in.text());
    case OperandFormat::kCALL:
      return action_name(in.slot()) + " kind " + std::to_string(in.kind());
    case OperandFormat::kJUMP:
      return place(in.target);
    case OperandFormat::kGENERIC:
      return "generic " + std::to_string(in.generic());
    case OperandFormat::kRESUME:
      return place(in.target) + " generic " + std::to_string(in.generic());
    case OperandFormat::kLINE_JUMP:
      if (!in_image || in.op == Opcode::kGOTO_UNKNOWN) return "line " + std::to_string(in.line());
      return place(in.target);
    case OperandFormat::kLINE_CALL:
      if (!in_image || in.op == Opcode::kGOSUB_UNKNOWN) return "line " + std::to_string(in.line());
      return place(in.target) + " return " + place(in.return_place()) + " caller " + std::to_string(in.caller());
    case OperandFormat::kLINE:
      return "line " + std::to_string(in.line_index());
    case OperandFormat::kFUSED_V:
    case OperandFormat::kREGION_V:
      return variable(in.variable()) + fallback;
    case OperandFormat::kFUSED_TEXT:
      return text(in.text()) + " follow " + std::to_string(in.follow());
    case OperandFormat::kFUSED_VK:
      return variable(in.variable()) + " " + number_text(in.number());
    case OperandFormat::kFUSED_VV:
      return variable(in.variable()) + " " + variable(in.left()) + fallback;
    case OperandFormat::kFUSED_VVK:
      return variable(in.variable()) + " " + variable(in.left()) + " " + number_text(in.number()) + fallback;
    case OperandFormat::kFUSED_VVV:
      return variable(in.variable()) + " " + variable(in.left()) + " " + variable(in.right()) + fallback;
    case OperandFormat::kFUSED_IF_VK:
      return variable(in.tested()) + " " + number_text(in.number()) + to_false + fallback;
    case OperandFormat::kFUSED_IF_VV:
      return variable(in.tested()) + " " + variable(in.right()) + to_false + fallback;
    case OperandFormat::kFUSED_IF_JUMP_VK:
      return variable(in.tested()) + " " + number_text(in.number()) + " then " + place(in.jump()) +
             (in.turns() ? " (a turn)" : "") + to_false + fallback;
    case OperandFormat::kFUSED_IF_JUMP_VV:
      return variable(in.tested()) + " " + variable(in.right()) + " then " + place(in.jump()) +
             (in.turns() ? " (a turn)" : "") + to_false + fallback;
    case OperandFormat::kREGION_K:
      return number_text(in.number()) + fallback;
    case OperandFormat::kSTEP_V:
      return variable(in.variable());
    case OperandFormat::kROOT_PRINT:
      return "follow " + std::to_string(in.follow());
    case OperandFormat::kLOOP:
      return variable(in.variable()) + " step " +
             (in.step_variable() == kNoVariable ? number_text(in.number()) : variable(in.step_variable())) + fallback;
    case OperandFormat::kSTEP_LOOP:
      return loops != nullptr && in.loop() < loops->size() ? step_loop_text((*loops)[in.loop()], place) + fallback
                                                           : "loop " + std::to_string(in.loop()) + fallback;
  }
  return "?";
}

std::string listing(const std::vector<Instruction>& code, std::size_t from, std::size_t to,
                    const std::vector<std::string_view>& texts, bool in_image, const char* indent,
                    const std::vector<StepLoop>* loops = nullptr) {
  std::string result;
  for (std::size_t i = from; i < to; ++i) {
    const Instruction& in = code[i];
    const std::string operands = operands_of(in, texts, in_image, loops);
    result += indent + std::to_string(i) + "  " + kOpcodes[static_cast<std::size_t>(in.op)].name;
    if (!operands.empty()) result += "  " + operands;
    result += '\n';
  }
  return result;
}

}  // namespace

std::string disassemble(const CompiledLine& line) {
  const std::vector<std::string_view> texts(line.texts.begin(), line.texts.end());
  std::string result = "generic:\n" + listing(line.generic, 0, line.generic.size(), texts, false, "  ");
  result += "straight:\n" + listing(line.straight, 0, line.straight.size(), texts, false, "  ");
  if (!line.side.empty()) result += "side:\n" + listing(line.side, 0, line.side.size(), texts, false, "  ");
  return result;
}

std::string disassemble_image(const RunImage& image) {
  auto heading = [&](std::size_t i) {
    const RunImage::Entry& line = image.lines[i];
    std::string text = std::to_string(line.number) + ' ' + line.node->second.line.text + '\n';
    if (line.code != nullptr) return text;
    const std::string& stored = line.node->second.line.text;
    if (is_numbered_text(stored)) return text + "  (a numbered line: stored when it runs)\n";
    return text + "  (runs on its own, as its calls: it can move the run or change the program)\n";
  };
  std::string result;
  for (std::size_t i = 0; i < image.lines.size(); ++i) {
    result += heading(i);
    result += listing(image.code, image.starts[i], image.starts[i + 1], image.texts, true, "  ", &image.loops);
  }
  result += listing(image.code, image.run_over(), image.run_over() + 1, image.texts, true, "  ");
  result += "out of line:\n";
  for (std::size_t i = 0; i < image.lines.size(); ++i) {
    if (image.side_starts[i] == image.side_starts[i + 1]) continue;
    result += heading(i);
    result += listing(image.code, image.side_starts[i], image.side_starts[i + 1], image.texts, true, "  ");
  }
  return result;
}

}  // namespace basic
