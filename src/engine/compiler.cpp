// Compiling a stored line: its parser calls recorded along every way through
// its IF statements, one instruction per call, then the common shapes fused.
#include <array>
#include <cstddef>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/compiled_line.h"
#include "statements/evaluation.h"
#include "lexer/tokenizer.h"
#include "parser/parser.h"
#include "runtime/interpreter.h"

namespace basic {

namespace {

using Code = std::vector<Instruction>;

Instruction make(Opcode op, std::uint8_t a = 0, std::uint8_t b = 0) {
  Instruction instruction;
  instruction.op = op;
  instruction.a = a;
  instruction.b = b;
  return instruction;
}

Instruction make_number(Opcode op, double number, std::uint8_t a = 0) {
  Instruction instruction = make(op, a);
  instruction.number_value = number;
  return instruction;
}

Instruction make_extra(Opcode op, std::uint32_t extra, std::uint8_t a = 0, std::uint8_t b = 0) {
  Instruction instruction = make(op, a, b);
  instruction.extra = extra;
  return instruction;
}

Instruction make_jump(Opcode op, CodePlace target) {
  Instruction instruction = make(op);
  instruction.target_place = target;
  return instruction;
}

std::uint8_t variable_of(char letter) { return static_cast<std::uint8_t>(letter - 'A'); }

// Parses a line with an action table that records the calls instead of
// making them, taking the outcome of each IF from a script. Each call
// becomes its instruction; calls with no effect are left out.
class Recorder {
 public:
  Recorder(std::string_view text, CompiledLine& line) : text_(text), line_(line) {
    for (std::size_t slot = 0; slot < kActionSlotCount; ++slot) {
      table_.slots[slot] = [this, slot](const ActionArgs& args) { on_call(static_cast<int>(slot), args); };
    }
  }

  // The most ways through a line's IFs that are laid out: a line with more
  // (each IF of a chain of them doubles the ways) runs from its text.
  static constexpr std::size_t kMostWays = 64;

  // Whether the line has more ways than are laid out.
  bool too_many_ways() const { return ways_ > kMostWays; }

  // The instructions of one way through the line: the n-th IF takes
  // script[n], and true past the end of the script. `decisions` receives
  // every outcome; each IF_FALSE of the result is an IF.
  Code record(const std::vector<bool>& script, std::vector<bool>& decisions) {
    ++ways_;
    script_ = &script;
    decisions_ = &decisions;
    decisions.clear();
    code_.clear();
    Parser parser(table_);
    parser.set_boundary_hook([this] {
      code_.push_back(make(Opcode::kBOUNDARY));
      return false;
    });
    // Every way reads the same tokens: the line is tokenized once.
    if (!tokenized_) {
      tokenize(text_, tokens_);
      tokenized_ = true;
    }
    parser.tokens() = tokens_.copy();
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
      code_.push_back(make_extra(Opcode::kREPORT, text_index(args.text), static_cast<std::uint8_t>(args.kind),
                                 static_cast<std::uint8_t>(args.code)));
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
        code_.push_back(make_extra(Opcode::kPUSH_STRING, text_index(args.text)));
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
        code_.push_back(make_extra(Opcode::kPRINT, static_cast<std::uint8_t>(args.kind), static_cast<std::uint8_t>(args.mode)));
        return;
      default:
        code_.push_back(make_extra(Opcode::kCALL, args.kind, static_cast<std::uint8_t>(slot)));
        return;
    }
  }

