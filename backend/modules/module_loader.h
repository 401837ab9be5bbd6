// Modules embedded in the executable and loaded on first use, so that the command-line
// tools start without the libraries only the window or the rasteriser needs.
#pragma once

#include <string>
#include <vector>

namespace orvo {

// `orvo render`, from the render module (librsvg and cairo).
int run_render_module(const std::vector<std::string>& args);

}  // namespace orvo
