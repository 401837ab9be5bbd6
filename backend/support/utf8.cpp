/*
 * Validates and repairs UTF-8 by stepping through the bytes one sequence at a time. A single
 * decoder judges each sequence; the search for the first invalid byte and the lossy copy both
 * advance by the lengths it reports, so they agree on what is valid. Nothing is kept between
 * calls.
 */
#include "support/utf8.h"

#include <cstdint>
#include <cstring>

namespace orvo {
namespace {

// Length of the valid UTF-8 sequence at `p` (1 to 4), or 0 when the bytes there do not start
// one. On 0, `*bad` holds the length of the maximal invalid subpart (at least 1).
std::size_t utf8_sequence(const unsigned char* p, std::size_t avail, std::size_t* bad) {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return 1;
  std::size_t need;
  // Bounds for the second byte only; later bytes take 0x80 to 0xBF. The narrowed ranges reject
  // overlong forms (after E0 and F0), surrogates (after ED) and values above U+10FFFF (after F4).
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    *bad = 1;
    return 0;
  }
  std::size_t i = 1;
  // Stops at the first byte that doesn't fit, which is left for the next call: E2 82 41 gives
  // `*bad` = 2, so 41 is still read as "A".
  for (; i < need; ++i) {
    if (i >= avail) break;
    const unsigned char c = p[i];
    const unsigned char l = i == 1 ? lo : 0x80;
    const unsigned char h = i == 1 ? hi : 0xBF;
    if (c < l || c > h) break;
  }
  if (i == need) return need;
  *bad = i;
  return 0;
}

}  // namespace

bool is_ascii(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    // A set top bit in any of the eight bytes means non-ASCII, whatever the byte order.
    if (w & 0x8080808080808080ull) return false;
    p += 8;
    n -= 8;
  }
  while (n > 0) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
    ++p;
    --n;
  }
  return true;
}

std::size_t first_invalid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      // Skip ASCII runs a word at a time.
      while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) break;
        i += 8;
      }
      while (i < n && p[i] < 0x80) ++i;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t len = utf8_sequence(p + i, n - i, &bad);
    if (len == 0) return i;
    i += len;
  }
  return kAllValidUtf8;
}

bool is_valid_utf8(std::string_view text) { return first_invalid_utf8(text) == kAllValidUtf8; }

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string out;
  out.reserve(n + 8);
  std::size_t i = 0;
  while (i < n) {
    std::size_t bad = 0;
    const std::size_t len = utf8_sequence(p + i, n - i, &bad);
    if (len > 0) {
      out.append(bytes.data() + i, len);
      i += len;
    } else {
      // U+FFFD in UTF-8. `bad` is at least 1, so the loop always advances.
      out += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  return out;
}

}  // namespace orvo