  std::string_view text_;
  TokenList tokens_;
  bool tokenized_ = false;
  CompiledLine& line_;
  ActionTable table_;
  const std::vector<bool>* script_ = nullptr;
  std::vector<bool>* decisions_ = nullptr;
  Code code_;
  std::size_t ways_ = 0;
};

// Lays out the way through the line that `script` chooses, from its
// instruction `skip` on (the ones before it are already laid out), then every
// way that leaves it at an IF beyond the script.
void lay_out(Recorder& recorder, const std::vector<bool>& script, std::size_t skip, Code& code) {
  if (recorder.too_many_ways()) return;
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
    code[branch.branch].target_place = static_cast<std::uint32_t>(code.size());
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
        double number = instruction.number();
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
        if (instruction.slot() != LB_ACTION_LET_ASSIGN || instruction.kind() != 0) return std::nullopt;
        const std::optional<int> value = take_value();
        if (!value || stack.size() != 1 || stack.back().kind != Item::Kind::kTarget) return std::nullopt;
        region.root = Root{.kind = Root::Kind::kStore, .value = *value, .target = stack.back().variable};
        region.end = i + 1;
        return region;
      }
      case Opcode::kIF_FALSE:
        if (stack.size() != 1 || stack.back().kind != Item::Kind::kTruth) return std::nullopt;
        region.root = Root{.kind = Root::Kind::kBranch, .value = stack.back().node, .false_target = instruction.target()};
        region.end = i + 1;
        return region;
      case Opcode::kPRINT: {
        if (instruction.kind() != 0) return std::nullopt;
        const std::optional<int> value = take_value();
        if (!value || !stack.empty()) return std::nullopt;
        region.root = Root{.kind = Root::Kind::kPrint, .value = *value, .mode = static_cast<std::uint8_t>(instruction.follow())};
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
      out.push_back(make_number(Opcode::kREGION_NUMBER, node.number));
      return depth + 1;
    case Node::Kind::kVariable:
      out.push_back(make(Opcode::kREGION_VAR, node.variable));
      return depth + 1;
    case Node::Kind::kNegatedVariable:
      out.push_back(make(Opcode::kREGION_NEG_VAR, node.variable));
      return depth + 1;
    case Node::Kind::kBinary: {
      const Node& left = region.nodes[static_cast<std::size_t>(node.left)];
      const Node& right = region.nodes[static_cast<std::size_t>(node.right)];
      if (right.kind == Node::Kind::kNumber || right.kind == Node::Kind::kVariable) {
        const std::size_t reached = emit_steps(region, node.left, out, depth);
        if (right.kind == Node::Kind::kNumber) {
          out.push_back(make_number(arithmetic_opcode(Opcode::kREGION_ADD_NUMBER, node.symbol), right.number));
        } else {
          out.push_back(make(arithmetic_opcode(Opcode::kREGION_ADD_VAR, node.symbol), right.variable));
        }
        return reached;
      }
      // A left operand that is a literal or a variable need not be pushed:
      // it is combined with the right one as it stands, in the same order.
      if (left.kind == Node::Kind::kNumber || left.kind == Node::Kind::kVariable) {
        const std::size_t reached = emit_steps(region, node.right, out, depth);
        if (left.kind == Node::Kind::kNumber) {
          out.push_back(make_number(arithmetic_opcode(Opcode::kREGION_NUMBER_ADD, node.symbol), left.number));
        } else {
          out.push_back(make(arithmetic_opcode(Opcode::kREGION_VAR_ADD, node.symbol), left.variable));
        }
        return reached;
      }
      const std::size_t reached = emit_steps(region, node.left, out, depth);
      const std::size_t right_reached = emit_steps(region, node.right, out, depth + 1);
      out.push_back(make(arithmetic_opcode(Opcode::kREGION_ADD, node.symbol)));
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
      Instruction fused = make(relation_opcode(Opcode::kIF_LT_VV, relation), leaf(value.left).variable);
      fused.c = leaf(value.right).variable;
      return fused;
    }
    if (is_number(value.left) && is_variable(value.right)) {
      return make_number(relation_opcode(Opcode::kIF_LT_KV, relation), leaf(value.left).number, leaf(value.right).variable);
    }
  }
  return std::nullopt;
}

