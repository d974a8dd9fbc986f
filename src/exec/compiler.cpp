// Compiling a stored line: its parser calls recorded along every way through
// its IF statements, one instruction per call, then the common shapes fused.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "exec/compiled_line.h"
#include "exec/evaluation.h"
#include "lexer/tokenizer.h"
#include "parser/parser.h"
#include "exec/interpreter.h"

namespace basic {

namespace {

using Code = std::vector<Instruction>;

Instruction make(Opcode op, std::uint8_t a = 0, std::uint8_t b = 0, std::uint32_t target = 0) {
  Instruction instruction;
  instruction.op = op;
  instruction.a = a;
  instruction.b = b;
  instruction.target = target;
  return instruction;
}

Instruction make_number(Opcode op, double number, std::uint8_t a = 0) {
  Instruction instruction = make(op, a);
  instruction.number = number;
  return instruction;
}

std::uint8_t variable_of(char letter) { return static_cast<std::uint8_t>(letter - 'A'); }

// Parses a line with an action table that records the calls instead of
// making them, taking the outcome of each IF from a script. Each call
// becomes its instruction; calls with no effect are left out.
class Recorder {
 public:
  Recorder(Interpreter& interpreter, std::string_view text, CompiledLine& line)
      : interpreter_(interpreter), text_(text), line_(line) {
    for (std::size_t slot = 0; slot < kActionSlotCount; ++slot) {
      table_.slots[slot] = [this, slot](const ActionArgs& args) { on_call(static_cast<int>(slot), args); };
    }
  }

  // The instructions of one way through the line: the n-th IF takes
  // script[n], and true past the end of the script. `decisions` receives
  // every outcome; each IF_FALSE of the result is an IF.
  Code record(const std::vector<bool>& script, std::vector<bool>& decisions) {
    script_ = &script;
    decisions_ = &decisions;
    decisions.clear();
    code_.clear();
    Parser parser(table_, interpreter_.language);
    parser.set_boundary_hook([this] {
      code_.push_back(make(Opcode::kBOUNDARY));
      return false;
    });
    tokenize(text_, parser.tokens(), interpreter_.language);
    parser.parse_line();
    return std::move(code_);
  }

 private:
  std::uint32_t text_index(std::string_view text) {
    for (std::size_t i = 0; i < line_.texts.size(); ++i) {
      if (line_.texts[i] == text) return static_cast<std::uint32_t>(i);
    }
    line_.texts.emplace_back(text);
    return static_cast<std::uint32_t>(line_.texts.size() - 1);
  }

  void on_call(int slot, const ActionArgs& args) {
    if (slot == LB_ACTION_IF_CONDITION && args.kind == 0) {
      const std::size_t index = decisions_->size();
      const bool truth = index < script_->size() ? (*script_)[index] : true;
      decisions_->push_back(truth);
      if (args.flag != nullptr) *args.flag = truth;
      code_.push_back(make(Opcode::kIF_FALSE));
      return;
    }
    if (slot == LB_ACTION_REPORT_ERROR) {
      code_.push_back(make(Opcode::kREPORT, 0, static_cast<std::uint8_t>(args.code), text_index(args.text)));
      return;
    }
    const ActionTraits traits = action_traits(slot);
    if (has_trait(traits, ActionTraits::kInert)) return;
    if (args.kind != 0 && has_trait(traits, ActionTraits::kInertWhenFaulty)) return;
    switch (slot) {
      case LB_ACTION_PUSH_VARIABLE:
        code_.push_back(make(Opcode::kPUSH_VAR, variable_of(args.symbol), static_cast<std::uint8_t>(args.mode)));
        return;
      case LB_ACTION_PUSH_STRING:
        code_.push_back(make(Opcode::kPUSH_STRING, 0, 0, text_index(args.text)));
        return;
      case LB_ACTION_PUSH_NUMBER:
        code_.push_back(make_number(Opcode::kPUSH_NUMBER, args.number));
        return;
      case LB_ACTION_PUSH_RANDOM:
        code_.push_back(make(Opcode::kPUSH_RANDOM));
        return;
      case LB_ACTION_APPLY_OPERATOR:
        if (!operator_does_work(args.symbol)) return;
        code_.push_back(make(Opcode::kOPERATOR, static_cast<std::uint8_t>(args.symbol)));
        return;
      case LB_ACTION_APPLY_RELOP:
        code_.push_back(make(Opcode::kRELOP, static_cast<std::uint8_t>(args.mode)));
        return;
      case LB_ACTION_PRINT_ITEM:
        code_.push_back(make(Opcode::kPRINT, static_cast<std::uint8_t>(args.kind), static_cast<std::uint8_t>(args.mode)));
        return;
      default:
        code_.push_back(make(Opcode::kCALL, static_cast<std::uint8_t>(slot), 0, args.kind));
        return;
    }
  }

