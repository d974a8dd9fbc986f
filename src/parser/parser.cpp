/*
 * Recursive descent over one tokenized line, turning accepted syntax and faults alike into calls
 * on the action table. The token list must be filled before parse_line runs; it then handles one
 * statement at a time, choosing the routine by the statement's first token. Operands go out before
 * the binary operators that use them, and the statement's own slot follows with kind 0 or its
 * faults, so values stay with the actions and only IF hands a truth value back. The routines share
 * one current token, which a failed match moves to the NEWLINE or the last token, so later checks
 * of the same statement start from there.
 */
#include "parser/parser.h"

#include <optional>
#include <string>

#include "messages/messages.h"
#include "parser/statement_table.h"

namespace basic {

namespace {

// The relation an IF operator token stands for, if any.
std::optional<Relation> relation_of(int type) {
  switch (type) {
    case LB_TOKEN_RELOP_LESS_THAN:
      return Relation::kLess;
    case LB_TOKEN_RELOP_LESS_THAN_OR_EQUAL:
      return Relation::kLessOrEqual;
    case LB_TOKEN_RELOP_GREATER_THAN:
      return Relation::kGreater;
    case LB_TOKEN_RELOP_GREATER_THAN_OR_EQUAL:
      return Relation::kGreaterOrEqual;
    // The token LET assigns with is also the comparison here; only the place in the statement
    // tells the two uses apart.
    case LB_TOKEN_EQUALS:
    case LB_TOKEN_RELOP_EQUAL:
      return Relation::kEqual;
    case LB_TOKEN_RELOP_NOT_EQUAL1:
    case LB_TOKEN_RELOP_NOT_EQUAL2:
    case LB_TOKEN_RELOP_NOT_EQUAL3:
      return Relation::kNotEqual;
    default:
      return std::nullopt;
  }
}

// Has static lifetime because last_matched() returns it by reference.
const Token kNoToken{};

}  // namespace

void Parser::call(int slot, const ActionArgs& args) { actions_.call(slot, args); }

void Parser::call_kind(int slot, std::uint32_t kind) { call(slot, ActionArgs{.kind = kind}); }

// The two codes travel in different fields: `code` is the error being reported, while `message`,
// which chooses the text, goes in kind. `arguments` is only a view, so an action that keeps it
// must copy it, as Recorder does.
void Parser::report(std::uint32_t code, std::uint32_t message, std::string_view arguments) {
  call(LB_ACTION_REPORT_ERROR, ActionArgs{.kind = message, .text = arguments, .code = code});
}

// An ERROR token carries the tokenizer's own code and text, so the message explains what the
// tokenizer found while `code` still says how the parser met it.
void Parser::report_token(std::uint32_t code, const Token& token) {
  report(code, token.code, token.text ? std::string_view(*token.text) : std::string_view());
}

bool Parser::current_is(TokenType type) const {
  const Token* token = current();
  return token != nullptr && token->type == type;
}

// An index outside the list gives the empty token, so callers can read its fields without a check.
// After a failed match this is still the token matched before it, which is why callers test the
// result of parser_expect first.
const Token& Parser::last_matched() const {
  return last_matched_ < tokens_.count() ? tokens_[last_matched_] : kNoToken;
}

// line = { statement } EOF
void Parser::parse_line() {
  // Makes the first token current; without this step the loop has no token to look at.
  parser_advance();
  while (current() != nullptr && current()->type != LB_TOKEN_EOF) {
    parse_statement(statement_end::kNewline | statement_end::kEof);
  }
}

// Jumps to the last token, past any NEWLINE. With EOF there, the loop in parse_line ends, and the
// enclosing statements of a nested IF find nothing more to read on their way out.
void Parser::abandon_line() {
  if (tokens_.empty()) {
    current_ = kNone;
    return;
  }
  while (tokens_.cursor() + 1 < tokens_.count()) tokens_.advance();
  position_ = static_cast<std::int32_t>(tokens_.count() - 1);
  current_ = tokens_.cursor();
}

// Past the end this reports an error and returns false, leaving current_ on the token it had.
bool Parser::parser_advance() {
  ++position_;
  if (position_ < 0 || static_cast<std::size_t>(position_) >= tokens_.count()) {
    report(LB_ERROR_PARSER_UNEXPECTED_EOF);
    return false;
  }
  // The list's cursor already stands on token 0, so the step to position 0 must not move it;
  // moving it would lose the first token of the line.
  if (position_ != 0) tokens_.advance();
  current_ = tokens_.cursor();
  return true;
}

// On a match, consumes the token and remembers it for last_matched(). On a mismatch, reports it
// and passes over the rest of the line, so the caller must keep the result: the position
// afterwards no longer shows that anything was wrong.
bool Parser::parser_expect(TokenType type) {
  const Token* token = current();
  if (token == nullptr) {
    report(LB_ERROR_PARSER_NULL_TOKEN);
    return false;
  }
  if (token->type == type) {
    // Saved before the advance, which changes current_.
    last_matched_ = current_;
    parser_advance();
    return true;
  }
  if (token->type == LB_TOKEN_ERROR) {
    report_token(LB_ERROR_PARSER_UNEXPECTED_TOKEN, *token);
  } else {
    // One text carries both names with a NUL between them, so its length has to be kept; reading
    // it as a C string would give only the expected name. The string lives just until the report
    // returns.
    const std::string expected_and_found =
        std::string(token_type_name(type)) + '\0' + std::string(token_type_name(token->type));
    report(LB_ERROR_PARSER_INCORRECT_TOKEN, LB_ERROR_PARSER_INCORRECT_TOKEN, expected_and_found);
  }
  parser_skip_line();
  return false;
}

// Stops on the NEWLINE without consuming it, so a second call does not move and the statement's
// end can still be recognized.
void Parser::parser_skip_line() {
  const std::size_t cursor = tokens_.cursor();
  // Counts the tokens after the cursor, which bounds the walk when no NEWLINE follows: with 6
  // tokens and the cursor at 2 the budget is 3, so the walk ends at index 5 at the latest.
  std::size_t budget = cursor == TokenList::kNoCursor ? 0 : tokens_.count() - 1 - cursor;
  while (budget > 0 && tokens_.cursor_token()->type != LB_TOKEN_NEWLINE) {
    ++position_;
    tokens_.advance();
    --budget;
  }
  current_ = tokens_.cursor();
}

// The result is a single bit, so that the caller can mask it with the ends it allows.
std::uint32_t Parser::statement_end_kind() const {
  const Token* token = current();
  if (token == nullptr) return statement_end::kNone;
  switch (token->type) {
    case LB_TOKEN_NEWLINE:
      return statement_end::kNewline;
    case LB_TOKEN_STMT_ELSE:
      return statement_end::kElse;
    case LB_TOKEN_EOF:
      return statement_end::kEof;
    default:
      return statement_end::kNone;
  }
}

// statement = VAR ... | keyword ... | NEWLINE
void Parser::parse_statement(std::uint32_t allowed_ends) {
  // Asked before the token is looked at, and also for the statement inside an IF branch, so a line
  // can be stopped between a condition and its branch.
  if (boundary_hook_ && boundary_hook_()) {
    abandon_line();
    return;
  }
  const Token* token = current();
  if (token == nullptr) return;
  const int type = token->type;
  if (token_begins_statement(type)) {
    parse_statement_body(allowed_ends);
    return;
  }
  // These tokens have no entry that begins a statement. A NEWLINE is an empty statement and is
  // consumed, or parse_line would meet it again forever.
  switch (type) {
    case LB_TOKEN_NEWLINE: {
      const bool matched = parser_expect(LB_TOKEN_NEWLINE);
      call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = matched ? kKindAccepted : kKindFaulty, .symbol = matched ? '\n' : '\0'});
      return;
    }
    case LB_TOKEN_ERROR:
      report_token(LB_ERROR_PARSER_TOKENIZER_ERROR, *token);
      parser_skip_line();
      return;
    // Passed over without a report; the token after it is then taken as the start of a statement.
    case LB_TOKEN_NULL:
    case LB_TOKEN_EOF:
    case LB_TOKEN_STMT_RAND:
      parser_advance();
      return;
    default:
      if (type >= 0 && type < kTokenTypeCount) {
        // Operands, operators and symbols cannot begin a statement.
        report(LB_ERROR_PARSER_INVALID_STATEMENT);
        parser_skip_line();
      } else {
        parser_advance();
      }
      return;
  }
}

