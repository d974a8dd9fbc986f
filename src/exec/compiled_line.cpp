#include "exec/compiled_line.h"

#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "exec/console.h"
#include "exec/evaluation.h"
#include "exec/flow.h"
#include "exec/operands.h"
#include "lexer/tokenizer.h"
#include "parser/parser.h"
#include "program/program_store.h"
#include "shell/interpreter.h"

namespace basic {

namespace {

// Calls that change nothing, whatever the state of the interpreter.
bool has_no_effect(int slot, const ActionArgs& args) {
  switch (slot) {
    case LB_ACTION_PUSH_VARIABLE:
    case LB_ACTION_PUSH_STRING:
    case LB_ACTION_PUSH_NUMBER:
    case LB_ACTION_PUSH_RANDOM:
    case LB_ACTION_APPLY_RELOP:
      return args.kind != 0;
    case LB_ACTION_APPLY_OPERATOR:
      switch (args.symbol) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '^':
        case '~':
          return args.kind != 0;
        default:
          return true;
      }
    case LB_ACTION_REMARK:
      return true;
    default:
      return false;
  }
}

// Parses a line with an action table that records the calls instead of
// making them, taking the outcome of each IF from a script.
class Recorder {
 public:
  Recorder(Interpreter& interpreter, std::string_view text, CompiledLine& line)
      : interpreter_(interpreter), text_(text), line_(line) {
    for (std::size_t slot = 0; slot < kActionSlotCount; ++slot) {
      table_.slots[slot] = [this, slot](Interpreter&, const ActionArgs& args) { on_call(static_cast<int>(slot), args); };
    }
  }

  // The calls of one way through the line: the n-th IF takes script[n], and
  // true past the end of the script. `decisions` receives every outcome.
  std::vector<CompiledOp> record(const std::vector<bool>& script, std::vector<bool>& decisions) {
    script_ = &script;
    decisions_ = &decisions;
    decisions.clear();
    calls_.clear();
    Parser parser(interpreter_, table_);
    parser.set_boundary_hook([this] { calls_.push_back(CompiledOp{.kind = CompiledOp::Kind::kBoundary}); });
    tokenize(text_, parser.tokens(), interpreter_.language);
    parser.parse_line();
    return std::move(calls_);
  }

 private:
  void on_call(int slot, const ActionArgs& args) {
    if (slot == LB_ACTION_IF_CONDITION && args.kind == 0) {
      const std::size_t index = decisions_->size();
      const bool truth = index < script_->size() ? (*script_)[index] : true;
      decisions_->push_back(truth);
      if (args.flag != nullptr) *args.flag = truth;
      calls_.push_back(CompiledOp{.kind = CompiledOp::Kind::kBranch, .slot = static_cast<std::uint8_t>(slot)});
      return;
    }
    if (has_no_effect(slot, args)) return;
    CompiledOp op{.kind = CompiledOp::Kind::kAction, .slot = static_cast<std::uint8_t>(slot), .args = args};
    op.args.flag = nullptr;
    op.args.line = nullptr;
    if (!args.text.empty()) op.args.text = *line_.texts.emplace_back(std::make_unique<const std::string>(args.text));
    calls_.push_back(op);
  }

  Interpreter& interpreter_;
  std::string_view text_;
  CompiledLine& line_;
  ActionTable table_;
  const std::vector<bool>* script_ = nullptr;
  std::vector<bool>* decisions_ = nullptr;
  std::vector<CompiledOp> calls_;
};

// Lays out the way through the line that `script` chooses, from its call
// `skip` on (the calls before it are already laid out), then every way that
// leaves it at an IF beyond the script.
void lay_out(Recorder& recorder, const std::vector<bool>& script, std::size_t skip, CompiledLine& line) {
  std::vector<bool> decisions;
  const std::vector<CompiledOp> calls = recorder.record(script, decisions);
  struct Pending {
    std::size_t branch;
    std::vector<bool> script;
    std::size_t skip;
  };
  std::vector<Pending> pending;
  std::size_t decision = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const bool is_branch = calls[i].kind == CompiledOp::Kind::kBranch;
    if (i >= skip) {
      line.ops.push_back(calls[i]);
      if (is_branch && decision >= script.size()) {
        std::vector<bool> other(decisions.begin(), decisions.begin() + static_cast<std::ptrdiff_t>(decision));
        other.push_back(false);
        pending.push_back(Pending{line.ops.size() - 1, std::move(other), i + 1});
      }
    }
    if (is_branch) ++decision;
  }
  line.ops.push_back(CompiledOp{.kind = CompiledOp::Kind::kEnd});
  for (Pending& branch : pending) {
    line.ops[branch.branch].target = static_cast<std::uint32_t>(line.ops.size());
    lay_out(recorder, branch.script, branch.skip, line);
  }
}