// A region as three-address code, where its tree is only variables,
// literals and operators under an assignment or an IF: each operator one
// fused LET form (VV, VK or KV) that reads variables, literals and
// temporaries and writes a temporary, the last one the assigned variable
// itself; an IF's comparison one fused IF form. `S = S + I * J` becomes
// LET_MUL_VV t0 I J, LET_ADD_VV S S t0. Nothing is written but the
// temporaries until the last instruction, so that any check that fails
// (a variable not set, a divisor of zero) can send the whole statement to
// its calls. Answers nothing for other regions and for trees too deep for
// the temporaries.
class ThreeAddress {
 public:
  explicit ThreeAddress(const Region& region) : region_(region) {}

  std::optional<Code> code() {
    const Node& value = node(region_.root.value);
    if (region_.root.kind == Root::Kind::kStore && value.kind == Node::Kind::kBinary) {
      if (!binary(value, region_.root.target, 0)) return std::nullopt;
      return std::move(code_);
    }
    if (region_.root.kind == Root::Kind::kBranch && value.kind == Node::Kind::kCompare) {
      const std::optional<Operand> left = operand(value.left, 0);
      const std::optional<Operand> right = left ? operand(value.right, after(*left, 0)) : std::nullopt;
      if (!right) return std::nullopt;
      emit(relation_opcode(Opcode::kIF_LT_VK, value.relation), relation_opcode(Opcode::kIF_LT_VV, value.relation),
           relation_opcode(Opcode::kIF_LT_KV, value.relation), *left, *right, 0, 0);
      return std::move(code_);
    }
    return std::nullopt;
  }

 private:
  // A literal, or the slot of a variable or a temporary.
  struct Operand {
    bool literal = false;
    double number = 0.0;
    std::uint8_t slot = 0;
  };

  const Node& node(int index) const { return region_.nodes[static_cast<std::size_t>(index)]; }

  static std::uint8_t temporary(std::size_t depth) { return static_cast<std::uint8_t>(kVariableCount + depth); }
  // The first temporary free after a left operand that took those from
  // `depth` on: the right operand's.
  static std::size_t after(const Operand& left, std::size_t depth) {
    return !left.literal && left.slot >= kVariableCount ? depth + 1 : depth;
  }

  // The operand node `index` stands for, its code emitted first when it is
  // an operator (its result in the temporary of `depth`).
  std::optional<Operand> operand(int index, std::size_t depth) {
    const Node& leaf = node(index);
    switch (leaf.kind) {
      case Node::Kind::kNumber:
        return Operand{.literal = true, .number = leaf.number};
      case Node::Kind::kVariable:
        return Operand{.slot = leaf.variable};
      case Node::Kind::kBinary:
        if (depth >= kTemporaryCount || !binary(leaf, temporary(depth), depth)) return std::nullopt;
        return Operand{.slot = temporary(depth)};
      default:
        return std::nullopt;
    }
  }

  // An operator whose result goes to `target`; its operands use the
  // temporaries from `depth` on (the left one's result kept in the first of
  // them while the right one is worked out).
  bool binary(const Node& value, std::uint8_t target, std::size_t depth) {
    const std::optional<Operand> left = operand(value.left, depth);
    const std::optional<Operand> right = left ? operand(value.right, after(*left, depth)) : std::nullopt;
    if (!right) return false;
    return emit(arithmetic_opcode(Opcode::kLET_ADD_VK, value.symbol), arithmetic_opcode(Opcode::kLET_ADD_VV, value.symbol),
                arithmetic_opcode(Opcode::kLET_ADD_KV, value.symbol), *left, *right, target, depth);
  }

