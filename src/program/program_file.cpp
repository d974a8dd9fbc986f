#include "program/program_file.h"

#include <filesystem>
#include <sstream>
#include <utility>
#include <string_view>

namespace basic {

namespace {

// What some editors write at the start of a UTF-8 text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Blanks, or a carriage return left in a line of a text with mixed line ends.
bool is_space(char c) { return is_blank(c) || c == '\r'; }

std::string_view without_leading_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

// Whether `text` begins with `word`, in any case, followed by a space or
// its end.
bool begins_with_word(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = text[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != word[i]) return false;
  }
  return text.size() == word.size() || is_space(text[word.size()]);
}

// Takes one line of a program text (its line end taken off): keeps it in
// `lines` when it is numbered, passes over the lines that may stand in a
// file unnumbered, and answers what is wrong with any other.
ProgramTextFault take_line(std::string_view line, std::uint64_t line_number, std::vector<ProgramLine>& lines) {
  if (line.find('\0') != std::string_view::npos) return ProgramTextFault::kNotText;
  if (line.size() > kMaxLineLength) return ProgramTextFault::kLineTooLong;
  if (line_number == 1 && line.substr(0, 2) == "#!") return ProgramTextFault::kNone;
  const std::string_view body = without_leading_blanks(line);
  if (!body.empty() && body[0] >= '0' && body[0] <= '9') {
    std::optional<NumberedLine> numbered = split_line_number(body);
    if (!numbered) return ProgramTextFault::kNoBlankAfterNumber;
    switch (numbered->fault) {
      case LineNumberFault::kZero:
        return ProgramTextFault::kLineNumberZero;
      case LineNumberFault::kTooLarge:
        return ProgramTextFault::kLineNumberTooLarge;
      case LineNumberFault::kNone:
        break;
    }
    lines.push_back(std::move(numbered->line));
    return ProgramTextFault::kNone;
  }
  const std::string_view words = trimmed(body);
  if (words.empty() || begins_with_word(words, "REM") || (words.size() == 3 && begins_with_word(words, "RUN"))) {
    return ProgramTextFault::kNone;
  }
  return ProgramTextFault::kNoLineNumber;
}

}  // namespace

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

void write_listing_line(std::ostream& out, LineNumber number, std::string_view text) {
  out << number << ' ' << text << '\n';
}

std::string program_text(const ProgramStore& program) {
  std::ostringstream text;
  // Running out of memory throws, where the stream would only stop writing.
  text.exceptions(std::ios::badbit);
  for (const auto& [number, node] : program.nodes()) write_listing_line(text, number, node.line.text);
  return std::move(text).str();
}

std::string program_file_name(std::string_view name) {
  std::string file(name);
  // A name that can only be a folder ("dir/", ".", "..") is left as it is.
  const std::filesystem::path last = std::filesystem::path(file).filename();
  if (last.empty() || last == "." || last == "..") return file;
  if (!last.has_extension()) file += ".bas";
  return file;
}

ProgramText parse_program_text(std::string_view bytes) {
  ProgramText result;
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  // A text without any line feed ends its lines with carriage returns; one
  // in which every line feed follows a carriage return ends them with both.
  // In any other text a carriage return belongs to its line.
  const bool by_carriage_return = bytes.find('\n') == std::string_view::npos;
  const char line_end = by_carriage_return ? '\r' : '\n';
  bool carriage_return_line_feeds = !by_carriage_return;
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
    if (at == 0 || bytes[at - 1] != '\r') {
      carriage_return_line_feeds = false;
      break;
    }
  }
  std::uint64_t line_number = 0;
  while (!bytes.empty()) {
    ++line_number;
    const std::size_t end = bytes.find(line_end);
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (carriage_return_line_feeds && end != std::string_view::npos) line.remove_suffix(1);
    const ProgramTextFault fault = take_line(line, line_number, result.lines);
    if (fault != ProgramTextFault::kNone) {
      result.fault = fault;
      result.fault_line = line_number;
      result.lines.clear();
      return result;
    }
  }
  return result;
}

}  // namespace basic