  Interpreter& interpreter_;
  std::string_view text_;
  CompiledLine& line_;
  ActionTable table_;
  const std::vector<bool>* script_ = nullptr;
  std::vector<bool>* decisions_ = nullptr;
  Code code_;
};

// Lays out the way through the line that `script` chooses, from its
// instruction `skip` on (the ones before it are already laid out), then every
// way that leaves it at an IF beyond the script.
void lay_out(Recorder& recorder, const std::vector<bool>& script, std::size_t skip, Code& code) {
  std::vector<bool> decisions;
  const Code path = recorder.record(script, decisions);
  struct Pending {
    std::size_t branch;
    std::vector<bool> script;
    std::size_t skip;
  };
  std::vector<Pending> pending;
  std::size_t decision = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const bool is_branch = path[i].op == Opcode::kIF_FALSE;
    if (i >= skip) {
      code.push_back(path[i]);
      if (is_branch && decision >= script.size()) {
        std::vector<bool> other(decisions.begin(), decisions.begin() + static_cast<std::ptrdiff_t>(decision));
        other.push_back(false);
        pending.push_back(Pending{code.size() - 1, std::move(other), i + 1});
      }
    }
    if (is_branch) ++decision;
  }
  code.push_back(make(Opcode::kEND));
  for (Pending& branch : pending) {
    code[branch.branch].target = static_cast<std::uint32_t>(code.size());
    lay_out(recorder, branch.script, branch.skip, code);
  }
}

// ---- Expression regions -------------------------------------------------

// An expression as a tree, read off the calls that compute it.
struct Node {
  enum class Kind { kNumber, kVariable, kNegatedVariable, kBinary, kCompare } kind = Kind::kNumber;
  double number = 0.0;
  std::uint8_t variable = 0;
  char symbol = 0;   // kBinary: + - * / ^
  int relation = 0;  // kCompare
  int left = -1;
  int right = -1;
};

// What a region ends with.
struct Root {
  enum class Kind { kStore, kBranch, kPrint } kind = Kind::kStore;
  int value = -1;           // the node stored, printed or compared
  std::uint8_t target = 0;  // kStore: the variable
  std::uint8_t mode = 0;    // kPrint: the follow mode
  std::uint32_t false_target = 0;  // kBranch: where a false condition goes (in the generic code)
};

struct Region {
  std::vector<Node> nodes;
  Root root;
  std::size_t end = 0;  // one past the last generic instruction of the region
};

// Follows the calls from `start` with the kind of each value on the value
// stack, assuming it starts empty. Answers the region when the calls up to
// an assignment, an IF or a PRINT of one value find every operand they need
// (numbers and variables, a sign marker beneath an operand at most) and
// leave the stack empty, so that the same work can be done on plain numbers.
std::optional<Region> read_region(const Code& code, std::size_t start) {
  struct Item {
    enum class Kind { kTarget, kSign, kValue, kTruth } kind;
    int node = -1;
    std::uint8_t variable = 0;
  };
  Region region;
  std::vector<Item> stack;
  auto add = [&](Node node) {
    region.nodes.push_back(node);
    return static_cast<int>(region.nodes.size() - 1);
  };
  // A sign marker beneath a value is taken with it, as take_sign does.
  auto take_sign = [&](int node) -> std::optional<int> {
    if (stack.empty() || stack.back().kind != Item::Kind::kSign) return node;
    stack.pop_back();
    Node& value = region.nodes[static_cast<std::size_t>(node)];
    if (value.kind == Node::Kind::kNumber) {
      value.number = apply_sign(-1, value.number);
      return node;
    }
    if (value.kind == Node::Kind::kVariable) {
      value.kind = Node::Kind::kNegatedVariable;
      return node;
    }
    return std::nullopt;
  };
  auto take_value = [&]() -> std::optional<int> {
    if (stack.empty() || stack.back().kind != Item::Kind::kValue) return std::nullopt;
    const int node = stack.back().node;
    stack.pop_back();
    return take_sign(node);
  };
  for (std::size_t i = start; i < code.size(); ++i) {
    const Instruction& instruction = code[i];
    switch (instruction.op) {
      case Opcode::kPUSH_VAR:
        if (instruction.b == LB_VARIABLE_TARGET) {
          stack.push_back(Item{Item::Kind::kTarget, -1, instruction.a});
        } else if (instruction.b == LB_VARIABLE_VALUE) {
          stack.push_back(Item{Item::Kind::kValue, add(Node{.kind = Node::Kind::kVariable, .variable = instruction.a})});
        } else {
          return std::nullopt;
        }
        break;
      case Opcode::kPUSH_NUMBER: {
        double number = instruction.number;
        if (!stack.empty() && stack.back().kind == Item::Kind::kSign) {
          stack.pop_back();
          number = apply_sign(-1, number);
        }
        stack.push_back(Item{Item::Kind::kValue, add(Node{.kind = Node::Kind::kNumber, .number = number})});
        break;
      }
      case Opcode::kOPERATOR: {
        const char symbol = static_cast<char>(instruction.a);
        if (symbol == '~') {
          stack.push_back(Item{Item::Kind::kSign});
          break;
        }
        const std::optional<int> right = take_value();
        const std::optional<int> left = right ? take_value() : std::nullopt;
        if (!left) return std::nullopt;
        stack.push_back(Item{Item::Kind::kValue,
                             add(Node{.kind = Node::Kind::kBinary, .symbol = symbol, .left = *left, .right = *right})});
        break;
      }
      case Opcode::kRELOP: {
        if (instruction.a > static_cast<std::uint8_t>(Relation::kNotEqual)) return std::nullopt;
        const std::optional<int> right = take_value();
        const std::optional<int> left = right ? take_value() : std::nullopt;
        if (!left) return std::nullopt;
        stack.push_back(Item{Item::Kind::kTruth, add(Node{.kind = Node::Kind::kCompare, .relation = instruction.a,
                                                          .left = *left, .right = *right})});
        break;
      }
      case Opcode::kCALL: {
        if (instruction.a != LB_ACTION_LET_ASSIGN || instruction.target != 0) return std::nullopt;
        const std::optional<int> value = take_value();
        if (!value || stack.size() != 1 || stack.back().kind != Item::Kind::kTarget) return std::nullopt;
        region.root = Root{.kind = Root::Kind::kStore, .value = *value, .target = stack.back().variable};
        region.end = i + 1;
        return region;
      }
      case Opcode::kIF_FALSE:
        if (stack.size() != 1 || stack.back().kind != Item::Kind::kTruth) return std::nullopt;
        region.root = Root{.kind = Root::Kind::kBranch, .value = stack.back().node, .false_target = instruction.target};
        region.end = i + 1;
        return region;
      case Opcode::kPRINT: {
        if (instruction.a != 0) return std::nullopt;
        const std::optional<int> value = take_value();
        if (!value || !stack.empty()) return std::nullopt;
        region.root = Root{.kind = Root::Kind::kPrint, .value = *value, .mode = instruction.b};
        region.end = i + 1;
        return region;
      }
      default:
        return std::nullopt;
    }
    // As many values as the value stack could hold, and no more.
    if (stack.size() > ValueStack::kCapacity) return std::nullopt;
  }
  return std::nullopt;
}

// The opcode of a family for an operator symbol or a relational code; the
// families are laid out in the order + - * / ^ and < <= > >= = <>.
Opcode arithmetic_opcode(Opcode first, char symbol) {
  static constexpr char kOrder[] = {'+', '-', '*', '/', '^'};
  for (std::size_t i = 0; i < std::size(kOrder); ++i) {
    if (kOrder[i] == symbol) return static_cast<Opcode>(static_cast<std::uint8_t>(first) + i);
  }
  return first;
}

Opcode relation_opcode(Opcode first, int relation) {
  return static_cast<Opcode>(static_cast<std::uint8_t>(first) + relation);
}

// Lays out the code of a region's tree as steps on a stack of numbers; a
// variable or a literal right operand is fused with its operator. Answers
// the depth the steps reach.
std::size_t emit_steps(const Region& region, int index, Code& out, std::size_t depth = 0) {
  const Node& node = region.nodes[static_cast<std::size_t>(index)];
  switch (node.kind) {
    case Node::Kind::kNumber:
      out.push_back(make_number(Opcode::kT_NUMBER, node.number));
      return depth + 1;
    case Node::Kind::kVariable:
      out.push_back(make(Opcode::kT_VAR, node.variable));
      return depth + 1;
    case Node::Kind::kNegatedVariable:
      out.push_back(make(Opcode::kT_NEG_VAR, node.variable));
      return depth + 1;
    case Node::Kind::kBinary: {
      const Node& left = region.nodes[static_cast<std::size_t>(node.left)];
      const Node& right = region.nodes[static_cast<std::size_t>(node.right)];
      if (right.kind == Node::Kind::kNumber || right.kind == Node::Kind::kVariable) {
        const std::size_t reached = emit_steps(region, node.left, out, depth);
        if (right.kind == Node::Kind::kNumber) {
          out.push_back(make_number(arithmetic_opcode(Opcode::kT_ADD_NUMBER, node.symbol), right.number));
        } else {
          out.push_back(make(arithmetic_opcode(Opcode::kT_ADD_VAR, node.symbol), right.variable));
        }
        return reached;
      }
      // A left operand that is a literal or a variable need not be pushed:
      // it is combined with the right one as it stands, in the same order.
      if (left.kind == Node::Kind::kNumber || left.kind == Node::Kind::kVariable) {
        const std::size_t reached = emit_steps(region, node.right, out, depth);
        if (left.kind == Node::Kind::kNumber) {
          out.push_back(make_number(arithmetic_opcode(Opcode::kT_NUMBER_ADD, node.symbol), left.number));
        } else {
          out.push_back(make(arithmetic_opcode(Opcode::kT_VAR_ADD, node.symbol), left.variable));
        }
        return reached;
      }
      const std::size_t reached = emit_steps(region, node.left, out, depth);
      const std::size_t right_reached = emit_steps(region, node.right, out, depth + 1);
      out.push_back(make(arithmetic_opcode(Opcode::kT_ADD, node.symbol)));
      return std::max(reached, right_reached);
    }
    case Node::Kind::kCompare: {
      const std::size_t left = emit_steps(region, node.left, out, depth);
      return std::max(left, emit_steps(region, node.right, out, depth + 1));
    }
  }
  return depth;
}

// A region small enough for one fused instruction: LET V = K, LET V = X,
// LET V = X op K / X op Y / K op X, and IF X rel K / X rel Y / K rel X.
std::optional<Instruction> fused_form(const Region& region) {
  const Node& value = region.nodes[static_cast<std::size_t>(region.root.value)];
  auto leaf = [&](int index) -> const Node& { return region.nodes[static_cast<std::size_t>(index)]; };
  auto is_variable = [&](int index) { return leaf(index).kind == Node::Kind::kVariable; };
  auto is_number = [&](int index) { return leaf(index).kind == Node::Kind::kNumber; };
  if (region.root.kind == Root::Kind::kStore) {
    const std::uint8_t target = region.root.target;
    if (value.kind == Node::Kind::kNumber) return make_number(Opcode::kLET_NUMBER, value.number, target);
    if (value.kind == Node::Kind::kVariable) return make(Opcode::kLET_VAR, target, value.variable);
    if (value.kind != Node::Kind::kBinary) return std::nullopt;
    if (is_variable(value.left) && is_number(value.right)) {
      Instruction fused = make_number(arithmetic_opcode(Opcode::kLET_ADD_VK, value.symbol), leaf(value.right).number, target);
      fused.b = leaf(value.left).variable;
      return fused;
    }
    if (is_variable(value.left) && is_variable(value.right)) {
      Instruction fused = make(arithmetic_opcode(Opcode::kLET_ADD_VV, value.symbol), target, leaf(value.left).variable);
      fused.c = leaf(value.right).variable;
      return fused;
    }
    if (is_number(value.left) && is_variable(value.right)) {
      Instruction fused = make_number(arithmetic_opcode(Opcode::kLET_ADD_KV, value.symbol), leaf(value.left).number, target);
      fused.b = leaf(value.right).variable;
      return fused;
    }
    return std::nullopt;
  }
  if (region.root.kind == Root::Kind::kBranch) {
    const int relation = value.relation;
    if (is_variable(value.left) && is_number(value.right)) {
      return make_number(relation_opcode(Opcode::kIF_LT_VK, relation), leaf(value.right).number, leaf(value.left).variable);
    }
    if (is_variable(value.left) && is_variable(value.right)) {
      return make(relation_opcode(Opcode::kIF_LT_VV, relation), leaf(value.left).variable, leaf(value.right).variable);
    }
    if (is_number(value.left) && is_variable(value.right)) {
      return make_number(relation_opcode(Opcode::kIF_LT_KV, relation), leaf(value.left).number, leaf(value.right).variable);
    }
  }
  return std::nullopt;
}

// Builds the final code from the generic one: every generic instruction is
// kept, and a fused form goes in front of the instructions it stands for.
class Fuser {
 public:
  explicit Fuser(const Code& generic) : generic_(generic), first_of_(generic.size() + 1, 0) {
    // Instructions that a branch goes to: no fused form may swallow them.
    for (const Instruction& instruction : generic_) {
      if (instruction.op == Opcode::kIF_FALSE) targets_.push_back(instruction.target);
    }
  }

