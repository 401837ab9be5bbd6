// `orvo check [--strict] [--format F] FILE|FOLDER...` reports the diagnostics of .c4 files for
// people, editors and CI (compiler-style lines, JSON lines, GitHub annotations, SARIF).
#pragma once

#include <string>
#include <vector>

namespace orvo {

int run_check_cli(const std::vector<std::string>& args);

}  // namespace orvo
