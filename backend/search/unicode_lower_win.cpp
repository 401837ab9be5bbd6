// Windows: the Unicode lower-casing of the scan and the search without ICU, from tables
// generated out of the ICU the Linux build uses (scripts/gen-lower-table), so both builds sort
// and find alike. The system's own mapping (LCMapStringEx) is simple case mapping only and
// follows the Unicode version of the Windows release, so it would differ in places.
#include <algorithm>
#include <cstdint>
#include <string>

#include "search/unicode_text.h"

namespace orvo {
namespace {

struct LowerPair {
  char32_t from;
  char32_t to;
};
struct LowerSpecial {
  char32_t from;
  const char* to;  // UTF-8
};
struct CodeRange {
  char32_t first;
  char32_t last;
};

#include "orvo/lower_table.inc"

constexpr char32_t kCapitalSigma = 0x3A3;

template <std::size_t N>
bool in_ranges(const CodeRange (&table)[N], char32_t c) {
  const auto* it =
      std::upper_bound(std::begin(table), std::end(table), c,
                       [](char32_t value, const CodeRange& r) { return value < r.first; });
  return it != std::begin(table) && c <= (it - 1)->last;
}

// Decodes valid UTF-8 into code points.
std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    for (std::size_t k = 1; k < len && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    out.push_back(c);
    i += len;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Whether a cased letter comes next in direction `step` from `at`, over case-ignorable ones
// (a character that is both counts as case-ignorable, as ICU has it).
bool cased_letter_beside(const std::u32string& text, std::size_t at, int step) {
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(at) + step;
       i >= 0 && i < static_cast<std::ptrdiff_t>(text.size()); i += step) {
    const char32_t c = text[static_cast<std::size_t>(i)];
    if (in_ranges(kCaseIgnorable, c)) continue;
    return in_ranges(kCased, c);
  }
  return false;
}

char32_t simple_lower(char32_t c) {
  const auto* it =
      std::lower_bound(std::begin(kLowerPairs), std::end(kLowerPairs), c,
                       [](const LowerPair& p, char32_t value) { return p.from < value; });
  return it != std::end(kLowerPairs) && it->from == c ? it->to : c;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  std::string out(text);
  if (is_ascii(text)) {
    ascii_lower_in_place(out);
    return out;
  }
  const std::u32string points = decode(text);
  out.clear();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const char32_t c = points[i];
    if (c == kCapitalSigma) {
      const bool final = cased_letter_beside(points, i, -1) && !cased_letter_beside(points, i, 1);
      append_utf8(out, final ? 0x3C2 : 0x3C3);
      continue;
    }
    const auto* special = std::find_if(std::begin(kLowerSpecials), std::end(kLowerSpecials),
                                       [c](const LowerSpecial& s) { return s.from == c; });
    if (special != std::end(kLowerSpecials)) {
      out += special->to;
      continue;
    }
    append_utf8(out, simple_lower(c));
  }
  return out;
}

}  // namespace orvo
