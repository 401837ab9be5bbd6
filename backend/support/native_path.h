// std::filesystem::path to and from the UTF-8 text every path is kept in. Built straight from
// a std::string, a path is decoded in the system's ANSI code page on Windows (and turned back
// the same way), which garbles or refuses every name outside that code page: C:\Users\Jürgen,
// Überblick.c4, 概要.c4. These two convert through UTF-16 there; elsewhere the bytes pass as
// they are.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "support/wide_text.h"
#endif

namespace orvo {

inline std::filesystem::path native_path(std::string_view utf8) {
#ifdef _WIN32
  return std::filesystem::path(wide(utf8));
#else
  return std::filesystem::path(std::string(utf8));
#endif
}

// The path as UTF-8 text, its separators as they are.
inline std::string utf8_path(const std::filesystem::path& path) {
#ifdef _WIN32
  return narrow(path.native());
#else
  return path.native();
#endif
}

// The path as UTF-8 text with "/" as its separator.
inline std::string generic_utf8_path(const std::filesystem::path& path) {
#ifdef _WIN32
  std::string text = narrow(path.native());
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
#else
  return path.generic_string();
#endif
}

}  // namespace orvo