// Ops a region may hold; an assignment or an IF only as its last op.
enum class RegionRole { kNone, kInside, kLast };

RegionRole region_role(const CompiledOp& op) {
  if (op.kind == CompiledOp::Kind::kBranch) return op.function == &if_condition ? RegionRole::kLast : RegionRole::kNone;
  if (op.kind != CompiledOp::Kind::kAction || op.args.kind != 0) return RegionRole::kNone;
  switch (op.slot) {
    case LB_ACTION_PUSH_VARIABLE:
      return op.function == &push_variable && op.args.symbol >= 'A' && op.args.symbol <= 'Z' &&
                     (op.args.mode == LB_VARIABLE_VALUE || op.args.mode == LB_VARIABLE_TARGET)
                 ? RegionRole::kInside
                 : RegionRole::kNone;
    case LB_ACTION_PUSH_NUMBER:
      return op.function == &push_number ? RegionRole::kInside : RegionRole::kNone;
    case LB_ACTION_APPLY_OPERATOR:
      return op.function == &apply_operator ? RegionRole::kInside : RegionRole::kNone;
    case LB_ACTION_APPLY_RELOP:
      return op.function == &apply_relop && op.args.mode >= 0 && op.args.mode <= 5 ? RegionRole::kInside
                                                                                  : RegionRole::kNone;
    case LB_ACTION_LET_ASSIGN:
      return op.function == &let_assign ? RegionRole::kLast : RegionRole::kNone;
    default:
      return RegionRole::kNone;
  }
}

RegionStep region_step(const CompiledOp& op) {
  using Code = RegionStep::Code;
  if (op.kind == CompiledOp::Kind::kBranch) return RegionStep{Code::kBranch, 0, op.target, 0.0};
  const ActionArgs& args = op.args;
  switch (op.slot) {
    case LB_ACTION_PUSH_VARIABLE:
      return RegionStep{args.mode == LB_VARIABLE_VALUE ? Code::kPushValue : Code::kPushTarget,
                        static_cast<std::uint8_t>(args.symbol - 'A'), 0, 0.0};
    case LB_ACTION_PUSH_NUMBER:
      return RegionStep{Code::kPushNumber, 0, 0, args.number};
    case LB_ACTION_APPLY_RELOP:
      return RegionStep{Code::kCompare, static_cast<std::uint8_t>(args.mode), 0, 0.0};
    case LB_ACTION_LET_ASSIGN:
      return RegionStep{Code::kAssign, 0, 0, 0.0};
    default:
      break;
  }
  switch (args.symbol) {
    case '~':
      return RegionStep{Code::kSign, 0, 0, 0.0};
    case '+':
      return RegionStep{Code::kAdd, 0, 0, 0.0};
    case '-':
      return RegionStep{Code::kSubtract, 0, 0, 0.0};
    case '*':
      return RegionStep{Code::kMultiply, 0, 0, 0.0};
    case '/':
      return RegionStep{Code::kDivide, 0, 0, 0.0};
    default:
      return RegionStep{Code::kPower, 0, 0, 0.0};
  }
}

