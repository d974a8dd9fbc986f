/*
 * Walks a line character by character and appends tokens to the caller's list, keeping lexical
 * errors as tokens in that list so that one bad piece does not stop the rest. Scanner does the
 * work: run steps pos_, dispatch picks a branch from the current character, and the scan functions
 * move pos_ to the last character they used. The keyword array is built at compile time from the
 * token table and is searched by scan_word. Both public functions cut the text at its first NUL
 * and run the same Scanner; classify_text also asks for the span of each token and paints the
 * classes from those. The list must be empty before a scan, because a '-' is read by the token
 * before it.
 */
#include "lexer/tokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messages/messages.h"

namespace basic {

namespace {

// The keywords, in the order words are matched against them (the table's).
struct Keyword {
  const char* word;
  TokenType type;
};
// One entry per row of the token table; a type without a keyword has a null word here and is left
// out of kKeywords.
constexpr Keyword kEveryType[] = {
#define LB_TOKEN(name, symbol, keyword, role, minus) {keyword, name},
#include "lexer/token_types.def"
#undef LB_TOKEN
};
// Counted at compile time with the same test that fills kKeywords, so the array has exactly as
// many places as the fill below writes. Changing one test without the other would leave empty
// entries or overrun the array.
constexpr std::size_t kKeywordCount = static_cast<std::size_t>(
    std::count_if(std::begin(kEveryType), std::end(kEveryType), [](const Keyword& k) { return k.word != nullptr; }));
// With their lengths, so that a word is compared only with keywords as long.
struct KeywordView {
  std::string_view word;
  TokenType type;
};
constexpr std::array<KeywordView, kKeywordCount> kKeywords = [] {
  std::array<KeywordView, kKeywordCount> keywords{};
  std::size_t count = 0;
  for (const Keyword& k : kEveryType) {
    if (k.word != nullptr) keywords[count++] = {k.word, k.type};
  }
  return keywords;
}();

// These tests compare plain ASCII ranges, so they do not depend on the locale and accept a
// negative char, which the <cctype> functions do not.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The printable ASCII characters that are neither letters, digits nor space.
bool is_punctuation(char c) { return c > ' ' && c < 127 && !is_letter(c) && !is_digit(c); }
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads one text from start to end, once. pos_ is on the last character used when a branch of
// dispatch returns, since run steps forward before it reads; leaving it one further would skip a
// character.
class Scanner {
 public:
  // Where a token came from in the text.
  struct Span {
    TokenType type;
    std::size_t begin;
    std::size_t end;
  };

  // Keeps only a view of the text and a reference to the list, so both must outlive the scanner.
  // The list is not cleared here. Spans are recorded only when a vector is given.
  Scanner(std::string_view text, TokenList& list, std::vector<Span>* spans = nullptr)
      : text_(text), length_(static_cast<std::ptrdiff_t>(text.size())), list_(list), spans_(spans) {}

  void run() {
    do {
      ++pos_;
      const std::ptrdiff_t begin = pos_;
      const std::size_t count = list_.count();
      dispatch(at(pos_));
      // Blanks add no token, and a minus that cancels another removes one, so neither records a
      // span.
      if (spans_ != nullptr && list_.count() > count) {
        // The span is half open: "A + 12" gives 0 to 1, 2 to 3 and 4 to 6. The end can lie past
        // the text after an unclosed string.
        spans_->push_back({list_.last()->type, static_cast<std::size_t>(begin), static_cast<std::size_t>(pos_ + 1)});
      }
    } while (pos_ < length_);
    // Added after the loop whatever the text held, so an empty text gives just these two, and a
    // text that ends in its own newline token gets a second NEWLINE.
    list_.append(token_new(LB_TOKEN_NEWLINE));
    list_.append(token_new(LB_TOKEN_EOF));
  }

 private:
  // An index outside the text reads as NUL. This lets the callers look one character ahead without
  // a bounds check, and since NUL is a delimiter it also ends the loops that run up to one.
  char at(std::ptrdiff_t index) const {
    return (index >= 0 && index < length_) ? text_[static_cast<std::size_t>(index)] : '\0';
  }

