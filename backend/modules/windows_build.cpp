// The Windows build is the command line without the window and the PNG/PDF drawing: those
// parts (a WebView2 shell, a rasteriser) are not ported yet, and say so when asked for.
// libgit2 is linked in directly; there are no modules to load.
#include <stdexcept>
#include <string>

#include "cli/render_raster.h"
#include "shell/window_shell.h"

namespace orvo {

void run_window_shell(const AppPaths&, const CommandTable&, const ShellOptions&) {
  throw std::runtime_error(
      "the IDE window is not available in this build (the Windows build is the command line: "
      "see orvo --help)");
}

void run_serve(const AppPaths&, const CommandTable&, const ServeOptions&) {
  throw std::runtime_error("orvo serve is not available in this build");
}

std::string toPng(const std::string&, double, bool, std::string& error) {
  error = "PNG output is not available in this build";
  return {};
}

std::string toPdf(const std::string&, std::string& error) {
  error = "PDF output is not available in this build";
  return {};
}

}  // namespace orvo