  // The form of a family for its operands (vk: variable and literal, vv,
  // kv); two literals, the left one first put in the temporary of `depth`.
  bool emit(Opcode vk, Opcode vv, Opcode kv, Operand left, Operand right, std::uint8_t target, std::size_t depth) {
    const bool branch = format_of(vk) == OperandFormat::kFUSED_IF_VK;
    if (left.literal && right.literal) {
      if (depth >= kTemporaryCount) return false;
      code_.push_back(make_number(Opcode::kLET_NUMBER, left.number, temporary(depth)));
      left = Operand{.slot = temporary(depth)};
    }
    Instruction instruction;
    if (right.literal) {
      instruction = make_number(vk, right.number, branch ? left.slot : target);
      if (!branch) instruction.b = left.slot;
    } else if (left.literal) {
      instruction = make_number(kv, left.number, branch ? right.slot : target);
      if (!branch) instruction.b = right.slot;
    } else {
      instruction = branch ? make(vv, left.slot) : make(vv, target, left.slot);
      instruction.c = right.slot;
    }
    code_.push_back(instruction);
    return true;
  }

  const Region& region_;
  Code code_;
};

// Lays a line's generic code out for the image: the way through it that
// takes every IF as true goes on the straight path, every other way to the
// side part; fused forms take the place of the calls they stand for, which
// go to the side part as their fallback. The straight path runs only with
// the value stack empty: wherever calls that were not fused are followed by
// a fused form, a jump or the line's end, a GUARD makes sure of it, and a
// fallback ends with a RESUME that does the same.
class Layout {
 public:
  explicit Layout(const Code& generic) : generic_(generic), place_of_(generic.size(), kUnplaced) {}

  void run(CompiledLine& line) {
    // The ways through the IFs, in the order lay_out left them: the first
    // one goes straight, each other one begins where an IF_FALSE goes.
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < generic_.size(); ++i) {
      if (generic_[i].op == Opcode::kIF_FALSE) starts.push_back(generic_[i].target());
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (const std::size_t start : starts) emit_way(start, start == 0);
    for (const Patch& patch : patches_) code(patch.stream)[patch.at].target_place = place_of_[patch.generic];
    // The fallbacks follow the other ways in the side part.
    const auto offset = static_cast<CodePlace>(side_.size());
    auto moved = [offset](CodePlace& place) {
      if (place != kLineEnd && (place & kSidePlace) == 0 && (place & kStubPlace) != 0) {
        place = ((place & ~kStubPlace) + offset) | kSidePlace;
      }
    };
    for (Code* code : {&straight_, &side_, &stubs_}) {
      for (Instruction& instruction : *code) {
        moved(instruction.target_place);
        moved(instruction.fallback_place);
      }
    }
    side_.insert(side_.end(), stubs_.begin(), stubs_.end());
    line.straight = std::move(straight_);
    line.side = std::move(side_);
    line.moves_cursor = calls_moving_cursor(line.straight) || calls_moving_cursor(line.side);
  }

 private:
  static constexpr CodePlace kUnplaced = ~CodePlace{0};
  // While the line is laid out, the fallbacks are kept apart from the
  // other ways, so that each way's code stays together.
  static constexpr CodePlace kStubPlace = CodePlace{1} << 30;
  enum class Stream { kStraight, kSide, kStubs };

  struct Patch {
    Stream stream;
    std::size_t at;
    std::size_t generic;  // the target is where this generic instruction was placed
  };

  static bool calls_moving_cursor(const Code& code) {
    for (const Instruction& instruction : code) {
      if (instruction.op == Opcode::kCALL && has_trait(action_traits(instruction.slot()), ActionTraits::kMovesCursor)) {
        return true;
      }
    }
    return false;
  }