  // The characters that may follow a number, a variable letter or a word.
  bool is_delimiter(std::ptrdiff_t index) const {
    const char c = at(index);
    switch (c) {
      case '\0':
      case ' ':
      case '\t':
      case '\n':
      case ')':
      case '*':
      case '+':
      case ',':
      case '-':
      case '/':
      case ';':
      case '<':
      case '=':
      case '>':
      case '^':
      case '~':
        return true;
      case '!':
        // '!' delimits only as the start of "!=": in "A!=B" the A is a variable, while in "A!B"
        // the whole run goes to scan_word.
        return at(index + 1) == '=';
      default:
        return false;
    }
  }

  void append(TokenType type) { list_.append(token_new(type)); }
  void append_symbol(TokenType type, char symbol) { list_.append(token_new_symbol(type, symbol)); }
  // An ERROR token: the code of the error and the argument of its text.
  void append_error(ErrorCode code, std::string_view argument = {}) {
    Token token = token_new_text(LB_TOKEN_ERROR, argument);
    token.code = static_cast<std::uint8_t>(code);
    list_.append(std::move(token));
  }

  // Two-character operators: moves onto the second character when it is
  // `second`, answering whether it was.
  bool take(char second) {
    if (at(pos_ + 1) != second) return false;
    ++pos_;
    return true;
  }

  void dispatch(char c) {
    switch (c) {
      case '"':
        scan_string();
        return;
      case ' ':
      case '\t':
        while (is_blank(at(pos_ + 1))) ++pos_;
        return;
      case '\n':
        append(LB_TOKEN_NEWLINE);
        return;
      case '\r':
        // The answer is not needed: "\r\n" and a lone "\r" both give a single NEWLINE.
        take('\n');
        append(LB_TOKEN_NEWLINE);
        return;
      case '+':
        append(LB_TOKEN_ADD);
        return;
      case '*':
        append(LB_TOKEN_MUL);
        return;
      case '/':
        append(LB_TOKEN_DIV);
        return;
      case '^':
        append(LB_TOKEN_POW);
        return;
      case '(':
        append(LB_TOKEN_OPEN_PAREN);
        return;
      case ')':
        append(LB_TOKEN_CLOSE_PAREN);
        return;
      case ',':
        append(LB_TOKEN_COMMA);
        return;
      case ';':
        append(LB_TOKEN_SEMICOLON);
        return;
      case '=':
        // The longer operator is tried first throughout these cases; otherwise "==" would come out
        // as two EQUALS tokens.
        if (take('=')) {
          append_symbol(LB_TOKEN_RELOP_EQUAL, '=');
        } else {
          append(LB_TOKEN_EQUALS);
        }
        return;
      case '<':
        if (take('=')) {
          // A token's symbol is a single character, so "<=" travels as '{' and ">=" as '}'. The
          // three spellings of not-equal, "<>", "><" and "!=", share '!' and differ only in their
          // type.
          append_symbol(LB_TOKEN_RELOP_LESS_THAN_OR_EQUAL, '{');
        } else if (take('>')) {
          append_symbol(LB_TOKEN_RELOP_NOT_EQUAL1, '!');
        } else {
          append_symbol(LB_TOKEN_RELOP_LESS_THAN, '<');
        }
        return;
      case '>':
        if (take('=')) {
          append_symbol(LB_TOKEN_RELOP_GREATER_THAN_OR_EQUAL, '}');
        } else if (take('<')) {
          append_symbol(LB_TOKEN_RELOP_NOT_EQUAL2, '!');
        } else {
          append_symbol(LB_TOKEN_RELOP_GREATER_THAN, '>');
        }
        return;
      case '!':
        if (take('=')) {
          append_symbol(LB_TOKEN_RELOP_NOT_EQUAL3, '!');
        } else {
          // Carries the same '!' as the not-equal operators, so the type must be checked to tell
          // them apart.
          append_symbol(LB_TOKEN_OTHER_SYMBOL, '!');
        }
        return;
      case '-':
        scan_minus();
        return;
      case '\0':
        return;
      default:
        break;
    }
    if (is_digit(c) || c == '.') {
      scan_number();
    } else if (is_letter(c)) {
      // A letter is a variable only when a delimiter follows: "a+1" gives VAR with 'A', "ab" goes
      // to scan_word. This test comes first, so a lone letter is never compared with the keywords.
      if (is_delimiter(pos_ + 1)) {
        append_symbol(LB_TOKEN_VAR, to_upper(c));
      } else {
        scan_word();
      }
    } else if (c == '_') {
      scan_word();
    } else if (is_punctuation(c)) {
      append_symbol(LB_TOKEN_OTHER_SYMBOL, c);
    } else {
      // Reached by control characters, DEL and bytes outside ASCII. Each byte is refused on its
      // own, so a two-byte UTF-8 character gives two ERROR tokens.
      append_error(LB_ERROR_LEXER_INVALID_TOKEN, std::string_view(&c, 1));
    }
  }