// Needs a current token for which token_begins_statement holds, since its type indexes the table.
// The shape picks the syntax and the slot picks the action, so keywords of the same form share one
// routine.
void Parser::parse_statement_body(std::uint32_t allowed_ends) {
  const StatementEntry& statement = kStatements[static_cast<std::size_t>(current()->type)];
  switch (statement.shape) {
    case ParseShape::kNone:
      break;
    case ParseShape::kIf:
      parse_if(statement.slot);
      break;
    case ParseShape::kOutOfPlace:
      // Consumes nothing; the code after the switch passes over the rest of the line.
      report(statement.parameter_error);
      break;
    case ParseShape::kKeywordAlone:
      parse_keyword_alone(statement.slot);
      break;
    case ParseShape::kKeywordNumber:
      parse_keyword_number(statement.slot);
      break;
    case ParseShape::kKeywordExpression:
      parse_keyword_expression(statement.slot);
      break;
    case ParseShape::kKeywordVariable:
      parse_keyword_variable(statement.slot);
      break;
    case ParseShape::kFileName:
      parse_keyword_file_name(statement.slot);
      break;
    case ParseShape::kOptionalExpression:
      parse_keyword_optional_expression(statement.slot);
      break;
    case ParseShape::kInput:
      parse_input(statement.slot);
      break;
    case ParseShape::kLet:
      parse_let(statement.slot, true);
      break;
    case ParseShape::kLetWithoutKeyword:
      parse_let(statement.slot, false);
      break;
    case ParseShape::kPrint:
      parse_print(statement.slot);
      break;
    case ParseShape::kRemark:
      // keyword anything: the rest of the line, ELSE included, is not looked at.
      parser_expect(current()->type);
      parser_skip_line();
      call_kind(statement.slot, kKindAccepted);
      break;
    case ParseShape::kLanguage:
      // LANG [EN | PT]
      parser_expect(current()->type);
      if (current_is(LB_TOKEN_STMT_EN) || current_is(LB_TOKEN_STMT_PT)) {
        parse_lang_choice(statement.slot);
      } else {
        call_kind(statement.slot, at_end() ? language_kind::kShow : language_kind::kInvalid);
      }
      break;
    case ParseShape::kLanguageChoice:
      parse_lang_choice(statement.slot);
      break;
  }

  // What follows the statement decides whether the rest of the line is read.
  const std::uint32_t common = statement_end_kind() & allowed_ends;
  // A THEN branch consumes the NEWLINE here itself, so the enclosing IF arrives at this point
  // again with the token after it, and finds EOF as its own end.
  if (common & statement_end::kNewline) {
    const bool matched = parser_expect(LB_TOKEN_NEWLINE);
    call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = matched ? kKindAccepted : kKindFaulty, .symbol = matched ? '\n' : '\0'});
  } else if (common & statement_end::kEof) {
    // nothing left to read
  } else {
    // No allowed end, or ELSE after a THEN branch: pass over the rest.
    parser_skip_line();
  }
}

