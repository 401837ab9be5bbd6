// `orvo lsp`: the language server over standard input and output.
#pragma once

#include <string>
#include <vector>

namespace orvo {

int run_lsp_cli(const std::vector<std::string>& args);

}  // namespace orvo
