// Drawing the SVG of `orvo render` to PNG or PDF bytes with librsvg and cairo. The executable
// carries this in the render module, loaded only when a PNG or PDF is asked for.
#pragma once

#include <string>

namespace orvo {

// Pixels per unit of a PNG when no scale is asked for.
inline constexpr double kPngScale = 2;

// PNG bytes of the SVG at `wanted` pixels per unit over the background #ddd, or at the largest
// scale that fits in one image (said on standard error); on failure `error` is set and the
// result is empty.
std::string toPng(const std::string& svg, double wanted, std::string& error);

// A one-page vector PDF of the SVG, one point per unit; on failure `error` is set.
std::string toPdf(const std::string& svg, std::string& error);

}  // namespace orvo
