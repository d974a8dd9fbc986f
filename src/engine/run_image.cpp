// Making the run image: the compiled lines' straight paths one after the
// other, their side parts after them, every place made a place of the
// image, jumps to literal lines pointed at their line's code, and count
// loops fused.
#include <algorithm>

#include "engine/compiled_line.h"
#include "engine/engine.h"
#include "runtime/interpreter.h"

namespace basic {

namespace {

// The storage of a field that holds a place, a text or a line index (all
// 32 bits wide), for the Placer to rewrite.
std::uint32_t* index_storage(std::uint32_t& storage) { return &storage; }
template <typename Other>
std::uint32_t* index_storage(Other&) {
  return nullptr;
}
std::uint32_t* storage_of(Instruction& instruction, Field field) {
  switch (field) {
#define LB_FIELD(name, type, storage, kind, label) \
  case Field::name:                                \
    return index_storage(instruction.storage);
#include "engine/operand_formats.def"
  }
  return nullptr;
}

// Copies line `i`'s code into the image, its places and texts made those of
// the image, and its jumps to literal lines pointed at their lines.
class Placer {
 public:
  Placer(RunImage& image, std::size_t i, std::uint32_t first_text) : image_(image), i_(i), first_text_(first_text) {}

  void place(const std::vector<Instruction>& code, CodePlace at) {
    for (const Instruction& instruction : code) image_.code[at++] = relocated(instruction);
  }

 private:
  CodePlace in_image(CodePlace place) const {
    if (place == kLineEnd) return image_.starts[i_ + 1];
    if ((place & kSidePlace) != 0) return image_.side_starts[i_] + (place & ~kSidePlace);
    return image_.starts[i_] + place;
  }

  Instruction relocated(Instruction instruction) const {
    for (const Field field : fields_of(format_of(instruction.op))) place_field(instruction, field);
    if (instruction.op == Opcode::kGOTO) point_goto(instruction);
    if (instruction.op == Opcode::kGOSUB) point_gosub(instruction);
    return instruction;
  }

  // A field of the line's code made the image's, by what it holds.
  void place_field(Instruction& instruction, Field field) const {
    std::uint32_t* const storage = storage_of(instruction, field);
    switch (info_of(field).kind) {
      case FieldKind::kPlace:
        *storage = in_image(*storage);
        return;
      case FieldKind::kText:
        *storage += first_text_;
        return;
      case FieldKind::kLineIndex:
        *storage = static_cast<std::uint32_t>(i_);
        return;
      case FieldKind::kVariable:
      case FieldKind::kUse:
      case FieldKind::kNumber:
      case FieldKind::kSymbol:
      case FieldKind::kRelation:
      case FieldKind::kAction:
      case FieldKind::kInteger:
      case FieldKind::kLinkedPlace:
      case FieldKind::kLineNumber:
      case FieldKind::kCaller:
      case FieldKind::kStep:
      case FieldKind::kTurn:
      case FieldKind::kLoopPlan:
        return;
    }
  }

  // A GOTO to a later line, or back (a turn). A line that jumps to itself
  // goes on with the next line, unless it begins with GOTO (10 GOTO 10
  // runs again), as after any line whose cursor stayed where it was.
  void point_goto(Instruction& instruction) const {
    const std::size_t to = image_.index_of(instruction.line());
    if (to == RunImage::kNoLine) {
      instruction.op = Opcode::kGOTO_UNKNOWN;
      return;
    }
    if (to == i_ && !image_.lines[i_].code->begins_with_goto) {
      instruction.target_place = image_.starts[i_ + 1];
      return;
    }
    instruction.op = to <= i_ ? Opcode::kGOTO_BACK : Opcode::kGOTO;
    instruction.target_place = image_.starts[to];
  }

  // A GOSUB pushes this line and the place of the next one.
  void point_gosub(Instruction& instruction) const {
    const std::size_t to = image_.index_of(instruction.line());
    if (to == RunImage::kNoLine) {
      instruction.op = Opcode::kGOSUB_UNKNOWN;
      return;
    }
    instruction.op = to <= i_ ? Opcode::kGOSUB_BACK : Opcode::kGOSUB;
    instruction.target_place = image_.starts[to];
    instruction.extra = image_.starts[i_ + 1];
    instruction.bits = image_.lines[i_].number;
  }