// Follows the region that `first` starts through its steps with the kind
// of each value instead of the value. When every step finds the operands it
// needs, the region is marked typed and its leftovers recorded.
void type_region(CompiledLine& line, CompiledOp& first) {
  using Code = RegionStep::Code;
  // The kind of each value: a variable letter, kLeftNumber or kLeftTruth;
  // and where in `typed` the step that pushed it stands (npos if fused).
  std::vector<char> kinds;
  std::vector<std::size_t> pushed_by;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<RegionStep> typed;
  auto is_operand = [](char kind) { return kind != CompiledLine::kLeftTruth; };
  // An operator fused with the literal or variable pushed just before it.
  auto fused = [](Code code, Code pushed) -> Code {
    const bool number = pushed == Code::kPushNumber;
    switch (code) {
      case Code::kAdd:
        return number ? Code::kAddNumber : Code::kAddValue;
      case Code::kSubtract:
        return number ? Code::kSubtractNumber : Code::kSubtractValue;
      case Code::kMultiply:
        return number ? Code::kMultiplyNumber : Code::kMultiplyValue;
      case Code::kDivide:
        return number ? Code::kDivideNumber : Code::kDivideValue;
      case Code::kPower:
        return number ? Code::kPowerNumber : Code::kPower;
      default:
        return number ? Code::kCompareNumber : Code::kCompareValue;
    }
  };
  for (std::size_t index = first.region_code;; ++index) {
    const RegionStep& step = line.region_steps[index];
    switch (step.code) {
      case Code::kPushValue:
      case Code::kPushTarget:
        kinds.push_back(static_cast<char>('A' + step.detail));
        pushed_by.push_back(typed.size());
        typed.push_back(step);
        break;
      case Code::kPushNumber:
        // With nothing of the region beneath it, the number would take a
        // sign marker from the value stack; the region is checked for one.
        kinds.push_back(CompiledLine::kLeftNumber);
        pushed_by.push_back(typed.size());
        typed.push_back(step);
        break;
      case Code::kAdd:
      case Code::kSubtract:
      case Code::kMultiply:
      case Code::kDivide:
      case Code::kPower:
      case Code::kCompare: {
        if (kinds.size() < 2 || !is_operand(kinds[kinds.size() - 1]) || !is_operand(kinds[kinds.size() - 2])) return;
        const std::size_t right = pushed_by.back();
        const Code pushed = right == typed.size() - 1 ? typed.back().code : Code::kDone;
        kinds.pop_back();
        pushed_by.pop_back();
        kinds.back() = step.code == Code::kCompare ? CompiledLine::kLeftTruth : CompiledLine::kLeftNumber;
        pushed_by.back() = kNone;
        if ((pushed == Code::kPushNumber || pushed == Code::kPushValue) &&
            !(pushed == Code::kPushValue && step.code == Code::kPower)) {
          RegionStep& operand = typed.back();
          operand.code = fused(step.code, pushed);
          if (step.code == Code::kCompare) operand.target = step.detail;
        } else {
          typed.push_back(step);
        }
        break;
      }
      case Code::kAssign: {
        if (kinds.size() < 2 || !is_operand(kinds[kinds.size() - 1])) return;
        const char target = kinds[kinds.size() - 2];
        if (target == CompiledLine::kLeftNumber || target == CompiledLine::kLeftTruth) return;
        const std::size_t target_step = pushed_by[pushed_by.size() - 2];
        kinds.resize(kinds.size() - 2);
        pushed_by.resize(pushed_by.size() - 2);
        RegionStep store{Code::kAssign, static_cast<std::uint8_t>(target - 'A'), 0, 0.0};
        if (target_step != kNone && kinds.empty()) {
          // Nothing beneath the target: its push can go, the value is stored.
          typed.erase(typed.begin() + static_cast<std::ptrdiff_t>(target_step));
          store.code = Code::kStore;
        }
        typed.push_back(store);
        break;
      }
      case Code::kBranch:
        if (kinds.empty() || kinds.back() != CompiledLine::kLeftTruth) return;
        kinds.pop_back();
        pushed_by.pop_back();
        typed.push_back(step);
        break;
      case Code::kDone:
        typed.push_back(step);
        break;
      default:
        return;  // a unary minus: only regions without one are typed
    }
    if (step.code == Code::kAssign || step.code == Code::kBranch || step.code == Code::kDone) break;
  }
  // The typed steps are never longer than the steps they replace.
  std::copy(typed.begin(), typed.end(), line.region_steps.begin() + first.region_code);
  first.region_typed = true;
  first.region_leftover = static_cast<std::uint32_t>(line.region_leftovers.size());
  first.region_leftovers = static_cast<std::uint8_t>(kinds.size());
  line.region_leftovers.insert(line.region_leftovers.end(), kinds.begin(), kinds.end());
}

void mark_regions(CompiledLine& line) {
  std::size_t i = 0;
  while (i < line.ops.size()) {
    std::size_t end = i;
    std::uint32_t pushes = 0;
    bool signs = false;
    while (end < line.ops.size()) {
      const RegionRole role = region_role(line.ops[end]);
      if (role == RegionRole::kNone) break;
      const RegionStep::Code code = region_step(line.ops[end]).code;
      pushes += code == RegionStep::Code::kPushValue || code == RegionStep::Code::kPushTarget ||
                code == RegionStep::Code::kPushNumber || code == RegionStep::Code::kSign;
      signs = signs || code == RegionStep::Code::kSign;
      ++end;
      if (role == RegionRole::kLast) break;
    }
    if (end - i < 2) {
      i = end > i ? end : i + 1;
      continue;
    }
    CompiledOp& first = line.ops[i];
    first.region_end = static_cast<std::uint32_t>(end);
    first.region_code = static_cast<std::uint32_t>(line.region_steps.size());
    first.region_pushes = pushes;
    first.region_signs = signs;
    for (std::size_t op = i; op < end; ++op) line.region_steps.push_back(region_step(line.ops[op]));
    const RegionStep::Code last = line.region_steps.back().code;
    if (last != RegionStep::Code::kAssign && last != RegionStep::Code::kBranch) line.region_steps.push_back(RegionStep{});
    if (!signs) type_region(line, first);
    i = end;
  }
}

