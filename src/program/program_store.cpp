#include "program/program_store.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <string>

namespace basic {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<NumberedLine> split_line_number(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  std::size_t end = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end < text.size() && !is_blank(text[end])) return std::nullopt;
  NumberedLine numbered;
  LineNumber number = 0;
  constexpr LineNumber kMax = std::numeric_limits<LineNumber>::max();
  for (std::size_t i = 0; i < end; ++i) {
    const auto digit = static_cast<LineNumber>(text[i] - '0');
    if (number > (kMax - digit) / 10) {
      numbered.fault = LineNumberFault::kTooLarge;
      number = 0;
      break;
    }
    number = number * 10 + digit;
  }
  if (number == 0 && numbered.fault == LineNumberFault::kNone) numbered.fault = LineNumberFault::kZero;
  std::size_t start = end;
  while (start < text.size() && is_blank(text[start])) ++start;
  numbered.line = ProgramLine{number, std::string(text.substr(start))};
  return numbered;
}

LineNumber to_line_number(double value) {
  constexpr LineNumber kLargest = std::numeric_limits<LineNumber>::max();
  if (std::isnan(value)) return kLargest;
  const double whole = std::trunc(value);
  if (whole >= 18446744073709551616.0) return kLargest;  // 2^64
  if (whole >= 0.0) return static_cast<LineNumber>(whole);
  if (whole >= -9223372036854775808.0) {  // -2^63: wraps around
    return static_cast<LineNumber>(static_cast<std::int64_t>(whole));
  }
  return LineNumber{1} << 63;
}

bool ProgramStore::insert(ProgramLine line) {
  const bool empty_text = line.text.empty();
  auto found = nodes_.lower_bound(line.number);
  if (found != nodes_.end() && found->first == line.number) {
    if (empty_text) {
      remove(found);
      return false;
    }
    set_text(found, std::move(line.text));
    return true;
  }
  if (empty_text) return false;
  const bool was_empty = nodes_.empty();
  const LineNumber number = line.number;
  ++revision_;
  auto inserted = nodes_.emplace_hint(found, number, ProgramNode{std::move(line), nullptr});
  // The first line stored into an empty store is where a run would begin.
  if (was_empty) cursor_ = inserted;
  return true;
}

void ProgramStore::remove(Cursor node) {
  if (node == nodes_.end()) return;
  if (cursor_ == node) {
    auto next = std::next(node);
    if (next != nodes_.end() || node == nodes_.begin()) {
      cursor_ = next;  // the first or a middle line: the line after it
    } else {
      cursor_ = std::prev(node);  // the last line: the new last line
    }
  }
  nodes_.erase(node);
  ++revision_;
}

ProgramStore::Cursor ProgramStore::find(LineNumber number) { return nodes_.find(number); }

void ProgramStore::clear() {
  nodes_.clear();
  cursor_ = nodes_.end();
  ++revision_;
}

void ProgramStore::replace_all(ProgramStore& other) noexcept {
  nodes_.swap(other.nodes_);
  cursor_ = nodes_.end();
  other.cursor_ = other.nodes_.end();
  ++revision_;
  ++other.revision_;
}

void ProgramStore::set_text(Cursor node, std::string text) {
  // The same text again keeps its compiled form: a loop that stores the
  // same line on every pass would otherwise compile it on every pass. A new
  // text runs once from its text before it is compiled, as a new line does.
  if (node->second.line.text != text) {
    node->second.line.text = std::move(text);
    node->second.compiled.reset();
    node->second.ran_once = false;
  }
  ++revision_;
}

}  // namespace basic