  static Stream stream_of(bool side) { return side ? Stream::kSide : Stream::kStraight; }
  Code& code(Stream stream) {
    switch (stream) {
      case Stream::kStraight:
        return straight_;
      case Stream::kSide:
        return side_;
      case Stream::kStubs:
        break;
    }
    return stubs_;
  }
  Code& code(bool side) { return code(stream_of(side)); }
  CodePlace here(Stream stream) {
    const auto size = static_cast<CodePlace>(code(stream).size());
    switch (stream) {
      case Stream::kStraight:
        return size;
      case Stream::kSide:
        return size | kSidePlace;
      case Stream::kStubs:
        break;
    }
    return size | kStubPlace;
  }
  CodePlace here(bool side) { return here(stream_of(side)); }
  // Appends an instruction whose target is the place of generic instruction
  // `generic`, known once everything is laid out.
  void push_to_generic(Stream stream, Instruction instruction, std::size_t generic) {
    patches_.push_back(Patch{stream, code(stream).size(), generic});
    code(stream).push_back(instruction);
  }

  bool is_call(std::size_t i, int slot) const {
    return i < generic_.size() && generic_[i].op == Opcode::kCALL && generic_[i].slot() == slot && generic_[i].kind() == 0;
  }

  // A way through the line, from generic instruction `start` to its END.
  void emit_way(std::size_t start, bool straight) {
    const bool side = !straight;
    // A way that is only the end of the line needs no code of its own.
    if (side && generic_[start].op == Opcode::kEND && !guarded_ways_.contains(start)) {
      place_of_[start] = kLineEnd;
      return;
    }
    place_of_[start] = here(side);
    // Calls not fused may have left values behind them.
    bool unguarded = guarded_ways_.contains(start);
    for (std::size_t i = start;;) {
      const Instruction& instruction = generic_[i];
      if (instruction.op == Opcode::kEND) {
        if (unguarded) code(side).push_back(make_extra(Opcode::kGUARD, static_cast<std::uint32_t>(i)));
        if (side) code(side).push_back(make_jump(Opcode::kJUMP, kLineEnd));
        return;
      }
      if (instruction.op == Opcode::kBOUNDARY) {
        ++i;
        continue;
      }
      const std::size_t fused_end = fuse_at(i, side, unguarded);
      if (fused_end != i) {
        unguarded = false;
        i = fused_end;
        continue;
      }
      if (instruction.op == Opcode::kIF_FALSE) {
        guarded_ways_.insert(instruction.target());
        push_to_generic(stream_of(side), instruction, instruction.target());
      } else {
        code(side).push_back(instruction);
      }
      unguarded = true;
      ++i;
    }
  }

  // Before a fused form, a jump or the line's end: values left by calls
  // send the rest of the line to its generic code.
  void guard(bool side, bool unguarded, std::size_t generic) {
    if (unguarded) code(side).push_back(make_extra(Opcode::kGUARD, static_cast<std::uint32_t>(generic)));
  }

  // The fallback of a fused form that stands for generic [start, end) and
  // will take `length` instructions where the code goes on: the calls, then
  // back to right after the fused form. An IF among the calls goes, when
  // false, to where the line's false way was placed.
  CodePlace emit_fallback(std::size_t start, std::size_t end, bool side, std::size_t length) {
    const CodePlace fallback = here(Stream::kStubs);
    std::size_t false_way = 0;
    std::size_t branch_at = 0;
    bool has_branch = false;
    for (std::size_t i = start; i < end; ++i) {
      const Instruction& instruction = generic_[i];
      if (instruction.op == Opcode::kBOUNDARY) continue;
      if (instruction.op == Opcode::kIF_FALSE) {
        has_branch = true;
        false_way = instruction.target();
        branch_at = stubs_.size();
      }
      stubs_.push_back(instruction);
    }
    const std::size_t resume = stubs_.size();
    stubs_.push_back(make_extra(Opcode::kRESUME, static_cast<std::uint32_t>(end)));
    if (has_branch) {
      stubs_[branch_at].target_place = here(Stream::kStubs);
      push_to_generic(Stream::kStubs, make_extra(Opcode::kRESUME, static_cast<std::uint32_t>(false_way)), false_way);
    }
    // The fused form comes next where the code goes on.
    stubs_[resume].target_place = here(side) + static_cast<CodePlace>(length);
    return fallback;
  }