// keyword
void Parser::parse_keyword_alone(int slot) {
  // The expected type is the current token's own, so this cannot mismatch; it is the way to
  // consume a keyword whichever one it is. The other keyword routines start the same way.
  parser_expect(current()->type);
  call_kind(slot, at_end() ? kKindAccepted : kKindFaulty);
}

// keyword expression
void Parser::parse_keyword_expression(int slot) {
  parser_expect(current()->type);
  const bool accepted = parse_expression();
  call_kind(slot, accepted && at_end() ? kKindAccepted : kKindFaulty);
}

// keyword [expression]
void Parser::parse_keyword_optional_expression(int slot) {
  parser_expect(current()->type);
  const bool accepted = parse_expression();
  // The two faults are independent bits: the keyword alone gives 1, "2 3" after it gives 2, and a
  // lone ")" gives 1 | 2 = 3.
  call_kind(slot, (accepted ? 0 : precision_kind::kNoExpression) | (at_end() ? 0 : precision_kind::kNotAtEnd));
}

// keyword NUMBER
void Parser::parse_keyword_number(int slot) {
  parser_expect(current()->type);
  // Takes a single NUMBER token, not an expression, so a NEG in front of it is a mismatch.
  const bool matched = parser_expect(LB_TOKEN_NUMBER);
  call(LB_ACTION_PUSH_NUMBER, ActionArgs{.kind = matched ? kKindAccepted : kKindFaulty, .number = matched ? last_matched().number : 0.0});
  call_kind(slot, matched && at_end() ? kKindAccepted : kKindFaulty);
}

