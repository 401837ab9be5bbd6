// `orvo render FILE [-o OUT]` draws a .c4 diagram as SVG, PNG or PDF without a window.
#pragma once

#include <string>
#include <vector>

namespace orvo {

int run_render_cli(const std::vector<std::string>& args);

}  // namespace orvo
