/*
 * Parses the options, expands the named paths into inputs, checks the text of those that can be
 * read, and gathers findings and unreadable inputs in one CheckReport. Findings are printed only
 * after the last input, because a SARIF log is a single document that needs them all. The exit
 * status is computed from the same report; a wrong command line returns 2 before any input is
 * opened.
 */
#include "cli/check_cli.h"

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "cli/check_report.h"
#include "cli/diagnostic_format.h"
#include "cli/diagram_inputs.h"
#include "cli/read_source.h"

namespace orvo {

namespace {

constexpr const char* kCheckUsage =
    "usage: orvo check [--strict] [--format text|json|github|sarif] [--unrelated]\n"
    "                  [--workspace DIR] FILE|FOLDER...\n"
    "Checks .c4 files (every .c4 file below a FOLDER; - for standard input) and reports\n"
    "their diagnostics: the parser's, ids that name no element (with the nearest one),\n"
    "mistyped keywords, drilldown targets that do not exist or lie outside the workspace.\n"
    "  --strict         fail on warnings too\n"
    "  --unrelated      also report elements that no relationship names (info)\n"
    "  --workspace DIR  the folder drilldown targets must stay inside (default: the current\n"
    "                   folder when the file lies inside it, else the file's folder)\n"
    "  --format         how to print the findings:\n"
    "  text    FILE:LINE:COLUMN: SEVERITY: MESSAGE, one a line (the default)\n"
    "  json    one JSON object a line: file, line, column, endLine, endColumn,\n"
    "          severity, code, message\n"
    "  github  GitHub Actions workflow annotations (::error file=...,line=...::...)\n"
    "  sarif   one SARIF 2.1.0 log for code-scanning tools; files below the current\n"
    "          folder are named relative to it (the base id %SRCROOT%)\n"
    "Columns count UTF-16 code units; ranges end before endLine:endColumn.\n"
    "Exit status:\n"
    "  0  no error (with --strict: no error and no warning)\n"
    "  1  an error was found (with --strict: or a warning), or a file could not be read\n"
    "  2  the command line was wrong\n";

// Names the findings by the input's shown form instead of checked.shown, which holds the path that
// was read; for a file found below a folder the two can differ.
void addFindings(const std::string& shown, const CheckedFile& checked, CheckReport& report) {
  for (const LanguageDiagnostic& d : checked.diagnostics) {
    FileDiagnostic f;
    f.file = shown;
    f.line = d.range.start.line;
    f.column = d.range.start.column;
    f.endLine = d.range.end.line;
    f.endColumn = d.range.end.column;
    f.severity = d.severity;
    f.code = toString(d.code);
    f.message = d.message;
    report.diagnostics.push_back(std::move(f));
  }
}

}  // namespace

int run_check_cli(const std::vector<std::string>& args) {
  bool strict = false;
  CheckSettings settings;
  DiagnosticFormat format = DiagnosticFormat::Text;
  std::vector<std::string> paths;
  // Set by "--": what follows is a path even when it starts with "-", so "-- --strict" checks a
  // file named "--strict".
  bool optionsDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsDone && (arg == "--help" || arg == "-h")) {
      std::cout << kCheckUsage;
      return 0;
    } else if (!optionsDone && arg == "--strict") {
      strict = true;
    } else if (!optionsDone && arg == "--unrelated") {
      settings.options.unrelatedElements = true;
    } else if (!optionsDone && arg == "--workspace") {
      // The next argument is taken as the folder whatever it looks like; only the end of the list
      // counts as a missing value.
      if (++i == args.size()) {
        std::cerr << "orvo check: --workspace needs a folder\n" << kCheckUsage;
        return 2;
      }
      settings.workspace = args[i];
    } else if (!optionsDone && (arg == "--format" || arg.starts_with("--format="))) {
      // Stays empty when "--format" is the last argument, which then gets the same message as an
      // unknown word. In the joined form the first 9 characters are "--format=", so
      // "--format=json" leaves "json".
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
      // A lone "-" also lands here, since the option test asks for more than one character; it
      // stands for standard input.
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
    // A folder that could not be listed arrives with its error set, so nothing is read for it and
    // source stays empty; it then takes the same way as an unreadable file.
    const auto source =
        reason.empty() ? readSourceText(input.path, reason) : std::optional<std::string>();
    if (!source) {
      std::cerr << "orvo check: cannot read " << input.shown << ": " << reason << "\n";
      // Kept in the report as well as printed, because the GitHub and SARIF forms include it and
      // the exit status depends on it. The remaining inputs are still checked.
      report.unchecked.push_back(UncheckedFile{input.shown, reason});
      continue;
    }
    addFindings(input.shown, checkSource(input.path, *source, settings), report);
  }
  writeCheckReport(std::cout, format, report);
  std::cout.flush();

  // One unread input fails the run even when the other files have no findings.
  bool failed = !report.unchecked.empty();
  for (const auto& d : report.diagnostics)
    if (d.severity == Severity::Error || (strict && d.severity == Severity::Warning)) failed = true;
  return failed ? 1 : 0;
}

}  // namespace orvo
