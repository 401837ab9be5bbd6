// `orvo parse FILE` prints a diagram's model as JSON; `orvo check [--strict] FILE...`
// prints its diagnostics in the FILE:LINE:COLUMN form that editors and CI understand.
#pragma once

#include <string>
#include <vector>

namespace orvo {

int run_parse_cli(const std::vector<std::string>& args);
int run_check_cli(const std::vector<std::string>& args);

}  // namespace orvo