  RunImage& image_;
  std::size_t i_;
  std::uint32_t first_text_;
};

// The step of a count loop, when `step` is one: LET V = V + S, V - S, S + V
// (S a literal, or a variable other than V), INC V, DEC V.
std::optional<Instruction> count_loop_step(const Instruction& step) {
  Instruction loop = step;
  loop.b = kNoVariable;
  switch (step.op) {
    case Opcode::kINC_VAR:
    case Opcode::kDEC_VAR:
      loop.op = step.op == Opcode::kINC_VAR ? Opcode::kLOOP_ADD : Opcode::kLOOP_SUB;
      loop.number_value = 1.0;
      return loop;
    case Opcode::kLET_ADD_VK:
    case Opcode::kLET_SUB_VK:
    case Opcode::kLET_ADD_KV:
      if (step.left() != step.variable()) return std::nullopt;
      loop.op = step.op == Opcode::kLET_SUB_VK ? Opcode::kLOOP_SUB : Opcode::kLOOP_ADD;
      return loop;
    case Opcode::kLET_ADD_VV:
    case Opcode::kLET_SUB_VV:
      if (step.left() != step.variable() || step.right() == step.variable()) return std::nullopt;
      loop.op = step.op == Opcode::kLET_ADD_VV ? Opcode::kLOOP_ADD : Opcode::kLOOP_SUB;
      loop.b = step.right();
      return loop;
    default:
      return std::nullopt;
  }
}

// Makes a fused IF whose true way goes on with a GOTO to a literal line
// take that jump itself.
void fuse_if_jump(Instruction& test, const Instruction& jump) {
  const OperandFormat format = format_of(test.op);
  if (format != OperandFormat::kFUSED_IF_VK && format != OperandFormat::kFUSED_IF_VV) return;
  if (jump.op != Opcode::kGOTO && jump.op != Opcode::kGOTO_BACK) return;
  test.op = static_cast<Opcode>(static_cast<int>(test.op) + offset(Opcode::kIF_LT_VK, Opcode::kIF_LT_VK_JUMP));
  test.extra = jump.line_place();
  test.b = jump.op == Opcode::kGOTO_BACK ? 1 : 0;
}

// Each IF followed by a GOTO of its own line: not by the next line's, into
// which an IF whose true way is empty falls.
void fuse_if_jumps(RunImage& image) {
  for (std::size_t line = 0; line < image.lines.size(); ++line) {
    for (CodePlace at = image.starts[line]; at + 1 < image.starts[line + 1]; ++at) {
      fuse_if_jump(image.code[at], image.code[at + 1]);
    }
  }
}

// Puts a count loop's instruction in the place of each step line of one:
// a line whose straight path is only the step, followed by a line that
// begins with IF V rel K THEN GOTO or IF V rel Y THEN GOTO whose jump goes
// back to the step.
void fuse_count_loops(RunImage& image) {
  for (std::size_t i = 0; i + 1 < image.lines.size(); ++i) {
    if (image.lines[i].code == nullptr || image.lines[i + 1].code == nullptr) continue;
    if (image.starts[i + 1] - image.starts[i] != 1) continue;
    Instruction& step = image.code[image.starts[i]];
    const std::optional<Instruction> loop = count_loop_step(step);
    if (!loop) continue;
    const Instruction& test = image.code[image.starts[i + 1]];
    const OperandFormat format = format_of(test.op);
    const bool is_test = (format == OperandFormat::kFUSED_IF_JUMP_VK || format == OperandFormat::kFUSED_IF_JUMP_VV) &&
                         !jump_test(test.op).literal_first;
    if (!is_test || test.tested() != step.variable() || !test.turns() || test.jump() != image.starts[i]) continue;
    step = *loop;
  }
}

// The statement of a loop of steps that `in` stands for, if it is one.
std::optional<LoopStep> loop_step(const Instruction& in) {
  using Op = LoopStep::Op;
  const auto variable = [](std::uint8_t index) { return StepOperand{index, 0.0}; };
  const auto literal = [](double number) { return StepOperand{kNoVariable, number}; };
  // The step of the LET form `op`, of the family that begins at `first`.
  const auto op_of = [](Opcode first, Opcode op) -> std::optional<Op> {
#define LB_LOOP_STEP(name, symbol) \
  if (offset(first, op) == offset(Opcode::kLET_ADD_VK, Opcode::kLET_##name##_VK)) return Op::k##name;
#include "engine/loop_steps.def"
    return std::nullopt;
  };
  const std::uint8_t target = in.variable();
  switch (format_of(in.op)) {
    case OperandFormat::kFUSED_V:
      if (in.op != Opcode::kINC_VAR && in.op != Opcode::kDEC_VAR) return std::nullopt;
      return LoopStep{in.op == Opcode::kINC_VAR ? Op::kADD : Op::kSUB, target, variable(target), literal(1.0)};
    case OperandFormat::kFUSED_VK:
      return LoopStep{Op::kCopy, target, literal(in.number()), {}};
    case OperandFormat::kFUSED_VV:
      return LoopStep{Op::kCopy, target, variable(in.left()), {}};
    case OperandFormat::kFUSED_VVK:
      if (const auto op = op_of(Opcode::kLET_ADD_VK, in.op)) {
        return LoopStep{*op, target, variable(in.left()), literal(in.number())};
      }
      if (const auto op = op_of(Opcode::kLET_ADD_KV, in.op)) {
        return LoopStep{*op, target, literal(in.number()), variable(in.left())};
      }
      return std::nullopt;
    case OperandFormat::kFUSED_VVV:
      if (const auto op = op_of(Opcode::kLET_ADD_VV, in.op)) {
        return LoopStep{*op, target, variable(in.left()), variable(in.right())};
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Makes a loop of steps of each line that begins with IF left rel right
// THEN GOTO back over two or more steps, each of them alone or with other
// steps on its line (see StepLoop).
void fuse_step_loops(RunImage& image) {
  image.loops.clear();
  for (std::size_t line = 0; line < image.lines.size(); ++line) {
    const CodePlace at = image.starts[line];
    const Instruction& test = image.code[at];
    const OperandFormat format = format_of(test.op);
    if (format != OperandFormat::kFUSED_IF_JUMP_VK && format != OperandFormat::kFUSED_IF_JUMP_VV) continue;
    if (!test.turns() || test.jump() >= at || at - test.jump() < 2 || at - test.jump() > StepLoop::kMostSteps) continue;
    StepLoop loop;
    for (CodePlace step = test.jump(); step < at; ++step) {
      const std::optional<LoopStep> made = loop_step(image.code[step]);
      if (!made) break;
      loop.steps.push_back(*made);
    }
    if (loop.steps.size() != at - test.jump()) continue;
    const auto [relation, against_variable, literal_first] = jump_test(test.op);
    loop.relation = relation;
    const StepOperand tested{test.tested(), 0.0};
    const StepOperand other = against_variable ? StepOperand{test.right(), 0.0} : StepOperand{kNoVariable, test.number()};
    loop.left = literal_first ? other : tested;
    loop.right = literal_first ? tested : other;
    loop.test = at;
    Instruction& head = image.code[test.jump()];
    head.op = Opcode::kSTEP_LOOP;
    head.extra = static_cast<std::uint32_t>(image.loops.size());
    image.loops.push_back(std::move(loop));
  }
}

}  // namespace

bool runs_in_image(const CompiledLine& line) {
  return !line.runs_from_text && !line.edits_program && !line.moves_cursor && !line.waits;
}

std::size_t RunImage::index_of(LineNumber number) const {
  const auto found = std::lower_bound(lines.begin(), lines.end(), number,
                                      [](const Entry& entry, LineNumber wanted) { return entry.number < wanted; });
  if (found == lines.end() || found->number != number) return kNoLine;
  return static_cast<std::size_t>(found - lines.begin());
}

std::size_t RunImage::line_at(CodePlace place) const {
  const std::vector<CodePlace>& bounds = place < run_over() ? starts : side_starts;
  if (place == run_over()) return lines.size();
  const auto after = std::upper_bound(bounds.begin(), bounds.end() - 1, place);
  return static_cast<std::size_t>(after - bounds.begin()) - 1;
}

void refresh_image(Interpreter& interpreter) {
  Engine& engine = interpreter.engine();
  RunImage& image = engine.run_image;
  ProgramStore& program = interpreter.program;
  const bool current = image.revision == program.revision();
  // Making the image costs a pass over the program: lines compiled since are
  // taken in once they are a sixty-fourth of it.
  if (current && image.compiled_since * 64 < image.lines.size() + 1) return;
  image.lines.clear();
  image.lines.reserve(program.count());
  for (auto node = program.begin(); node != program.end(); ++node) {
    const CompiledLine* code = node->second.compiled.get();
    if (code != nullptr && !runs_in_image(*code)) code = nullptr;
    image.lines.push_back(RunImage::Entry{node->first, node, code});
  }
  // The straight paths (a SLOW_LINE for a line without code), RUN_OVER,
  // then the side parts.
  const std::size_t count = image.lines.size();
  image.starts.assign(count + 1, 0);
  image.side_starts.assign(count + 1, 0);
  CodePlace at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    image.starts[i] = at;
    const CompiledLine* code = image.lines[i].code;
    at += code != nullptr ? static_cast<CodePlace>(code->straight.size()) : 1;
  }
  image.starts[count] = at++;
  for (std::size_t i = 0; i < count; ++i) {
    image.side_starts[i] = at;
    const CompiledLine* code = image.lines[i].code;
    if (code != nullptr) at += static_cast<CodePlace>(code->side.size());
  }
  image.side_starts[count] = at;
  image.code.assign(at, Instruction{});
  image.texts.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const CompiledLine* code = image.lines[i].code;
    if (code == nullptr) {
      Instruction slow;
      slow.op = Opcode::kSLOW_LINE;
      slow.extra = static_cast<std::uint32_t>(i);
      image.code[image.starts[i]] = slow;
      continue;
    }
    Placer placer(image, i, static_cast<std::uint32_t>(image.texts.size()));
    image.texts.insert(image.texts.end(), code->texts.begin(), code->texts.end());
    placer.place(code->straight, image.starts[i]);
    placer.place(code->side, image.side_starts[i]);
  }
  image.code[image.run_over()].op = Opcode::kRUN_OVER;
  fuse_if_jumps(image);
  fuse_count_loops(image);
  fuse_step_loops(image);
  ++image.made;
  image.revision = program.revision();
  image.compiled_since = 0;
}

}  // namespace basic
