#include "parser/compiled_line.h"

#include <utility>

#include "lexer/tokenizer.h"
#include "parser/parser.h"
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
  return line;
}

void run_compiled_line(Interpreter& interpreter, const CompiledLine& line) {
  const std::uint64_t dispatches = interpreter.dispatch_count();
  const ActionTable& actions = interpreter.actions;
  std::size_t pc = 0;
  for (;;) {
    const CompiledOp& op = line.ops[pc];
    switch (op.kind) {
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
      case CompiledOp::Kind::kAction:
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

}  // namespace basic