// keyword STRING
void Parser::parse_keyword_file_name(int slot) {
  parser_expect(current()->type);
  const bool matched = parser_expect(LB_TOKEN_STRING);
  const Token& name = last_matched();
  // The push is made on failure too, with the faulty kind. Testing `matched` before the text
  // matters, because last_matched() is then still the keyword.
  call(LB_ACTION_PUSH_STRING, ActionArgs{.kind = matched ? kKindAccepted : kKindFaulty,
                                         .text = matched && name.text ? std::string_view(*name.text) : ""});
  call_kind(slot, matched && at_end() ? kKindAccepted : kKindFaulty);
}

// keyword VAR
void Parser::parse_keyword_variable(int slot) {
  parser_expect(current()->type);
  const bool matched = parser_expect(LB_TOKEN_VAR);
  call(LB_ACTION_PUSH_VARIABLE, ActionArgs{.kind = matched ? kKindAccepted : kKindFaulty,
                                           .symbol = matched ? last_matched().symbol : '\0',
                                           .mode = LB_VARIABLE_TARGET});
  call_kind(slot, matched && at_end() ? kKindAccepted : kKindFaulty);
}

// if = IF condition [THEN] statement [ELSE statement]
void Parser::parse_if(int slot) {
  parser_expect(LB_TOKEN_STMT_IF);
  if (!parse_condition(slot)) return;
  if (current_is(LB_TOKEN_STMT_THEN)) parser_expect(LB_TOKEN_STMT_THEN);
  bool truth = false;
  // The action writes the outcome through the flag; Recorder writes it from its script instead. If
  // nothing is written, the branch counts as untaken.
  call(slot, ActionArgs{.kind = kKindAccepted, .flag = &truth});
  if (truth) {
    // The branch stops at an ELSE, and parse_statement_body then passes over it with the rest of
    // the line, so both branches never run.
    parse_statement(statement_end::kNewline | statement_end::kElse);
    return;
  }
  // The untaken branch: walk to the first ELSE of the line, nested IFs or not.
  while (current() != nullptr && !current_is(LB_TOKEN_STMT_ELSE) && !current_is(LB_TOKEN_NEWLINE)) {
    if (!parser_advance()) break;
  }
  if (current_is(LB_TOKEN_STMT_ELSE)) {
    parser_expect(LB_TOKEN_STMT_ELSE);
    parse_statement(statement_end::kNewline | statement_end::kElse | statement_end::kEof);
  }
}

// condition = expression relop expression
bool Parser::parse_condition(int slot) {
  if (!parse_expression()) {
    parser_skip_line();
    call_kind(slot, if_kind::kNoLeftExpression);
    return false;
  }
  // The operator token is consumed before it is checked.
  const int operator_type = current() != nullptr ? current()->type : LB_TOKEN_NULL;
  parser_advance();
  if (!parse_expression()) {
    parser_skip_line();
    call_kind(slot, if_kind::kNoRightExpression);
    return false;
  }
  const std::optional<Relation> relation = relation_of(operator_type);
  if (!relation) {
    parser_skip_line();
    call_kind(slot, if_kind::kNoRelation);
    return false;
  }
  call(LB_ACTION_APPLY_RELOP, ActionArgs{.kind = kKindAccepted, .mode = static_cast<std::int32_t>(*relation)});
  return true;
}

// print = (PRINT | PRINTLN) [ item { (',' | ';') item } [',' | ';'] ]
void Parser::parse_print(int slot) {
  // Read before the keyword is consumed, since the closing call needs it.
  const bool println = current_is(LB_TOKEN_STMT_PRINTLN);
  parser_expect(current()->type);
  if (!at_end()) {
    parse_print_item(slot);
    while (current_is(LB_TOKEN_COMMA) || current_is(LB_TOKEN_SEMICOLON)) {
      parser_expect(current()->type);
      if (at_end()) {
        // A trailing separator has no item, so the slot is called without a push before it. The
        // loop test then fails, because the current token is no separator.
        call(slot, ActionArgs{.kind = kKindAccepted, .mode = LB_FOLLOW_LINE_FEED});
        continue;
      }
      parse_print_item(slot);
    }
  }
  // This closing call is made for every PRINT, even an empty one. "PRINT 1;2" gives push 1, slot
  // with LB_FOLLOW_SPACE, push 2, slot with LB_FOLLOW_END, and then this call with LB_FOLLOW_NONE.
  call(slot,
       ActionArgs{.kind = at_end() ? kKindAccepted : print_kind::kNotAtEnd,
                  .mode = println ? LB_FOLLOW_LINE_FEED : LB_FOLLOW_NONE});
}

