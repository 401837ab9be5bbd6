#include "cli/check_cli.h"

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "cli/diagnostic_format.h"
#include "cli/diagram_inputs.h"
#include "cli/read_source.h"
#include "orvo/parser.h"

namespace orvo {

namespace {

constexpr const char* kCheckUsage =
    "usage: orvo check [--strict] [--format text|json|github|sarif] FILE|FOLDER...\n"
    "Parses .c4 files (every .c4 file below a FOLDER; - for standard input) and reports\n"
    "their diagnostics:\n"
    "  text    FILE:LINE:COLUMN: SEVERITY: MESSAGE, one a line (the default)\n"
    "  json    one JSON object a line: file, line, column, endLine, endColumn,\n"
    "          severity, code, message\n"
    "  github  GitHub Actions workflow annotations (::error file=...,line=...::...)\n"
    "  sarif   one SARIF 2.1.0 log for code-scanning tools\n"
    "Columns count UTF-16 code units; ranges end before endLine:endColumn.\n"
    "Exit status:\n"
    "  0  no error (with --strict: no error and no warning)\n"
    "  1  an error was found (with --strict: or a warning), or a file could not be read\n"
    "  2  the command line was wrong\n";

// The stable word of a parser diagnostic, from the message the parser words it with.
std::string_view parserCode(const Diagnostic& d) {
  const std::string_view m = d.message;
  if (m.starts_with("stray '}'")) return "stray-brace";
  if (m.starts_with("unknown direction")) return "unknown-direction";
  if (m.ends_with("missing quoted label")) return "missing-label";
  if (m.ends_with("redefined")) return "duplicate-element";
  if (m.starts_with("'{' opens")) return "scope-on-non-boundary";
  if (m.starts_with("unclosed boundary")) return "unclosed-boundary";
  return "unrecognized-line";
}

// UTF-16 code units of a UTF-8 text: one per code point, two for those beyond U+FFFF.
int utf16Length(std::string_view text) {
  int units = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The end column of line `line` (1-based) of `source`: past its last character that is not
// white space or part of a comment; `column` when the line has nothing after it.
int endColumnOf(std::string_view source, int line, int column) {
  std::size_t start = 0;
  for (int n = 1; n < line && start != std::string_view::npos; ++n) {
    start = source.find('\n', start);
    if (start != std::string_view::npos) ++start;
  }
  if (start == std::string_view::npos) return column;
  std::string_view text = source.substr(start);
  text = text.substr(0, text.find('\n'));
  bool inQuotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') inQuotes = !inQuotes;
    if (text[i] == '#' && !inQuotes) {
      text = text.substr(0, i);
      break;
    }
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return std::max(column, utf16Length(text) + 1);
}

void checkSource(const std::string& shown, std::string_view source, CheckReport& report) {
  for (const auto& d : parseDiagram(source).diagnostics) {
    FileDiagnostic f;
    f.file = shown;
    f.line = d.line;
    f.column = d.column;
    f.endLine = d.line;
    f.endColumn = endColumnOf(source, d.line, d.column);
    f.severity = d.severity;
    f.code = parserCode(d);
    f.message = d.message;
    report.diagnostics.push_back(std::move(f));
  }
}

}  // namespace

int run_check_cli(const std::vector<std::string>& args) {
  bool strict = false;
  DiagnosticFormat format = DiagnosticFormat::Text;
  std::vector<std::string> paths;
  bool optionsDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsDone && (arg == "--help" || arg == "-h")) {
      std::cout << kCheckUsage;
      return 0;
    } else if (!optionsDone && arg == "--strict") {
      strict = true;
    } else if (!optionsDone && (arg == "--format" || arg.starts_with("--format="))) {
      std::optional<std::string> word;
      if (arg != "--format")
        word = arg.substr(9);
      else if (i + 1 < args.size())
        word = args[++i];
      const auto chosen = word ? diagnosticFormatFromWord(*word) : std::nullopt;
      if (!chosen) {
        std::cerr << "orvo check: --format takes text, json, github or sarif\n" << kCheckUsage;
        return 2;
      }
      format = *chosen;
    } else if (!optionsDone && arg == "--") {
      optionsDone = true;
    } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
      std::cerr << "orvo check: unknown option " << arg << "\n" << kCheckUsage;
      return 2;
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) {
    std::cerr << kCheckUsage;
    return 2;
  }

  CheckReport report;
  for (const DiagramInput& input : expandDiagramInputs(paths, "check")) {
    std::string reason = input.error;
    const auto source =
        reason.empty() ? readSourceText(input.path, reason) : std::optional<std::string>();
    if (!source) {
      std::cerr << "orvo check: cannot read " << input.shown << ": " << reason << "\n";
      report.unchecked.push_back(UncheckedFile{input.shown, reason});
      continue;
    }
    checkSource(input.shown, *source, report);
  }
  writeCheckReport(std::cout, format, report);
  std::cout.flush();

  bool failed = !report.unchecked.empty();
  for (const auto& d : report.diagnostics)
    if (d.severity == Severity::Error || (strict && d.severity == Severity::Warning)) failed = true;
  return failed ? 1 : 0;
}

}  // namespace orvo
