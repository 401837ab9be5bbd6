// The build without the WebView2 SDK: the command line and `orvo serve`. Asked for the window,
// it says so and shows the IDE in the browser, as a machine without the WebView2 runtime does.
#include <iostream>

#include "shell/window_shell.h"

namespace orvo {

void run_window_shell(const AppPaths& paths, const CommandTable& commands,
                      const ShellOptions& options) {
  std::cerr << "orvo: this build has no window (it was built without the WebView2 SDK); "
               "orvo now opens in your web browser instead."
            << std::endl;
  run_serve(paths, commands, {options.launch, 0, true});
}

}  // namespace orvo
