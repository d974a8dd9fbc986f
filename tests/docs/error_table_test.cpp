// The table of error codes in docs/errors.md against the texts the
// interpreter has (messages/error_texts.def): each row's English and
// Portuguese text is the one of its code, and every code has its row.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "support/run_basic.h"

namespace {

struct ErrorTexts {
  std::uint32_t code;
  const char* en;
  const char* pt;
};

constexpr ErrorTexts kDefined[] = {
#define LB_ERROR(code, name, en, pt) {code, en, pt},
#include "messages/error_texts.def"
#undef LB_ERROR
};

// What a code without a text of its own (one below the last code that is
// not in the .def) shows in both columns.
constexpr const char* kNoText = "(no text)";

struct Row {
  int line_number;
  std::string code, en, pt;
};

// The cells of a table row, trimmed, with Markdown's backslash escapes
// taken out ("\<" is "<", "\_" is "_", "\|" a bar inside a cell).
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> found;
  std::string cell;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && std::ispunct(static_cast<unsigned char>(line[i + 1]))) {
      cell += line[++i];
    } else if (line[i] == '|') {
      const std::size_t first = cell.find_first_not_of(' ');
      found.push_back(first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return found;
}

// The rows under the header "| Code | English | Portuguese |".
std::vector<Row> table_rows(const std::string& text) {
  std::vector<Row> rows;
  std::istringstream lines(text);
  std::string line;
  int line_number = 0;
  bool in_table = false;
  while (std::getline(lines, line)) {
    ++line_number;
    if (!in_table) {
      in_table = line == "| Code | English | Portuguese |";
      if (in_table) {
        std::getline(lines, line);  // the alignment row
        ++line_number;
      }
      continue;
    }
    if (line.empty() || line[0] != '|') break;
    const std::vector<std::string> row = cells(line);
    rows.push_back({line_number, row.size() > 0 ? row[0] : "", row.size() > 1 ? row[1] : "",
                    row.size() > 2 ? row[2] : ""});
  }
  return rows;
}

TEST(ErrorTable, EveryRowHasTheTextsOfItsCodeAndEveryCodeHasARow) {
  const std::string path = "docs/errors.md";
  const std::vector<Row> rows = table_rows(basic_test::read_file(std::string(BASIC_SOURCE_DIR) + "/" + path));
  ASSERT_FALSE(rows.empty()) << path << ": no table headed | Code | English | Portuguese |";

  std::map<std::string, const ErrorTexts*> defined;
  for (const ErrorTexts& texts : kDefined) defined[std::to_string(texts.code)] = &texts;
  std::map<std::string, int> seen;  // code -> line of its row
  for (const Row& row : rows) {
    const std::string where = path + ":" + std::to_string(row.line_number) + ": code " + row.code;
    if (!seen.emplace(row.code, row.line_number).second) {
      ADD_FAILURE() << where << " has a row already, at line " << seen[row.code];
      continue;
    }
    const auto texts = defined.find(row.code);
    if (texts == defined.end()) {
      const bool known = row.code.find_first_not_of("0123456789") == std::string::npos && row.code.size() < 5 &&
                         std::stoul(row.code) < basic::kLastErrorCode;
      EXPECT_TRUE(known) << where << " is no error code";
    }
    const std::string en = texts == defined.end() ? kNoText : texts->second->en;
    const std::string pt = texts == defined.end() ? kNoText : texts->second->pt;
    EXPECT_EQ(row.en, en) << where << " (English)";
    EXPECT_EQ(row.pt, pt) << where << " (Portuguese)";
  }
  for (const auto& [code, texts] : defined) {
    EXPECT_TRUE(seen.count(code)) << path << ": code " << code << " has no row";
  }
}

}  // namespace
