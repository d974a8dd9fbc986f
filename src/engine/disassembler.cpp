// The text form of compiled lines, for tests and for looking at what a line
// compiles to.
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/compiled_line.h"
#include "parser/actions.h"

namespace basic {

namespace {

// Turns vectors of instructions into readable listings, one numbered row per instruction. Two
// tables built from .def files turn opcode and action numbers into names, and small helpers each
// render one kind of value. listing() walks a range of code and asks operands_of() for each row's
// operands, which in turn calls field_text() for each field of the opcode's format. The two public
// functions choose the ranges: one prints the parts of a single compiled line, the other a whole
// linked image under its source lines. The in_image flag passes down through all of them and
// decides how jumps and places read.
struct OpcodeInfo {
  const char* name;
  OperandFormat format;
};

// A row's position must equal its opcode's numeric value, because listing() indexes this table
// with the enum cast to an integer and no bounds check.
constexpr OpcodeInfo kOpcodes[] = {
#define LB_OP(name, format, effect) {#name, OperandFormat::k##format},
#include "engine/opcodes.def"
#undef LB_OP
};

// Only the order of the entries counts: the slot number given in the .def file is dropped here, so
// entries must stand in slot order without gaps.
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
  // Seventeen significant digits are enough to tell any two doubles apart, at the price of longer
  // text: 0.1 shows as 0.10000000000000001. The longest result is about 24 characters, well inside
  // the buffer.
  std::snprintf(text, sizeof text, "%.17g", number);
  return text;
}

// A variable by its name, a temporary as t0, t1, ...
std::string variable(std::uint8_t index) {
  static_assert(kTemporaryCount <= 10, "a temporary's name is one digit");
  // Temporaries are numbered straight after the variables, so index kVariableCount + 2 gives "t2".
  // The no-variable marker must not get here; operand_text() and the kStep case test for it first.
  if (index >= kVariableCount) return std::string{'t', static_cast<char>('0' + index - kVariableCount)};
  return std::string(1, static_cast<char>('A' + index));
}

// A text as a quoted literal, with its unprintable bytes escaped.
std::string quoted(const std::string& text) {
  std::string result = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 128 up are negative; without this conversion they would
    // pass the test below 32 and be escaped. As it is they are copied unchanged, while a newline,
    // byte 10, becomes \x0a.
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
  // Indexed by the relation's numeric code, so the order matters: code 1 is "<=" and code 5 is
  // "<>". A code past the end shows as "?".
  static constexpr const char* kNames[] = {"<", "<=", ">", ">=", "=", "<>"};
  return code < std::size(kNames) ? kNames[code] : "?";
}

// How places are shown: a line's own code names "side N" for its side
// part and "end" for the end of the line; the image shows its own indexes.
std::string place_text(CodePlace place, bool in_image) {
  if (in_image) return std::to_string(place);
  // Tested before the side bit, so the end of the line can't be taken for a numbered side place.
  if (place == kLineEnd) return "end";
  // kSidePlace is a flag on top of an index into the side part: with it set on 3, masking it off
  // gives "side 3", which matches row 3 of the side listing.
  if ((place & kSidePlace) != 0) return "side " + std::to_string(place & ~kSidePlace);
  return std::to_string(place);
}

std::string operand_text(const StepOperand& operand) {
  return operand.variable == kNoVariable ? number_text(operand.number) : variable(operand.variable);
}

// A loop of steps as it runs: "I = I + 1; C = C - 1; while C > 0, on at 5".
template <typename Place>
std::string step_loop_text(const StepLoop& loop, const Place& place) {
  static constexpr char kSymbols[] = {
#define LB_LOOP_STEP(name, symbol) symbol,
#include "engine/loop_steps.def"
  };
  std::string result;
  for (const LoopStep& step : loop.steps) {
    result += variable(step.target) + " = " + operand_text(step.left);
    // A copy has only its left operand, so it reads "A = B"; the other operations look up their
    // symbol by enum value, which ties the order of loop_steps.def to the enum.
    if (step.op != LoopStep::Op::kCopy) {
      result += std::string{' ', kSymbols[static_cast<int>(step.op)], ' '} + operand_text(step.right);
    }
    result += "; ";
  }
  return result + "while " + operand_text(loop.left) + " " + relation_name(static_cast<std::uint8_t>(loop.relation)) +
         " " + operand_text(loop.right) + ", on at " + place(loop.test);
}

// A field's value: as an index, and as an integer in text (the number
// field is read on its own).
struct FieldValue {
  std::uint64_t index = 0;
  std::string integer;