// Whether a typed region is one that a quick op can run: `LET V = X`,
// `LET V = X op Y` or `IF X relop Y`, leaving nothing on the value stack.
// Fills in the quick op's operands when it is.
bool mark_quick(const CompiledLine& line, CompiledOp& op) {
  using Code = RegionStep::Code;
  if (!op.region_typed || op.region_leftovers != 0) return false;
  const RegionStep* step = line.region_steps.data() + op.region_code;
  if (step->code == Code::kPushValue) {
    op.quick_left = step->detail;
  } else if (step->code == Code::kPushNumber) {
    op.quick_left_number = step->number;
  } else {
    return false;
  }
  ++step;
  if (step->code == Code::kStore) {
    op.quick_symbol = '=';
    op.quick_store = step->detail;
    return true;
  }
  switch (step->code) {
    case Code::kAddNumber:
    case Code::kAddValue:
      op.quick_symbol = '+';
      break;
    case Code::kSubtractNumber:
    case Code::kSubtractValue:
      op.quick_symbol = '-';
      break;
    case Code::kMultiplyNumber:
    case Code::kMultiplyValue:
      op.quick_symbol = '*';
      break;
    case Code::kDivideNumber:
    case Code::kDivideValue:
      op.quick_symbol = '/';
      break;
    case Code::kCompareNumber:
    case Code::kCompareValue:
      op.quick_symbol = '?';
      op.quick_relop = static_cast<std::uint8_t>(step->target);
      break;
    default:
      return false;
  }
  const bool literal = step->code == Code::kAddNumber || step->code == Code::kSubtractNumber ||
                       step->code == Code::kMultiplyNumber || step->code == Code::kDivideNumber ||
                       step->code == Code::kCompareNumber;
  if (literal) {
    op.quick_right_number = step->number;
  } else {
    op.quick_right = step->detail;
  }
  const RegionStep& last = step[1];
  if (op.quick_symbol == '?') {
    if (last.code != Code::kBranch) return false;
    op.quick_false = last.target;
    return true;
  }
  if (last.code != Code::kStore) return false;
  op.quick_store = last.detail;
  return true;
}

// A number literal followed by the GOTO or GOSUB that takes it.
void mark_jumps(CompiledLine& line) {
  for (std::size_t i = 0; i + 1 < line.ops.size(); ++i) {
    CompiledOp& number = line.ops[i];
    const CompiledOp& jump = line.ops[i + 1];
    if (number.kind != CompiledOp::Kind::kAction || number.function != &push_number || number.args.kind != 0 ||
        jump.kind != CompiledOp::Kind::kAction || jump.args.kind != 0 || number.region_end != 0) {
      continue;
    }
    if (jump.function == &goto_line) number.jump = CompiledOp::Jump::kGoto;
    if (jump.function == &gosub_line) number.jump = CompiledOp::Jump::kGosub;
  }
}

// Whether a sign marker tops the value stack: the next operand pushed or
// taken would take it.
bool sign_marker_on_top(const ValueStack& stack) {
  const Token* top = stack.top();
  return top != nullptr && top->type == LB_TOKEN_NEG;
}

// Whether the region that starts at `op` can be worked out on plain
// numbers as far as the value stack goes: it has room for everything the
// calls would push, and no sign marker is waiting on it.
bool region_may_start(const ValueStack& stack, const CompiledOp& op) {
  return stack.count() + op.region_pushes <= ValueStack::kCapacity && !sign_marker_on_top(stack);
}

