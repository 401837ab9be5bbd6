#include "cli/read_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

namespace orvo {
namespace {

// Offset of the first byte that is not part of well-formed UTF-8, if any.
std::optional<std::size_t> firstInvalidUtf8(std::string_view s) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char lead = at(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra = 0;
    char32_t cp = 0, min = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
      return i;
    }
    if (i + extra >= s.size()) return i;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((at(i + k) & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += extra + 1;
  }
  return std::nullopt;
}

}  // namespace

// Reads the whole file (or standard input for "-") as bytes and checks that it is
// UTF-8; on failure prints why to stderr, prefixed with the tool name.
std::optional<std::string> readSource(const char* tool, const std::string& path) {
  const bool stdinInput = path == "-";
  const std::string shown = stdinInput ? "<stdin>" : path;
  std::FILE* f = stdinInput ? stdin : std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    std::cerr << "orvo " << tool << ": cannot read " << shown << ": " << std::strerror(errno)
              << "\n";
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const int readErrno = std::ferror(f) ? errno : 0;
  if (!stdinInput) std::fclose(f);
  if (readErrno != 0) {
    std::cerr << "orvo " << tool << ": cannot read " << shown << ": " << std::strerror(readErrno)
              << "\n";
    return std::nullopt;
  }
  if (const auto bad = firstInvalidUtf8(text)) {
    std::cerr << "orvo " << tool << ": cannot read " << shown
              << ": not valid UTF-8 text (bad byte at offset " << *bad << ")\n";
    return std::nullopt;
  }
  return text;
}

}  // namespace orvo