  // Decides between negation and subtraction from the last token in the list. An empty list counts
  // as an EOF token, so that row of the table settles a '-' that opens the line. After a cancelled
  // pair the next '-' is judged by the token before the pair, so three in a row where a negation
  // is allowed leave one NEG.
  void scan_minus() {
    const Token* last = list_.last();
    const int last_type = last == nullptr ? LB_TOKEN_EOF : last->type;
    if (last_type == LB_TOKEN_NEG) {
      list_.remove_last();  // two unary minuses cancel
    } else if (token_makes_minus_unary(last_type)) {
      append(LB_TOKEN_NEG);
    } else {
      append(LB_TOKEN_SUB);
    }
  }

  void scan_string() {
    const std::ptrdiff_t open = pos_;
    if (!find_closing_quote()) {
      append_error(LB_ERROR_LEXER_STRING_NOT_CLOSED);
      return;
    }
    // The content without its quotes: for "abc" in quotes at 0, open is 0 and pos_ is 4, which
    // takes 3 characters from 1. Escapes are resolved only now, because the search for the closing
    // quote needs the backslashes as written.
    const std::string_view raw = text_.substr(static_cast<std::size_t>(open + 1), static_cast<std::size_t>(pos_ - open - 1));
    list_.append(token_new_text(LB_TOKEN_STRING, resolve_escapes(raw)));
  }

  // Walks from the opening quote to the closing one, leaving pos_ on it.
  // Answers false for an unclosed string, with pos_ where the walk stopped.
  bool find_closing_quote() {
    ++pos_;
    if (pos_ >= length_ || at(pos_) == '\n') return false;
    for (;;) {
      const char c = at(pos_);
      if (c == '\0') return false;
      if (c == '\\') {
        // Counts the whole run of backslashes before deciding about a quote. An even run is made
        // of escaped backslashes, so the quote after it closes the string; after an odd run the
        // last backslash escapes the quote and the walk steps over it.
        std::ptrdiff_t run = 0;
        while (at(pos_) == '\\') {
          ++run;
          ++pos_;
        }
        if (at(pos_) == '"' && run % 2 == 0) return true;
        // An escaped quote, or any other character: part of the content.
      } else if (c == '"') {
        return true;
      }
      ++pos_;
      if (pos_ >= length_ || at(pos_) == '\n') return false;
    }
  }

  // Turns the escapes of a string's raw content into characters. An unknown escape such as \q
  // keeps its backslash, and \0 drops whatever follows it in the string.
  static std::string resolve_escapes(std::string_view raw) {
    std::string resolved;
    resolved.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const char c = raw[i];
      // A backslash with nothing after it is kept as it is; the length test also keeps the read of
      // the next character in range.
      if (c != '\\' || i + 1 >= raw.size()) {
        resolved.push_back(c);
        continue;
      }
      const char escaped = raw[++i];
      switch (escaped) {
        case '"':
          resolved.push_back('"');
          break;
        case '\\':
          resolved.push_back('\\');
          break;
        case 'n':
          resolved.push_back('\n');
          break;
        case 'r':
          resolved.push_back('\r');
          break;
        case 't':
          resolved.push_back('\t');
          break;
        case '0':
          return resolved;  // the text ends here
        default:
          resolved.push_back('\\');
          resolved.push_back(escaped);
          break;
      }
    }
    return resolved;
  }