// GOTO or GOSUB to a number literal, as the two calls would do it. Answers
// false when a sign marker on the value stack would change what they do.
bool run_jump(Interpreter& interpreter, const CompiledOp& op) {
  if (sign_marker_on_top(interpreter.value_stack)) return false;
  ProgramStore& program = interpreter.program;
  if (op.jump_revision != program.revision()) {
    op.jump_line = program.find(to_line_number(op.args.number));
    op.jump_revision = program.revision();
  }
  if (op.jump == CompiledOp::Jump::kGoto) {
    goto_found_line(interpreter, op.jump_line);
  } else {
    gosub_found_line(interpreter, op.jump_line);
  }
  return true;
}

// The operator character of an arithmetic step.
char symbol_of(RegionStep::Code code) {
  switch (code) {
    case RegionStep::Code::kAdd:
      return '+';
    case RegionStep::Code::kSubtract:
      return '-';
    case RegionStep::Code::kMultiply:
      return '*';
    case RegionStep::Code::kDivide:
      return '/';
    default:
      return '^';
  }
}

// One value-stack entry of a region: a sign marker, a number, a variable
// reference or a truth value, without the token around it. The type, letter
// and truth share one word, written and read whole (a word read back from
// several smaller writes stalls the processor). A variable's value is read
// when it is pushed: nothing in a region assigns before its last step.
struct Entry {
  std::uint64_t tag;
  double number;

  static Entry make(TokenType type, std::uint8_t letter, bool truth, double number) {
    return Entry{static_cast<std::uint64_t>(type) | static_cast<std::uint64_t>(letter) << 8 |
                     static_cast<std::uint64_t>(truth) << 16,
                 number};
  }
  TokenType type() const { return static_cast<TokenType>(tag & 0xff); }
  char letter() const { return static_cast<char>((tag >> 8) & 0xff); }
  bool truth() const { return ((tag >> 16) & 1) != 0; }
  bool is_operand() const { return type() == LB_TOKEN_NUMBER || type() == LB_TOKEN_VAR; }
};

// `Signs` tells whether the region holds a unary minus: without one no
// sign marker can turn up, and taking a sign is always +1.
template <bool Signs>
class Region {
 public:
  explicit Region(Interpreter& interpreter) : interpreter_(interpreter) {}

  // Works out the region that starts at `op`. Answers false, having changed
  // nothing, when its calls must be made one by one instead; otherwise
  // leaves in `next` the op to go on with.
  bool run(const CompiledLine& line, const CompiledOp& op, std::size_t& next) {
    using Code = RegionStep::Code;
    if (!region_may_start(interpreter_.value_stack, op)) return false;
    const VariableTable& variables = interpreter_.variables;
    for (const RegionStep* step = line.region_steps.data() + op.region_code;; ++step) {
      switch (step->code) {
        case Code::kPushValue:
          if (!variables.is_set[step->detail]) return false;
          entries_[count_++] = Entry::make(LB_TOKEN_VAR, step->detail, false, variables.value[step->detail]);
          break;
        case Code::kPushTarget:
          entries_[count_++] = Entry::make(LB_TOKEN_VAR, step->detail, false, variables.value[step->detail]);
          break;
        case Code::kPushNumber: {
          const int sign = take_sign();
          entries_[count_++] = Entry::make(LB_TOKEN_NUMBER, 0, false, sign * step->number);
          break;
        }
        case Code::kSign:
          entries_[count_++] = Entry::make(LB_TOKEN_NEG, 0, false, 0.0);
          break;
        case Code::kAdd:
        case Code::kSubtract:
        case Code::kMultiply:
        case Code::kDivide:
        case Code::kPower:
          if (!apply(step->code)) return false;
          break;
        case Code::kCompare:
          if (!compare(step->detail)) return false;
          break;
        case Code::kAssign: {
          if (count_ == 0) return false;
          const Entry value = entries_[--count_];
          const int sign = take_sign();
          if (value.is_operand()) {
            if (count_ == 0) return false;
            const Entry target = entries_[--count_];
            if (target.type() == LB_TOKEN_VAR) {
              const auto slot = static_cast<std::size_t>(target.letter());
              interpreter_.variables.value[slot] = sign * value.number;
              interpreter_.variables.is_set[slot] = true;
            }
          }
          spill();
          next = op.region_end;
          return true;
        }
        case Code::kBranch: {
          if (count_ == 0) return false;
          const Entry condition = entries_[--count_];
          spill();
          next = condition.type() == LB_TOKEN_BOOLEAN && condition.truth() ? op.region_end : step->target;
          return true;
        }
        case Code::kDone:
          spill();
          next = op.region_end;
          return true;
        default:
          return false;  // the steps of typed regions are not run here
      }
    }
  }

