/*
 * Works on raw UTF-8 bytes, where a byte whose top two bits are not 10 starts a scalar value;
 * counting, cutting and trimming all rest on that test. The bytes are not validated, so the
 * results mean something only for valid text. The trimmed view points into the caller's buffer.
 */
#include "search/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvo {

void ascii_lower_in_place(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
}

std::size_t count_scalars(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::size_t scalar_prefix_bytes(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Tested before counting, so `i` is where the next scalar starts: in "aéb" the starts are 0,
      // 1 and 3, and a count of 2 returns 3.
      if (seen == count) return i;
      ++seen;
    }
  }
  return text.size();
}

namespace {

// The White_Space property, as trimmed by the preview.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string_view trim_end_white_space(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // Step back over one scalar value.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data() + start);
    const std::size_t len = end - start;
    char32_t c;
    if (len == 1) {
      c = p[0];
    } else if (len == 2) {
      // The no-break space is C2 A0: (0x02 << 6) | 0x20 gives 0xA0.
      c = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    } else if (len == 3) {
      c = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    } else {
      c = ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    }
    if (!is_white_space(c)) break;
    end = start;
  }
  return text.substr(0, end);
}

}  // namespace orvo
