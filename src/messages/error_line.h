// The error line every report prints, in the current language.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include "messages/messages.h"

namespace basic {

// Writes the error format of `language` ("*** ERROR (code %d): %s\n" in
// English) filled with `code` and `message`. The message is only ever an
// argument: its own '%' characters are written as they are. Nothing is
// allocated, so that running out of memory can still be reported.
void write_error_line(std::ostream& out, const LanguageState& language, std::uint32_t code,
                      std::string_view message);

}  // namespace basic