 private:
  int take_sign() {
    if constexpr (Signs) {
      if (count_ > 0 && entries_[count_ - 1].type() == LB_TOKEN_NEG) {
        --count_;
        return -1;
      }
    }
    return 1;
  }

  // Both operands of an operator, as the evaluation actions take them.
  bool take_operands(double& left, double& right) {
    if (count_ == 0) return false;
    const Entry right_entry = entries_[--count_];
    const int right_sign = take_sign();
    if (count_ == 0) return false;
    const Entry left_entry = entries_[--count_];
    const int left_sign = take_sign();
    if (!right_entry.is_operand() || !left_entry.is_operand()) return false;
    left = left_sign * left_entry.number;
    right = right_sign * right_entry.number;
    return true;
  }

  bool apply(RegionStep::Code code) {
    double left = 0.0;
    double right = 0.0;
    if (!take_operands(left, right)) return false;
    if (code == RegionStep::Code::kDivide && is_zero_divisor(right)) return false;
    entries_[count_++] = Entry::make(LB_TOKEN_NUMBER, 0, false, arithmetic(symbol_of(code), left, right));
    return true;
  }

  bool compare(std::uint8_t code) {
    double left = 0.0;
    double right = 0.0;
    if (!take_operands(left, right)) return false;
    entries_[count_++] = Entry::make(LB_TOKEN_BOOLEAN, 0, compare_values(code, left, right), 0.0);
    return true;
  }

  // What the region leaves goes onto the value stack as tokens.
  void spill() {
    if (count_ == 0) return;
    for (std::size_t i = 0; i < count_; ++i) {
      const Entry& entry = entries_[i];
      Token token = token_new(entry.type());
      if (entry.type() == LB_TOKEN_VAR) token.symbol = static_cast<char>('A' + entry.letter());
      if (entry.type() == LB_TOKEN_NUMBER) token.number = entry.number;
      if (entry.type() == LB_TOKEN_BOOLEAN) token.boolean = entry.truth();
      interpreter_.value_stack.push(std::move(token));
    }
    count_ = 0;
  }

  Interpreter& interpreter_;
  Entry entries_[ValueStack::kCapacity];
  std::size_t count_ = 0;
};

// Runs a typed region on bare numbers: every operand is known to be there
// and of the right kind, no sign marker can turn up, and the only checks
// left are those of values (unset variables, division by zero).
bool run_typed_region(Interpreter& interpreter, const CompiledLine& line, const CompiledOp& op, std::size_t& next) {
  using Code = RegionStep::Code;
  ValueStack& stack = interpreter.value_stack;
  if (!region_may_start(stack, op)) return false;
  VariableTable& variables = interpreter.variables;
  double values[ValueStack::kCapacity];
  std::size_t count = 0;
  // The top value becomes top `symbol` right, or the truth of a comparison.
  auto apply = [&](char symbol, double right) { values[count - 1] = arithmetic(symbol, values[count - 1], right); };
  auto divide = [&](double right) {
    if (is_zero_divisor(right)) return false;
    apply('/', right);
    return true;
  };
  auto relate = [&](int code, double right) {
    values[count - 1] = compare_values(code, values[count - 1], right) ? 1.0 : 0.0;
  };
  const RegionStep* step = line.region_steps.data() + op.region_code;
  for (;; ++step) {
    switch (step->code) {
      case Code::kPushValue:
        if (!variables.is_set[step->detail]) return false;
        values[count++] = variables.value[step->detail];
        continue;
      case Code::kPushTarget:
        values[count++] = variables.value[step->detail];
        continue;
      case Code::kPushNumber:
        values[count++] = step->number;
        continue;
      // Each operator its own case, so that each computes without a second
      // dispatch; the right operand is the top value, a literal or a variable.
      case Code::kAdd:
        apply('+', values[--count]);
        continue;
      case Code::kSubtract:
        apply('-', values[--count]);
        continue;
      case Code::kMultiply:
        apply('*', values[--count]);
        continue;
      case Code::kDivide:
        if (!divide(values[--count])) return false;
        continue;
      case Code::kPower:
        apply('^', values[--count]);
        continue;
      case Code::kCompare:
        relate(step->detail, values[--count]);
        continue;
      case Code::kAddNumber:
        apply('+', step->number);
        continue;
      case Code::kSubtractNumber:
        apply('-', step->number);
        continue;
      case Code::kMultiplyNumber:
        apply('*', step->number);
        continue;
      case Code::kDivideNumber:
        if (!divide(step->number)) return false;
        continue;
      case Code::kPowerNumber:
        apply('^', step->number);
        continue;
      case Code::kCompareNumber:
        relate(static_cast<int>(step->target), step->number);
        continue;
      case Code::kAddValue:
      case Code::kSubtractValue:
      case Code::kMultiplyValue:
      case Code::kDivideValue:
      case Code::kCompareValue: {
        if (!variables.is_set[step->detail]) return false;
        const double right = variables.value[step->detail];
        if (step->code == Code::kAddValue) apply('+', right);
        if (step->code == Code::kSubtractValue) apply('-', right);
        if (step->code == Code::kMultiplyValue) apply('*', right);
        if (step->code == Code::kDivideValue && !divide(right)) return false;
        if (step->code == Code::kCompareValue) relate(static_cast<int>(step->target), right);
        continue;
      }
      case Code::kAssign:
      case Code::kStore:
        variables.value[step->detail] = values[count - 1];
        variables.is_set[step->detail] = true;
        // The value goes, and with kAssign the target pushed beneath it.
        count -= step->code == Code::kAssign ? 2 : 1;
        next = op.region_end;
        break;
      case Code::kBranch:
        --count;
        next = values[count] != 0.0 ? op.region_end : step->target;
        break;
      case Code::kDone:
        next = op.region_end;
        break;
      case Code::kSign:
        return false;  // never in a typed region
    }
    break;
  }
  // What the region leaves goes onto the value stack as tokens.
  for (std::size_t i = 0; i < count; ++i) {
    const char kind = line.region_leftovers[op.region_leftover + i];
    if (kind == CompiledLine::kLeftNumber) {
      stack.push(token_new_number(values[i]));
    } else if (kind == CompiledLine::kLeftTruth) {
      Token truth = token_new(LB_TOKEN_BOOLEAN);
      truth.boolean = values[i] != 0.0;
      stack.push(std::move(truth));
    } else {
      stack.push(token_new_symbol(LB_TOKEN_VAR, kind));
    }
  }
  return true;
}

