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

}  // namespace orvo