  Code run() {
    std::size_t i = 0;
    while (i < generic_.size()) {
      first_of_[i] = out_.size();
      i = fuse_at(i);
    }
    first_of_[generic_.size()] = out_.size();
    // Branch targets were generic positions; they become final ones.
    for (const Patch& patch : patches_) {
      std::uint32_t& field = patch.next ? out_[patch.at].next : out_[patch.at].target;
      field = static_cast<std::uint32_t>(first_of_[field]);
    }
    return std::move(out_);
  }

 private:
  struct Patch {
    std::size_t at;
    bool next;  // the `next` field, else `target`
  };

  bool swallows_target(std::size_t start, std::size_t end) const {
    for (const std::uint32_t target : targets_) {
      if (target > start && target < end) return true;
    }
    return false;
  }

  // Copies the generic instructions [start, end); their branches are patched.
  void copy(std::size_t start, std::size_t end) {
    for (std::size_t i = start; i < end; ++i) {
      if (i != start) first_of_[i] = out_.size();
      if (generic_[i].op == Opcode::kIF_FALSE) patches_.push_back(Patch{out_.size(), false});
      out_.push_back(generic_[i]);
    }
  }

  // A fused instruction followed by its fallback, the generic [start, end).
  void fuse(Instruction fused, std::size_t start, std::size_t end, bool skip_in_target = false) {
    const std::size_t length = end - start;
    if (skip_in_target) {
      fused.target = static_cast<std::uint32_t>(length + 1);
    } else {
      fused.c = static_cast<std::uint8_t>(length + 1);
    }
    out_.push_back(fused);
    copy(start, end);
  }

