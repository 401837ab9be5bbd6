// The build without the WebView2 SDK: the command line and `orvo serve`, no window.
#include <stdexcept>

#include "shell/window_shell.h"

namespace orvo {

void run_window_shell(const AppPaths&, const CommandTable&, const ShellOptions&) {
  throw std::runtime_error(
      "the IDE window was left out of this build (it was built without the WebView2 SDK); "
      "`orvo serve` shows the IDE in the browser");
}

}  // namespace orvo