  // Takes the run of digits and points, then checks it in turn for a second point, a missing
  // delimiter and a failed conversion, so that a number gives one token, value or error. "1.2.3X"
  // is reported for its points, not for the X.
  void scan_number() {
    const std::ptrdiff_t start = pos_;
    std::ptrdiff_t end = pos_;
    int dots = 0;
    while (is_digit(at(end)) || at(end) == '.') {
      if (at(end) == '.') ++dots;
      ++end;
    }
    const std::ptrdiff_t run_end = end;
    bool not_separated = false;
    if (!is_delimiter(end)) {
      // The error swallows everything up to the next delimiter: "12AB+3" gives one ERROR for 12AB,
      // and reading resumes at '+'.
      not_separated = true;
      while (!is_delimiter(end)) ++end;
    }
    // Set before the checks, so that the early returns also leave the whole run behind.
    pos_ = end - 1;
    if (dots > 1) {
      append_error(LB_ERROR_LEXER_TWO_DECIMAL_POINTS);
      return;
    }
    if (not_separated) {
      append_error(LB_ERROR_LEXER_NUMBER_NOT_SEPARATED);
      return;
    }
    // strtod needs a NUL at the end, which a view into the line does not have, hence the copy.
    const std::string run(text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(run_end - start)));
    char* parsed_end = nullptr;
    const double value = std::strtod(run.c_str(), &parsed_end);
    // The whole run must have been used. A lone "." gets here with one point and no digits, strtod
    // uses none of it, and it becomes a conversion error that carries the ".".
    if (parsed_end != run.c_str() + run.size()) {
      append_error(LB_ERROR_LEXER_NUMBER_CONVERSION, run);
      return;
    }
    list_.append(token_new_number(value));
  }

  // The caller has seen a character that is no delimiter, so the word is never empty and pos_
  // never moves back. The word is put in capitals before the search, and that form is what the
  // keyword or ERROR token carries: "print" and "PRINT" read alike.
  void scan_word() {
    const std::ptrdiff_t start = pos_;
    std::ptrdiff_t end = pos_;
    while (!is_delimiter(end)) ++end;
    pos_ = end - 1;
    std::string word(text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    for (char& c : word) c = to_upper(c);
    for (const KeywordView& keyword : kKeywords) {
      if (word == keyword.word) {
        list_.append(token_new_text(keyword.type, word));
        return;
      }
    }
    append_error(LB_ERROR_LEXER_UNKNOWN_COMMAND, word);
  }

  std::string_view text_;
  std::ptrdiff_t length_;
  // One before the text, since run steps before it reads; this is why positions are signed.
  std::ptrdiff_t pos_ = -1;
  TokenList& list_;
  std::vector<Span>* spans_;
};

// Types with a class of their own are named; the others are keywords if the table gives them a
// word and operators if not.
TextClass class_of(TokenType type) {
  switch (type) {
    case LB_TOKEN_STRING:
      return TextClass::kString;
    case LB_TOKEN_NUMBER:
      return TextClass::kNumber;
    case LB_TOKEN_VAR:
      return TextClass::kVariable;
    case LB_TOKEN_ERROR:
      return TextClass::kError;
    default:
      return token_keyword(type) != nullptr ? TextClass::kKeyword : TextClass::kOperator;
  }
}

}  // namespace

void tokenize(std::string_view text, TokenList& list) {
  // Scanner only appends, and a token left from an earlier line would decide how a leading '-' is
  // read.
  list.clear();
  // Like any C text, a line ends at its first NUL.
  text = text.substr(0, text.find('\0'));
  Scanner(text, list).run();
}

std::string classify_text(std::string_view text) {
  // Starts blank at full length. What no span covers stays so, including the bytes from the first
  // NUL on, unless a remark paints over them.
  std::string classes(text.size(), static_cast<char>(TextClass::kBlank));
  const std::string_view read = text.substr(0, text.find('\0'));
  TokenList list;
  std::vector<Scanner::Span> spans;
  Scanner(read, list, &spans).run();
  for (const Scanner::Span& span : spans) {
    // An unclosed string leaves pos_ at or past the end of the text, so its span can reach beyond
    // it: an opening quote and two letters give an end of 4 for 3 bytes.
    const std::size_t end = std::min(span.end, read.size());
    if (span.begin >= end) continue;
    classes.replace(span.begin, end - span.begin, end - span.begin, static_cast<char>(class_of(span.type)));
    // A remark is the rest of the line, whatever it holds.
    if (span.type == LB_TOKEN_STMT_REM) {
      classes.replace(end, classes.size() - end, classes.size() - end, static_cast<char>(TextClass::kComment));
      // The tokenizer reads on after a remark, so later spans would paint over the comment.
      break;
    }
  }
  return classes;
}

}  // namespace basic