// item = STRING | expression
void Parser::parse_print_item(int slot) {
  bool accepted = false;
  if (current_is(LB_TOKEN_STRING)) {
    parser_expect(LB_TOKEN_STRING);
    const Token& string = last_matched();
    call(LB_ACTION_PUSH_STRING, ActionArgs{.kind = kKindAccepted, .text = string.text ? std::string_view(*string.text) : ""});
    accepted = true;
  } else {
    accepted = parse_expression();
  }
  // Worked out before a bad item moves the current token to the end of the line.
  const std::int32_t follow = at_end() ? LB_FOLLOW_END : current_is(LB_TOKEN_SEMICOLON) ? LB_FOLLOW_SPACE : LB_FOLLOW_NONE;
  call(slot, ActionArgs{.kind = accepted ? kKindAccepted : print_kind::kBadItem, .mode = follow});
  if (!accepted) parser_skip_line();
}

// input = INPUT [STRING ','] VAR
void Parser::parse_input(int slot) {
  parser_expect(LB_TOKEN_STMT_INPUT);
  if (current_is(LB_TOKEN_STRING)) {
    parser_expect(LB_TOKEN_STRING);
    const Token& prompt = last_matched();
    call(LB_ACTION_PUSH_STRING, ActionArgs{.kind = kKindAccepted, .text = prompt.text ? std::string_view(*prompt.text) : ""});
    // The prompt is already pushed at this point; the mismatch report purges the interpreter's
    // value stack, so the prompt does not outlive the failed statement.
    if (!parser_expect(LB_TOKEN_COMMA)) {
      parser_skip_line();
      call_kind(slot, input_kind::kNoComma);
      return;
    }
  }
  const bool matched = parser_expect(LB_TOKEN_VAR);
  call(LB_ACTION_PUSH_VARIABLE, ActionArgs{.kind = matched ? kKindAccepted : kKindFaulty,
                                           .symbol = matched ? last_matched().symbol : '\0',
                                           .mode = LB_VARIABLE_TARGET});
  if (!matched) {
    parser_skip_line();
    call_kind(slot, input_kind::kNoVariable);
    return;
  }
  call_kind(slot, at_end() ? kKindAccepted : input_kind::kNotAtEnd);
}

// let = [LET] VAR '=' expression
void Parser::parse_let(int slot, bool with_keyword) {
  if (with_keyword) parser_expect(LB_TOKEN_STMT_LET);
  const bool variable = parser_expect(LB_TOKEN_VAR);
  // The target is pushed before the expression is read, so it lies below the value when the slot
  // is called.
  call(LB_ACTION_PUSH_VARIABLE, ActionArgs{.kind = variable ? kKindAccepted : kKindFaulty,
                                           .symbol = variable ? last_matched().symbol : '\0',
                                           .mode = LB_VARIABLE_TARGET});
  const bool equals = parser_expect(LB_TOKEN_EQUALS);
  call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = equals ? kKindAccepted : kKindFaulty, .symbol = equals ? '=' : '\0'});
  const bool expression = parse_expression();
  // One fault brings others with it, since a mismatch passes over the line: "LET A 5" gives 2 | 4
  // = 6, and "LET 5 = 1" gives 1 | 2 | 4 = 7. The lowest bit set is the fault that came first.
  std::uint32_t kind = kKindAccepted;
  if (!variable) kind |= let_kind::kNoVariable;
  if (!equals) kind |= let_kind::kNoEquals;
  if (!expression) kind |= let_kind::kBadExpression;
  if (!at_end()) kind |= let_kind::kNotAtEnd;
  call_kind(slot, kind);
}

