#include "cli/parse_cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "cli/read_source.h"
#include "orvo/model_json.h"
#include "orvo/parser.h"

namespace orvo {

namespace {

constexpr const char* kParseUsage =
    "usage: orvo parse FILE\n"
    "Parses one .c4 file (- for standard input) and prints its diagram model as JSON.\n"
    "Exits 1 when the file cannot be read or is not UTF-8 text.\n";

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

}  // namespace orvo