// The operands of a quick op, when it can run: the value stack has room
// for what the calls would push and no sign marker on top, and every
// variable it reads is set. Otherwise its calls are made one by one.
bool quick_operands(const Interpreter& interpreter, const CompiledOp& op, double& left, double& right) {
  if (!region_may_start(interpreter.value_stack, op)) return false;
  const VariableTable& variables = interpreter.variables;
  if (op.quick_left == CompiledOp::kLiteral) {
    left = op.quick_left_number;
  } else {
    if (!variables.is_set[op.quick_left]) return false;
    left = variables.value[op.quick_left];
  }
  if (op.quick_right == CompiledOp::kLiteral) {
    right = op.quick_right_number;
  } else {
    if (!variables.is_set[op.quick_right]) return false;
    right = variables.value[op.quick_right];
  }
  return true;
}

}  // namespace

CompiledLine compile_line(Interpreter& interpreter, std::string_view text) {
  CompiledLine line;
  line.language = interpreter.language.language;
  Recorder recorder(interpreter, text, line);
  lay_out(recorder, {}, 0, line);
  using Function = void (*)(Interpreter&, const ActionArgs&);
  for (CompiledOp& op : line.ops) {
    if (op.kind != CompiledOp::Kind::kAction && op.kind != CompiledOp::Kind::kBranch) continue;
    if (const Function* function = interpreter.actions.slots[op.slot].target<Function>()) op.function = *function;
  }
  mark_regions(line);
  mark_jumps(line);
  for (const CompiledOp& op : line.ops) {
    if (op.kind != CompiledOp::Kind::kAction) continue;
    line.runs_lines = line.runs_lines || op.slot == LB_ACTION_GOTO_LINE || op.slot == LB_ACTION_GOSUB_LINE ||
                      op.slot == LB_ACTION_RUN_PROGRAM || op.function == nullptr;
    line.edits_program = line.edits_program || op.slot == LB_ACTION_TOGGLE_REMARK ||
                         op.slot == LB_ACTION_CLEAR_MEMORY || op.slot == LB_ACTION_LOAD_PROGRAM ||
                         op.function == nullptr;
  }
  // Ops that start a region or a jump say so in their kind, so that running
  // a line looks at each op once.
  for (CompiledOp& op : line.ops) {
    if (op.region_end != 0) {
      op.kind = CompiledOp::Kind::kRegion;
      if (mark_quick(line, op)) {
        op.kind = op.quick_symbol == '?' ? CompiledOp::Kind::kQuickBranch : CompiledOp::Kind::kQuickStore;
      }
    } else if (op.jump != CompiledOp::Jump::kNone) {
      op.kind = CompiledOp::Kind::kJump;
    }
  }
  return line;
}