// lang choice = EN | PT
void Parser::parse_lang_choice(int slot) {
  // Anything but EN is taken as PT, so callers must have checked for one of the two.
  const bool english = current_is(LB_TOKEN_STMT_EN);
  parser_expect(english ? LB_TOKEN_STMT_EN : LB_TOKEN_STMT_PT);
  call(LB_ACTION_PUSH_STRING, ActionArgs{.kind = kKindAccepted, .text = english ? "EN" : "PT"});
  call_kind(slot, at_end() ? kKindAccepted : language_kind::kShow);
}

// expression = term { ('+' | '-') term }
bool Parser::parse_expression() {
  // False can mean that nothing was there or that an operand is missing after an operator; in the
  // second case the earlier operands are already pushed.
  if (!parse_term()) return false;
  while (current_is(LB_TOKEN_ADD) || current_is(LB_TOKEN_SUB)) {
    const char op = current()->symbol;
    parser_advance();
    if (!parse_term()) return false;
    // Called inside the loop, so operators of equal rank group to the left: "8-3-2" gives push 8,
    // push 3, '-', push 2, '-', which is 3.
    call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = kKindAccepted, .symbol = op});
  }
  return true;
}

// term = power { ('*' | '/') power }
bool Parser::parse_term() {
  if (!parse_power()) return false;
  while (current_is(LB_TOKEN_MUL) || current_is(LB_TOKEN_DIV)) {
    const char op = current()->symbol;
    parser_advance();
    if (!parse_power()) return false;
    // Called before the caller sees a '+' or '-', which gives these operators their higher rank:
    // "2+3*4" gives push 2, 3, 4, then '*' and '+', which is 14.
    call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = kKindAccepted, .symbol = op});
  }
  return true;
}

// power = primary [ '^' power ]
bool Parser::parse_power() {
  if (!parse_primary()) return false;
  if (current_is(LB_TOKEN_POW)) {
    parser_advance();
    // The recursion groups to the right: "2^3^2" gives push 2, 3, 2, then '^' twice, so 3^2 = 9
    // comes first and the result is 2^9 = 512.
    if (!parse_power()) return false;
    call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = kKindAccepted, .symbol = '^'});
  }
  return true;
}

// primary = '(' expression ')' | [NEG] (VAR | NUMBER | RAND)
bool Parser::parse_primary() {
  if (current_is(LB_TOKEN_OPEN_PAREN)) {
    parser_expect(LB_TOKEN_OPEN_PAREN);
    call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = kKindAccepted, .symbol = '('});
    const bool inner = parse_expression();
    // Looked for even after a bad inner expression, so "()" consumes both parentheses and still
    // returns false.
    const bool closed = parser_expect(LB_TOKEN_CLOSE_PAREN);
    call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = closed ? kKindAccepted : kKindFaulty, .symbol = closed ? ')' : '\0'});
    return inner && closed;
  }
  if (current_is(LB_TOKEN_NEG)) {
    parser_expect(LB_TOKEN_NEG);
    // Unlike the other operators, '~' goes out before its operand, so the action must be ready for
    // it with nothing pushed yet. A '(' or a second NEG after it is not accepted.
    call(LB_ACTION_APPLY_OPERATOR, ActionArgs{.kind = kKindAccepted, .symbol = '~'});
  }
  if (current_is(LB_TOKEN_VAR)) {
    parser_expect(LB_TOKEN_VAR);
    call(LB_ACTION_PUSH_VARIABLE, ActionArgs{.kind = kKindAccepted, .symbol = last_matched().symbol, .mode = LB_VARIABLE_VALUE});
    return true;
  }
  if (current_is(LB_TOKEN_NUMBER)) {
    parser_expect(LB_TOKEN_NUMBER);
    call(LB_ACTION_PUSH_NUMBER, ActionArgs{.kind = kKindAccepted, .number = last_matched().number});
    return true;
  }
  if (current_is(LB_TOKEN_STMT_RAND)) {
    parser_expect(LB_TOKEN_STMT_RAND);
    call_kind(LB_ACTION_PUSH_RANDOM, kKindAccepted);
    return true;
  }
  // No token is reported here; the statement's slot tells of the fault, and a keyword with an
  // optional expression can treat the absence as normal.
  return false;
}

}  // namespace basic