  template <typename T>
  static FieldValue of(T value) {
    if constexpr (std::is_floating_point_v<T>) {
      return {};
    } else {
      // The two forms differ for negative values: -5 keeps its sign in the text but wraps to a
      // huge index. std::to_string also promotes a one-byte value to int, so it prints as a number
      // and not as a character.
      return {static_cast<std::uint64_t>(value), std::to_string(value)};
    }
  }
};

// One field as it is shown, without its label; empty when it is not shown.
// Jumps to literal lines show their line number until the image links them,
// their places after.
std::string field_text(const Instruction& in, Field field, const std::vector<std::string_view>& texts, bool in_image,
                       const std::vector<StepLoop>* loops) {
  // The two UNKNOWN jumps have no place to show even in the image, so they keep their line number.
  // This flag makes the kLinkedPlace and kLineNumber cases exclusive: one gives text and the other
  // an empty string, which operands_of() skips.
  const bool linked = in_image && in.op != Opcode::kGOTO_UNKNOWN && in.op != Opcode::kGOSUB_UNKNOWN;
  const auto place = [&](CodePlace at) { return place_text(at, in_image); };
  FieldValue read;
  // Expands to one case per field, each calling the accessor of the same name, so only the field
  // asked for is read from the instruction.
  switch (field) {
#define LB_FIELD(name, type, storage, kind, label) \
  case Field::name:                                \
    read = FieldValue::of(in.name());              \
    break;
#include "engine/operand_formats.def"
  }
  const std::uint64_t value = read.index;
  switch (info_of(field).kind) {
    case FieldKind::kVariable:
      return variable(static_cast<std::uint8_t>(value));
    case FieldKind::kUse:
      return value == LB_VARIABLE_TARGET ? "target" : "value";
    case FieldKind::kNumber:
      return number_text(in.number());
    case FieldKind::kSymbol:
      return std::string(1, static_cast<char>(value));
    case FieldKind::kRelation:
      return relation_name(static_cast<std::uint8_t>(value));
    case FieldKind::kAction:
      return action_name(static_cast<std::uint8_t>(value));
    case FieldKind::kInteger:
      return read.integer;
    case FieldKind::kText:
      // The value is an index into the texts passed in, which must belong to the same line or
      // image as the code; one out of range shows as "?".
      return value < texts.size() ? quoted(std::string(texts[value])) : "?";
    case FieldKind::kPlace:
      return place(static_cast<CodePlace>(value));
    case FieldKind::kLinkedPlace:
      return linked ? place(static_cast<CodePlace>(value)) : "";
    case FieldKind::kLineNumber:
      return linked ? "" : read.integer;
    case FieldKind::kCaller:
      return linked ? read.integer : "";
    case FieldKind::kLineIndex:
      return read.integer;
    case FieldKind::kStep:
      // One field serves both forms of a step: the no-variable marker means the amount is the
      // instruction's own number.
      return value == kNoVariable ? number_text(in.number()) : variable(static_cast<std::uint8_t>(value));
    case FieldKind::kTurn:
      return value != 0 ? "(a turn)" : "";
    case FieldKind::kLoopPlan:
      // Without a table of loops, as in the listings of a single line, only the plan's index is
      // shown, such as "loop 2".
      return loops != nullptr && value < loops->size() ? step_loop_text((*loops)[value], place)
                                                       : "loop " + std::to_string(value);
  }
  return "?";
}

// The operands of an instruction: its format's fields, each after its
// label, between single spaces.
std::string operands_of(const Instruction& in, const std::vector<std::string_view>& texts, bool in_image,
                        const std::vector<StepLoop>* loops) {
  std::string result;
  for (const Field field : fields_of(format_of(in.op))) {
    const std::string shown = field_text(in, field, texts, in_image, loops);
    // Skipped before the label is added, so a hidden field leaves neither a stray label nor a
    // double space.
    if (shown.empty()) continue;
    if (!result.empty()) result += ' ';
    const std::string_view label = info_of(field).label;
    if (!label.empty()) result.append(label).append(" ");
    result += shown;
  }
  return result;
}

// Lists the half-open range from..to, so equal bounds give an empty string. Rows carry their index
// in the whole vector, not in the range, so in the image they agree with the places shown in
// jumps.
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
  // These views borrow the line's own strings and are used only during this call.
  const std::vector<std::string_view> texts(line.texts.begin(), line.texts.end());
  std::string result = "generic:\n" + listing(line.generic, 0, line.generic.size(), texts, false, "  ");
  result += "straight:\n" + listing(line.straight, 0, line.straight.size(), texts, false, "  ");
  // Each part is numbered from 0 again. The side heading appears only when there is side code,
  // while the other two are printed even when empty.
  if (!line.side.empty()) result += "side:\n" + listing(line.side, 0, line.side.size(), texts, false, "  ");
  return result;
}

std::string disassemble_image(const RunImage& image) {
  // The source line, with a note below it when the entry has no code. The order of the tests
  // matters: numbered text is settled first, and the last note covers both a line with no compiled
  // form and one that doesn't wait.
  auto heading = [&](std::size_t i) {
    const RunImage::Entry& line = image.lines[i];
    std::string text = std::to_string(line.number) + ' ' + line.node->second.line.text + '\n';
    if (line.code != nullptr) return text;
    const std::string& stored = line.node->second.line.text;
    if (is_numbered_text(stored)) return text + "  (a numbered line: stored when it runs)\n";
    const CompiledLine* compiled = line.node->second.compiled.get();
    if (compiled != nullptr && compiled->waits) return text + "  (runs on its own, as its calls: it can wait)\n";
    return text + "  (runs on its own, as its calls: it can move the run or change the program)\n";
  };
  std::string result;
  for (std::size_t i = 0; i < image.lines.size(); ++i) {
    result += heading(i);
    // A line's code ends where the next one's begins, so starts needs one entry more than there
    // are lines. The loop plans are passed here so that loops are written out in full.
    result += listing(image.code, image.starts[i], image.starts[i + 1], image.texts, true, "  ", &image.loops);
  }
  // The single instruction at run_over() belongs to no line, so it is listed without a heading.
  result += listing(image.code, image.run_over(), image.run_over() + 1, image.texts, true, "  ");
  result += "out of line:\n";
  for (std::size_t i = 0; i < image.lines.size(); ++i) {
    // Lines with no side code are left out, so their headings aren't repeated. side_starts also
    // needs one entry past the last line.
    if (image.side_starts[i] == image.side_starts[i + 1]) continue;
    result += heading(i);
    result += listing(image.code, image.side_starts[i], image.side_starts[i + 1], image.texts, true, "  ");
  }
  return result;
}

}  // namespace basic
