/*
 * Loads a tool's input into memory and prints diagnostics against that same input. Failures are
 * reported here, so callers need only test for an empty optional; an empty file is a success and
 * gives an empty string.
 */
#include "cli/read_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "support/open_file.h"
#include "support/utf8.h"

namespace orvo {

// Reads the whole file (or standard input for "-") as bytes and checks that it is
// UTF-8; on failure prints why to stderr, prefixed with the tool name.
std::optional<std::string> readSource(const char* tool, const std::string& path) {
  const bool stdinInput = path == "-";
  const std::string shown = stdinInput ? "<stdin>" : path;
  std::FILE* f = stdinInput ? stdin : open_file(path, "rb");
  if (f == nullptr) {
    std::cerr << "orvo " << tool << ": cannot read " << shown << ": " << std::strerror(errno)
              << "\n";
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  // A zero from fread means either end of input or an error, and ferror tells them apart. The
  // errno is saved now because fclose may overwrite it before the message is printed.
  const int readErrno = std::ferror(f) ? errno : 0;
  // Standard input belongs to the process and is left open.
  if (!stdinInput) std::fclose(f);
  if (readErrno != 0) {
    std::cerr << "orvo " << tool << ": cannot read " << shown << ": " << std::strerror(readErrno)
              << "\n";
    return std::nullopt;
  }
  if (const std::size_t bad = first_invalid_utf8(text); bad != kAllValidUtf8) {
    std::cerr << "orvo " << tool << ": cannot read " << shown
              << ": not valid UTF-8 text (bad byte at offset " << bad << ")\n";
    return std::nullopt;
  }
  return text;
}

void printDiagnostic(std::ostream& out, const std::string& path, const Diagnostic& d) {
  out << (path == "-" ? "<stdin>" : path) << ":" << d.line << ":" << d.column << ": "
      << toString(d.severity) << ": " << d.message << "\n";
}

}  // namespace orvo
