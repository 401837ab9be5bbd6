// `orvo call COMMAND [JSON-ARGS | -]`: one command of the surface, without a window; "-"
// reads the arguments from standard input.
#pragma once

#include <string>
#include <vector>

namespace orvo {

int run_call_cli(const std::vector<std::string>& args);

}  // namespace orvo
