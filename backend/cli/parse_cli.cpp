#include "cli/parse_cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "orvo/model_json.h"
#include "orvo/parser.h"

namespace orvo {

namespace {

constexpr const char* kParseUsage =
    "usage: orvo parse FILE\n"
    "Parses one .c4 file (- for standard input) and prints its diagram model as JSON.\n"
    "Exits 1 when the file cannot be read or is not UTF-8 text.\n";

constexpr const char* kCheckUsage =
    "usage: orvo check [--strict] FILE...\n"
    "Parses .c4 files (- for standard input) and prints each diagnostic as\n"
    "FILE:LINE:COLUMN: SEVERITY: MESSAGE. Exits 1 when a file has an error or cannot be\n"
    "read; with --strict warnings fail too.\n";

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

}  // namespace

int run_parse_cli(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kParseUsage;
    return 0;
  }
  if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) {
    std::cerr << kParseUsage;
    return 2;
  }
  const auto source = readSource("parse", args[0]);
  if (!source) return 1;
  std::cout << modelToJson(parseDiagram(*source)) << "\n";
  return 0;
}

int run_check_cli(const std::vector<std::string>& args) {
  bool strict = false;
  std::vector<std::string> files;
  bool optionsDone = false;
  for (const auto& arg : args) {
    if (!optionsDone && (arg == "--help" || arg == "-h")) {
      std::cout << kCheckUsage;
      return 0;
    } else if (!optionsDone && arg == "--strict") {
      strict = true;
    } else if (!optionsDone && arg == "--") {
      optionsDone = true;
    } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
      std::cerr << "orvo check: unknown option " << arg << "\n" << kCheckUsage;
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    std::cerr << kCheckUsage;
    return 2;
  }
  bool failed = false;
  for (const auto& file : files) {
    const auto source = readSource("check", file);
    if (!source) {
      failed = true;
      continue;
    }
    const std::string shown = file == "-" ? "<stdin>" : file;
    for (const auto& d : parseDiagram(*source).diagnostics) {
      std::cout << shown << ":" << d.line << ":" << d.column << ": " << d.severity << ": "
                << d.message << "\n";
      if (d.severity == "error" || strict) failed = true;
    }
  }
  std::cout.flush();
  return failed ? 1 : 0;
}

}  // namespace orvo