  // Emits a fused form at generic i, when one fits; answers where the
  // generic code goes on after it, or i when nothing was fused.
  std::size_t fuse_at(std::size_t i, bool side, bool unguarded) {
    const Instruction& instruction = generic_[i];
    // A jump or a call to a literal line, RETURN and END, each the last
    // statement of its way through the line. (A stored text can hold more
    // statements after a jump, behind a carriage return: they run before the
    // run goes where the jump sent it, so such a jump stays a call.)
    auto ends_way = [&](std::size_t after) { return after < generic_.size() && generic_[after].op == Opcode::kEND; };
    if (instruction.op == Opcode::kPUSH_NUMBER && ends_way(i + 2) &&
        (is_call(i + 1, LB_ACTION_GOTO_LINE) || is_call(i + 1, LB_ACTION_GOSUB_LINE))) {
      guard(side, unguarded, i);
      Instruction jump = make(generic_[i + 1].slot() == LB_ACTION_GOTO_LINE ? Opcode::kGOTO : Opcode::kGOSUB);
      jump.bits = to_line_number(instruction.number());
      code(side).push_back(jump);
      return i + 2;
    }
    if (ends_way(i + 1) && (is_call(i, LB_ACTION_RETURN_FROM_GOSUB) || is_call(i, LB_ACTION_END_PROGRAM))) {
      guard(side, unguarded, i);
      code(side).push_back(make(instruction.slot() == LB_ACTION_RETURN_FROM_GOSUB ? Opcode::kRETURN : Opcode::kEND_RUN));
      return i + 1;
    }
    if (instruction.op == Opcode::kPUSH_STRING && i + 1 < generic_.size() && generic_[i + 1].op == Opcode::kPRINT &&
        generic_[i + 1].kind() == 0) {
      guard(side, unguarded, i);
      code(side).push_back(make_extra(Opcode::kPRINT_TEXT, instruction.text(), static_cast<std::uint8_t>(generic_[i + 1].follow())));
      return i + 2;
    }
    // The closing call of PRINT, when nothing can be waiting on the stack.
    if (instruction.op == Opcode::kPRINT && instruction.kind() == 0 && !unguarded) {
      code(side).push_back(make(Opcode::kPRINT_END, static_cast<std::uint8_t>(instruction.follow())));
      return i + 1;
    }
    if (instruction.op == Opcode::kPUSH_VAR && instruction.use() == LB_VARIABLE_TARGET &&
        (is_call(i + 1, LB_ACTION_INCREMENT_VARIABLE) || is_call(i + 1, LB_ACTION_DECREMENT_VARIABLE))) {
      guard(side, unguarded, i);
      const bool up = generic_[i + 1].slot() == LB_ACTION_INCREMENT_VARIABLE;
      emit_fused(make(up ? Opcode::kINC_VAR : Opcode::kDEC_VAR, instruction.variable()), i, i + 2, side);
      return i + 2;
    }
    if (instruction.op == Opcode::kPUSH_VAR || instruction.op == Opcode::kPUSH_NUMBER ||
        (instruction.op == Opcode::kOPERATOR && instruction.symbol() == '~')) {
      if (std::optional<Region> region = read_region(generic_, i); region && emit_region(*region, i, side, unguarded)) {
        return region->end;
      }
    }
    return i;
  }

  // A fused instruction for generic [start, end), with its fallback.
  void emit_fused(Instruction fused, std::size_t start, std::size_t end, bool side) {
    fused.fallback_place = emit_fallback(start, end, side, 1);
    code(side).push_back(fused);
  }

