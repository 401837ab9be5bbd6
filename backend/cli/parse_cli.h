// `orvo parse FILE` prints a diagram's model as JSON.
#pragma once

#include <string>
#include <vector>

namespace orvo {

int run_parse_cli(const std::vector<std::string>& args);

}  // namespace orvo
