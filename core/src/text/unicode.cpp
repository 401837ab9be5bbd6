/*
 * Reads UTF-8 one code point at a time and builds the white space, validity and UTF-16 length
 * helpers on that. A strict decoder either moves the position past a whole sequence or reports
 * failure and leaves it alone. The lenient reader turns a failure into U+FFFD and steps one byte,
 * while validation and the backward half of trimming see the failure itself.
 */
#include "text/unicode.h"

namespace orvo::text {

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one well-formed sequence at `pos`, or returns kInvalid without moving.
char32_t decode(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return kInvalid;
  }
  // pos + extra is the index of the last byte needed, so a sequence cut off by the end of the text
  // fails before any read past it.
  if (pos + extra >= s.size()) return kInvalid;
  for (int i = 1; i <= extra; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (b & 0x3F);
  }
  // min rejects overlong forms: C0 80 decodes to 0, below the 0x80 that a two-byte sequence must
  // reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  pos += extra + 1;
  return cp;
}

}  // namespace

char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const char32_t cp = decode(s, pos);
  if (cp != kInvalid) return cp;
  // One byte of progress even on failure keeps the callers' loops finite.
  ++pos;
  return 0xFFFD;
}

bool is_js_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_js_line_terminator(char32_t c) {
  return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029;
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
    } else if (decode(s, pos) == kInvalid) {
      return false;
    }
  }
  return true;
}

std::size_t utf16_length(std::string_view s) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < s.size();) units += next_code_point(s, pos) > 0xFFFF ? 2 : 1;
  return units;
}

std::string_view trim_js_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!is_js_space(next_code_point(s, next))) break;
    begin = next;
  }
  // Walk back from the end one code point at a time. A sequence found backwards
  // decodes the same as forwards, since a lead byte is never a continuation byte.
  std::size_t end = s.size();
  while (end > begin) {
    const auto last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) {
      if (!is_js_space(last)) break;
      --end;
      continue;
    }
    std::size_t start = end - 1;
    // Stops at four bytes, the longest sequence, and never goes back past begin.
    while (start > begin && end - start < 4 &&
           (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
      --start;
    std::size_t pos = start;
    const char32_t c = decode(s, pos);
    // pos != end catches stray continuation bytes after a complete sequence, which must stay in
    // the text.
    if (c == kInvalid || pos != end || !is_js_space(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace orvo::text