  bool is_call(std::size_t i, int slot) const {
    return i < generic_.size() && generic_[i].op == Opcode::kCALL && generic_[i].a == slot && generic_[i].target == 0;
  }

  // Emits what stands at generic position i; answers the next position.
  std::size_t fuse_at(std::size_t i) {
    const Instruction& instruction = generic_[i];
    switch (instruction.op) {
      case Opcode::kCALL:
        if (instruction.target == 0 && instruction.a == LB_ACTION_RETURN_FROM_GOSUB) {
          out_.push_back(make(Opcode::kRETURN));
          return i + 1;
        }
        if (instruction.target == 0 && instruction.a == LB_ACTION_END_PROGRAM) {
          out_.push_back(make(Opcode::kEND_RUN));
          return i + 1;
        }
        break;
      case Opcode::kPUSH_NUMBER:
        if (is_call(i + 1, LB_ACTION_GOTO_LINE) || is_call(i + 1, LB_ACTION_GOSUB_LINE)) {
          const bool go_to = generic_[i + 1].a == LB_ACTION_GOTO_LINE;
          Instruction jump = make_number(go_to ? Opcode::kGOTO_LINE : Opcode::kGOSUB_LINE, instruction.number);
          jump.target = static_cast<std::uint32_t>(jumps_++);
          fuse(jump, i, i + 2);
          return i + 2;
        }
        break;
      case Opcode::kPUSH_STRING:
        if (i + 1 < generic_.size() && generic_[i + 1].op == Opcode::kPRINT && generic_[i + 1].a == 0) {
          fuse(make(Opcode::kPRINT_TEXT, generic_[i + 1].b, 0, instruction.target), i, i + 2);
          return i + 2;
        }
        break;
      default:
        break;
    }
    if (instruction.op == Opcode::kPUSH_VAR && instruction.b == LB_VARIABLE_TARGET &&
        (is_call(i + 1, LB_ACTION_INCREMENT_VARIABLE) || is_call(i + 1, LB_ACTION_DECREMENT_VARIABLE))) {
      const bool up = generic_[i + 1].a == LB_ACTION_INCREMENT_VARIABLE;
      fuse(make(up ? Opcode::kINC_VAR : Opcode::kDEC_VAR, instruction.a), i, i + 2);
      return i + 2;
    }
    if (instruction.op == Opcode::kPUSH_VAR || instruction.op == Opcode::kPUSH_NUMBER ||
        (instruction.op == Opcode::kOPERATOR && instruction.a == '~')) {
      if (std::optional<Region> region = read_region(generic_, i); region && !swallows_target(i, region->end)) {
        emit_region(*region, i);
        return region->end;
      }
    }
    copy(i, i + 1);
    return i + 1;
  }

