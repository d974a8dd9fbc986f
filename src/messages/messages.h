// Every text the interpreter shows, in English and Portuguese, and the
// language switch that picks between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace basic {

enum ErrorCode : std::uint32_t {
#define LB_ERROR(code, name, en, pt) LB_ERROR_##name = code,
#include "messages/error_texts.def"
#undef LB_ERROR
  LB_ERROR_PARSER_UNEXPECTED_TOKEN = 7,  // has no text of its own
};

namespace error_table {
// The codes of the table in its order, which is the order of the codes.
inline constexpr std::uint32_t kCodes[] = {
#define LB_ERROR(code, name, en, pt) code,
#include "messages/error_texts.def"
#undef LB_ERROR
};
constexpr bool codes_rise() {
  for (std::size_t i = 1; i < std::size(kCodes); ++i) {
    if (kCodes[i] <= kCodes[i - 1]) return false;
  }
  return true;
}
static_assert(codes_rise(), "a code added to the error table goes after the last one");
}  // namespace error_table

// The highest code of the error table: its last row.
inline constexpr std::uint32_t kLastErrorCode = error_table::kCodes[std::size(error_table::kCodes) - 1];
static_assert(kLastErrorCode <= 0xff, "an error code fits in a byte: ERROR tokens and REPORT instructions keep it in one");

enum UiText : std::uint32_t {
  LB_UI_ERROR_FORMAT = 0,
  LB_UI_VARS_NOTE = 1,
  LB_UI_VARS_NONE = 2,
  LB_UI_TOKEN_STACK = 3,
  LB_UI_GOSUB_STACK = 4,
  LB_UI_HINT = 5,
  LB_UI_HELP = 6,
};

enum Language : std::int32_t {
  LB_LANGUAGE_EN = 0,
  LB_LANGUAGE_PT = 1,
};

using ErrorTextLookup = const char* (*)(std::uint32_t code);
using UiTextLookup = const char* (*)(std::uint32_t index);

// Texts of an error code; code 7 and codes above kLastErrorCode give the
// fallback text.
const char* error_text_en(std::uint32_t code);
const char* error_text_pt(std::uint32_t code);
// Interface texts 0 to 6; higher indices give the fallback text.
const char* ui_text_en(std::uint32_t index);
const char* ui_text_pt(std::uint32_t index);

// The language in force and the two lookups that go with it. They only ever
// change together, through select_language.
struct LanguageState {
  Language language = LB_LANGUAGE_EN;
  ErrorTextLookup error_text = error_text_en;
  UiTextLookup ui_text = ui_text_en;

  void select_language(Language chosen);
  // "English" or "Portugues".
  const char* language_name() const;
};

// Messages filled in by whoever raises them live in a buffer of this size:
// at most 127 characters, a longer result is cut.
inline constexpr std::size_t kMessageBufferSize = 128;

// printf-style formatting into a message buffer, cut at 127 characters.
std::string format_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf-style formatting with no length limit.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text of error `code` in `language`, its %s and %c filled, in order,
// with `arguments` (several of them are separated by '\0'; %c takes the
// first character of its own). It is made when the error is reported, so a
// line tokenized or compiled once speaks the language in force at each
// report. A filled text is cut at 127 characters, as format_message cuts.
std::string error_message(const LanguageState& language, std::uint32_t code, std::string_view arguments);

// The system's reason for a failed file operation (an errno value), in the
// given language.
std::string system_reason(Language language, int error_number);

// Writes the line shown when Ctrl-C stops a program, naming the line that
// was running if any (kept apart from the numbered interface texts).
// Nothing is allocated.
void write_break_line(std::ostream& out, Language language, std::optional<std::uint64_t> line);

// The banner shown at start-up and by ABOUT.
void print_banner(std::ostream& out);
// The project's version and the kind of build, as "0.1 (preview build)".
const char* version_text();

// The texts of the command line, apart from the numbered ones since they
// are shown before there is an interpreter. The errors are filled with the
// argument they name.
enum class CommandLineText {
  kUsage,
  kHelp,
  kUnknownOption,
  kNeedsFileName,
  kNeedsLanguage,
  kUnknownLanguage,
  kUnexpectedArgument,
  kEmptyFileName,
  kCannotWriteOutput,
};
const char* command_line_text(Language language, CommandLineText text);

// The warning given at a terminal when EXIT, the end of the input or LOAD
// would drop a program that changed since it was last saved or loaded.
const char* unsaved_work_text(Language language);

}  // namespace basic
