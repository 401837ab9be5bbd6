// Drawing the SVG of `orvo render` to PNG or PDF bytes with librsvg and cairo. The executable
// carries this in the render module, loaded only when a PNG or PDF is asked for.
#pragma once

#include <string>

namespace orvo {

// PNG bytes of the SVG at 2 pixels per unit over the background #ddd; on failure `error` is
// set and the result is empty.
std::string toPng(const std::string& svg, std::string& error);

// A one-page vector PDF of the SVG, one point per unit; on failure `error` is set.
std::string toPdf(const std::string& svg, std::string& error);

}  // namespace orvo