  void emit_region(const Region& region, std::size_t start) {
    // A fused form skips its fallback by a count in one byte.
    std::optional<Instruction> fused = fused_form(region);
    if (fused && region.end - start < 255) {
      const bool branch = region.root.kind == Root::Kind::kBranch;
      const bool three_variables = fused->op >= Opcode::kLET_ADD_VV && fused->op <= Opcode::kLET_POW_VV;
      if (branch) {
        fused->target = region.root.false_target;
        patches_.push_back(Patch{out_.size(), false});
      }
      fuse(*fused, start, region.end, three_variables);
      return;
    }
    // EXPR, the steps, the root; the calls one by one; what comes next.
    Code steps;
    const std::size_t depth = emit_steps(region, region.root.value, steps);
    // The region begins with its first step, always a load, made by the
    // EXPR_* that checks the region may run.
    Opcode begin = Opcode::kEXPR_VAR;
    switch (steps.front().op) {
      case Opcode::kT_VAR:
        break;
      case Opcode::kT_NEG_VAR:
        begin = Opcode::kEXPR_NEG_VAR;
        break;
      case Opcode::kT_NUMBER:
        begin = Opcode::kEXPR_NUMBER;
        break;
      default:
        copy(start, region.end);
        return;
    }
    if (depth > ValueStack::kCapacity) {
      copy(start, region.end);
      return;
    }
    const std::size_t expr = out_.size();
    Instruction first = steps.front();
    first.op = begin;
    out_.push_back(first);
    for (std::size_t i = 1; i < steps.size(); ++i) out_.push_back(steps[i]);
    const std::size_t root = out_.size();
    switch (region.root.kind) {
      case Root::Kind::kStore:
        out_.push_back(make(Opcode::kT_STORE, region.root.target));
        break;
      case Root::Kind::kPrint:
        out_.push_back(make(Opcode::kT_PRINT, region.root.mode));
        break;
      case Root::Kind::kBranch: {
        const Node& compare = region.nodes[static_cast<std::size_t>(region.root.value)];
        out_.push_back(make(relation_opcode(Opcode::kT_BRANCH_LT, compare.relation), 0, 0, region.root.false_target));
        patches_.push_back(Patch{root, false});
        break;
      }
    }
    out_[expr].target = static_cast<std::uint32_t>(out_.size());
    copy(start, region.end);
    const auto next = static_cast<std::uint32_t>(out_.size());
    if (region.root.kind == Root::Kind::kBranch) {
      out_[root].next = next;
    } else {
      out_[root].target = next;
    }
  }

