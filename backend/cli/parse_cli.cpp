/*
 * Two commands over .c4 sources: one prints a single file's parsed model as JSON, the other checks
 * a list of files and prints the findings together at the end. Both get their text from
 * readSource, which has already said on standard error why a file failed when it returns nothing,
 * so they only turn that into exit status 1. Wrong arguments give 2.
 */
#include "cli/parse_cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "cli/check_report.h"
#include "cli/read_source.h"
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
    "Checks .c4 files (- for standard input) and prints each diagnostic as\n"
    "FILE:LINE:COLUMN: SEVERITY: MESSAGE: the parser's, ids that name no element (with the\n"
    "nearest one), mistyped keywords, drilldown targets that do not exist or lie outside the\n"
    "workspace. Exits 1 when a file has an error or cannot be read; with --strict warnings\n"
    "fail too.\n"
    "  --strict         fail on warnings too\n"
    "  --unrelated      also report elements that no relationship names (info)\n"
    "  --workspace DIR  the folder drilldown targets must stay inside (default: the current\n"
    "                   folder when the file lies inside it, else the file's folder)\n";

}  // namespace

int run_parse_cli(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kParseUsage;
    return 0;
  }
  // A lone "-" has size 1 and passes as standard input, while "-x" is refused; a file of that name
  // can be given as "./-x".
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
  CheckSettings settings;
  std::vector<std::string> files;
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
      // The increment also consumes the folder, so the loop does not take it for a file. With
      // `a.c4 --workspace`, i becomes 2, which equals args.size(), and the command stops before
      // reading past the end.
      if (++i == args.size()) {
        std::cerr << "orvo check: --workspace needs a folder\n" << kCheckUsage;
        return 2;
      }
      settings.workspace = args[i];
    } else if (!optionsDone && arg == "--") {
      // From here on the option tests all fail, so `-- --strict` names a file called "--strict".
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
  bool unreadable = false;
  std::vector<CheckedFile> checked;
  for (const auto& file : files) {
    const auto source = readSource("check", file);
    if (!source) {
      // One unreadable file does not stop the run: the others are still checked and printed, and
      // this flag forces status 1 afterwards.
      unreadable = true;
      continue;
    }
    checked.push_back(checkSource(file, *source, settings));
  }
  printCheckText(std::cout, checked);
  std::cout.flush();
  return unreadable || checkFails(checked, strict) ? 1 : 0;
}

}  // namespace orvo
