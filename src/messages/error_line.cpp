#include "messages/error_line.h"

#include <charconv>

namespace basic {

void write_error_line(std::ostream& out, const LanguageState& language, std::uint32_t code,
                      std::string_view message) {
  // The format holds a %d and a %s: they are filled here, piece by piece.
  for (const char* format = language.ui_text(LB_UI_ERROR_FORMAT); *format != '\0'; ++format) {
    if (format[0] == '%' && format[1] == 'd') {
      char number[16];
      const auto written = std::to_chars(number, number + sizeof number, static_cast<int>(code)).ptr;
      out.write(number, written - number);
      ++format;
    } else if (format[0] == '%' && format[1] == 's') {
      // As a C text, the message ends at its first NUL.
      const std::string_view text = message.substr(0, message.find('\0'));
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      ++format;
    } else {
      const char* end = format + 1;
      while (*end != '\0' && *end != '%') ++end;
      out.write(format, end - format);
      format = end - 1;
    }
  }
}

}  // namespace basic
