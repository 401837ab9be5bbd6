// The Windows build has no PNG/PDF drawing yet (a rasteriser is not ported) and says so when
// asked for. libgit2 is linked in directly; there are no modules to load.
#include <stdexcept>
#include <string>

#include "cli/render_raster.h"

namespace orvo {

std::string toPng(const std::string&, double, bool, std::string& error) {
  error = "PNG output is not available in this build";
  return {};
}

std::string toPdf(const std::string&, std::string& error) {
  error = "PDF output is not available in this build";
  return {};
}

}  // namespace orvo