  const Code& generic_;
  std::vector<std::size_t> first_of_;
  std::vector<std::uint32_t> targets_;
  std::vector<Patch> patches_;
  Code out_;
  std::size_t jumps_ = 0;

 public:
  std::size_t jump_count() const { return jumps_; }
};

bool begins_with_goto(std::string_view text) { return text.substr(0, 4) == "GOTO"; }

}  // namespace

CompiledLine compile_line(Interpreter& interpreter, std::string_view text) {
  CompiledLine line;
  line.language = interpreter.language.language;
  line.begins_with_goto = begins_with_goto(text);
  Recorder recorder(interpreter, text, line);
  Code generic;
  lay_out(recorder, {}, 0, generic);
  for (const Instruction& instruction : generic) {
    if (instruction.op != Opcode::kCALL) continue;
    const ActionTraits traits = action_traits(instruction.a);
    line.runs_lines = line.runs_lines || has_trait(traits, ActionTraits::kRunsLines);
    line.edits_program = line.edits_program || has_trait(traits, ActionTraits::kEditsProgram);
  }
  Fuser fuser(generic);
  line.code = fuser.run();
  line.jumps.resize(fuser.jump_count());
  line.code.shrink_to_fit();
  line.texts.shrink_to_fit();
  return line;
}

}  // namespace basic
