// The Unicode lower-casing of the scan and the search, with ICU.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "search/unicode_text.h"

namespace orvo {

std::string unicode_lower(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    ascii_lower_in_place(out);
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace orvo