  // A region: one fused instruction when it is small enough, otherwise
  // EXPR, its steps and its root. Answers false when it cannot be laid out
  // (its steps would not fit the stack of numbers).
  bool emit_region(const Region& region, std::size_t start, bool side, bool unguarded) {
    const bool branch = region.root.kind == Root::Kind::kBranch;
    if (std::optional<Instruction> fused = fused_form(region)) {
      guard(side, unguarded, start);
      // LET V = K needs no fallback: nothing of it can fail.
      if (fused->op == Opcode::kLET_NUMBER) {
        code(side).push_back(*fused);
      } else {
        emit_fused(*fused, start, region.end, side);
      }
      if (branch) patches_.push_back(Patch{stream_of(side), code(side).size() - 1, region.root.false_target});
      return true;
    }
    if (std::optional<Code> three = ThreeAddress(region).code()) {
      guard(side, unguarded, start);
      const CodePlace fallback = emit_fallback(start, region.end, side, three->size());
      for (Instruction& instruction : *three) {
        // (LET V = K has no check, hence no fallback.)
        if (instruction.op != Opcode::kLET_NUMBER) instruction.fallback_place = fallback;
        code(side).push_back(instruction);
      }
      if (branch) patches_.push_back(Patch{stream_of(side), code(side).size() - 1, region.root.false_target});
      return true;
    }
    Code steps;
    const std::size_t depth = emit_steps(region, region.root.value, steps);
    Opcode begin = Opcode::kEXPR_VAR;
    switch (steps.front().op) {
      case Opcode::kREGION_VAR:
        break;
      case Opcode::kREGION_NEG_VAR:
        begin = Opcode::kEXPR_NEG_VAR;
        break;
      case Opcode::kREGION_NUMBER:
        begin = Opcode::kEXPR_NUMBER;
        break;
      default:
        return false;
    }
    if (depth > ValueStack::kCapacity) return false;
    guard(side, unguarded, start);
    steps.front().op = begin;
    // The fallback comes first, so that the region's code stays together;
    // it resumes after the steps and the root.
    steps.front().fallback_place = emit_fallback(start, region.end, side, steps.size() + 1);
    for (const Instruction& step : steps) code(side).push_back(step);
    switch (region.root.kind) {
      case Root::Kind::kStore:
        code(side).push_back(make(Opcode::kREGION_STORE, region.root.target));
        break;
      case Root::Kind::kPrint:
        code(side).push_back(make(Opcode::kREGION_PRINT, region.root.mode));
        break;
      case Root::Kind::kBranch: {
        const Node& compare = region.nodes[static_cast<std::size_t>(region.root.value)];
        push_to_generic(stream_of(side), make(relation_opcode(Opcode::kREGION_BRANCH_LT, compare.relation)),
                        region.root.false_target);
        break;
      }
    }
    return true;
  }

  const Code& generic_;
  std::vector<CodePlace> place_of_;
  std::set<std::size_t> guarded_ways_;
  std::vector<Patch> patches_;
  Code straight_;
  Code side_;
  Code stubs_;
};

}  // namespace

CompiledLine compile_line(std::string_view text) {
  CompiledLine line;
  line.begins_with_goto = begins_with_goto(text);
  Recorder recorder(text, line);
  Code generic;
  lay_out(recorder, {}, 0, generic);
  if (recorder.too_many_ways()) {
    line.runs_from_text = true;
    line.texts.clear();
    return line;
  }
  for (const Instruction& instruction : generic) {
    if (instruction.op != Opcode::kCALL) continue;
    const ActionTraits traits = action_traits(instruction.a);
    line.runs_lines = line.runs_lines || has_trait(traits, ActionTraits::kRunsLines);
    line.edits_program = line.edits_program || has_trait(traits, ActionTraits::kEditsProgram);
    line.waits = line.waits || has_trait(traits, ActionTraits::kWaits);
  }
  Layout(generic).run(line);
  line.generic = std::move(generic);
  line.generic.shrink_to_fit();
  line.straight.shrink_to_fit();
  line.side.shrink_to_fit();
  line.texts.shrink_to_fit();
  return line;
}

}  // namespace basic
