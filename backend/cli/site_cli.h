// `orvo site FOLDER -o DIR [--strict]` publishes a workspace as a static HTML site.
#pragma once

#include <string>
#include <vector>

namespace orvo {

int run_site_cli(const std::vector<std::string>& args);

}  // namespace orvo
