// Paths as the page sees them: one text form, forward slashes.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace orvo {

// Every "\" replaced by "/".
inline std::string forward_slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Whether `path` is absolute here: "/..." on Linux; on Windows a drive letter with a separator
// (C:\dir, C:/dir) or a UNC or device path (\\server\share, //server/share, \\?\C:\dir).
inline bool is_absolute_path(std::string_view path) {
#ifdef _WIN32
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  const bool letter = path.size() >= 3 &&
                      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (letter && path[1] == ':' && separator(path[2])) return true;
  return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
#else
  return !path.empty() && path[0] == '/';
#endif
}

// `path` with every byte outside RFC 3986's unreserved characters and "/" (and ":" with
// `keep_colon`) written as %XX: a relative URL, or the path part of a file: URI.
inline std::string percent_encoded_path(std::string_view path, bool keep_colon = false) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/' ||
                       (c == ':' && keep_colon);
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace orvo
