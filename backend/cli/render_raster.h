// Drawing the SVG of `orvo render` to PNG or PDF bytes with librsvg and cairo. The executable
// carries this in the render module, loaded only when a PNG or PDF is asked for.
#pragma once

#include <string>

namespace orvo {

// Pixels per unit of a PNG when no scale is asked for.
inline constexpr double kPngScale = 2;

// PNG bytes of the SVG at `wanted` pixels per unit, or at the largest scale that fits in
// one image (said on standard error). The picture's own background, if any, is its only
// background: with `alpha` the image keeps what is left transparent, without it the image is
// RGB (for a picture that covers itself). On failure `error` is set and the result is empty.
std::string toPng(const std::string& svg, double wanted, bool alpha, std::string& error);

// A one-page vector PDF of the SVG with its texts as text, one point per unit; on failure
// `error` is set.
std::string toPdf(const std::string& svg, std::string& error);

}  // namespace orvo