namespace {

bool begins_with_goto(const std::string& text) {
  return text.size() >= 4 && text[0] == 'G' && text[1] == 'O' && text[2] == 'T' && text[3] == 'O';
}

// The body of run_compiled_line, inlined into the RUN loop.
[[gnu::always_inline]] inline void run_ops(Interpreter& interpreter, const CompiledLine& line) {
  const std::uint64_t dispatches = interpreter.dispatch_count();
  const ActionTable& actions = interpreter.actions;
  const CompiledOp* const ops = line.ops.data();
  std::size_t pc = 0;
  for (;;) {
    const CompiledOp& op = ops[pc];
    switch (op.kind) {
      case CompiledOp::Kind::kQuickStore: {
        double left = 0.0;
        double right = 0.0;
        if (!quick_operands(interpreter, op, left, right)) goto action;
        double value = left;
        if (op.quick_symbol != '=') {
          if (op.quick_symbol == '/' && is_zero_divisor(right)) goto action;
          value = arithmetic(op.quick_symbol, left, right);
        }
        interpreter.variables.value[op.quick_store] = value;
        interpreter.variables.is_set[op.quick_store] = true;
        pc = op.region_end;
        break;
      }
      case CompiledOp::Kind::kQuickBranch: {
        double left = 0.0;
        double right = 0.0;
        if (!quick_operands(interpreter, op, left, right)) goto action;
        pc = compare_values(op.quick_relop, left, right) ? op.region_end : op.quick_false;
        break;
      }
      case CompiledOp::Kind::kEnd:
        return;
      case CompiledOp::Kind::kBoundary:
        if (interpreter.statement_boundary()) return;
        ++pc;
        break;
      case CompiledOp::Kind::kBranch: {
        bool truth = false;
        ActionArgs args = op.args;
        args.flag = &truth;
        if (op.function != nullptr) {
          op.function(interpreter, args);
        } else {
          actions.call(op.slot, interpreter, args);
        }
        pc = truth ? pc + 1 : op.target;
        break;
      }
      case CompiledOp::Kind::kRegion: {
        std::size_t next = 0;
        const bool done = op.region_typed   ? run_typed_region(interpreter, line, op, next)
                          : op.region_signs ? Region<true>(interpreter).run(line, op, next)
                                            : Region<false>(interpreter).run(line, op, next);
        if (done) {
          pc = next;
          break;
        }
        goto action;  // its calls one by one
      }
      case CompiledOp::Kind::kJump:
        if (run_jump(interpreter, op)) {
          if (interpreter.dispatch_count() != dispatches) return;
          pc += 2;
          break;
        }
        goto action;
      case CompiledOp::Kind::kAction:
      action:
        if (op.function != nullptr) {
          op.function(interpreter, op.args);
        } else {
          actions.call(op.slot, interpreter, op.args);
        }
        // An action that ran another line leaves nothing of this one to do.
        if (interpreter.dispatch_count() != dispatches) return;
        ++pc;
        break;
    }
  }
}

}  // namespace

void run_compiled_line(Interpreter& interpreter, const CompiledLine& line) { run_ops(interpreter, line); }

void run_stored_lines(Interpreter& interpreter) {
  ProgramStore& program = interpreter.program;
  while (program.has_cursor() && !interpreter.stop_requested()) {
    const ProgramStore::Cursor node = program.cursor();
    const LineNumber number = node->first;
    interpreter.running_line = number;
    const std::size_t gosub_count = interpreter.gosub_stack.count;
    const std::uint64_t gotos = interpreter.indirect_gotos;
    const std::uint64_t revision = program.revision();
    if (const CompiledLine* compiled = interpreter.enter_compiled_line(node)) {
      run_ops(interpreter, *compiled);
    } else {
      interpreter.dispatch_stored_line_in_full(node);
    }
    if (!program.has_cursor() || program.cursor()->first != number || interpreter.gosub_stack.count != gosub_count) {
      continue;  // the line moved the cursor or changed the GOSUB stack
    }
    const bool jumped = interpreter.indirect_gotos != gotos;
    const bool changed = program.revision() != revision;
    if ((jumped || changed) && begins_with_goto(program.cursor()->second.line.text)) continue;
    program.set_cursor(std::next(program.cursor()));
  }
}

}  // namespace basic
