#include "cli/read_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "support/open_file.h"
#include "support/utf8.h"

namespace orvo {

std::optional<std::string> readSourceText(const std::string& path, std::string& reason) {
  const bool stdinInput = path == "-";
  std::FILE* f = stdinInput ? stdin : open_file(path, "rb");
  if (f == nullptr) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const int readErrno = std::ferror(f) ? errno : 0;
  if (!stdinInput) std::fclose(f);
  if (readErrno != 0) {
    reason = std::strerror(readErrno);
    return std::nullopt;
  }
  if (const std::size_t bad = first_invalid_utf8(text); bad != kAllValidUtf8) {
    reason = "not valid UTF-8 text (bad byte at offset " + std::to_string(bad) + ")";
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> readSource(const char* tool, const std::string& path) {
  std::string reason;
  auto text = readSourceText(path, reason);
  if (!text)
    std::cerr << "orvo " << tool << ": cannot read " << (path == "-" ? "<stdin>" : path) << ": "
              << reason << "\n";
  return text;
}

void printDiagnostic(std::ostream& out, const std::string& path, const Diagnostic& d) {
  out << (path == "-" ? "<stdin>" : path) << ":" << d.line << ":" << d.column << ": "
      << toString(d.severity) << ": " << d.message << "\n";
}

}  // namespace orvo
