// std::fopen for a UTF-8 path: on Windows through the wide-character call, since the narrow
// one reads the name in the ANSI code page, which cannot spell every name, and with the
// long-path prefix, so that paths beyond 260 characters open too.
#pragma once

#include <cstdio>
#include <string>

#ifdef _WIN32
#include "support/wide_text.h"
#endif

namespace orvo {

inline std::FILE* open_file(const std::string& path, const char* mode) {
#ifdef _WIN32
  return ::_wfopen(wide_path(path).c_str(), wide(mode).c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace orvo
