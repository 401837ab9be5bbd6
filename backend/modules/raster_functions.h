// The render module's entry: the rasteriser's functions handed to the executable as one table,
// so that librsvg and cairo load only when `orvo render` writes a PNG or a PDF.
#pragma once

#include <string>

#include "cli/render_raster.h"

namespace orvo {

struct RasterFunctions {
  std::string (*png)(const std::string& svg, double wanted, bool alpha, std::string& error);
  std::string (*pdf)(const std::string& svg, std::string& error);
};

}  // namespace orvo
