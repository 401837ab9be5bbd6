// The desktop window with the embedded web view that runs the UI. This is the
// platform layer: a WebView2 port implements the same function.
#pragma once

#include <optional>

#include "app/launch_target.h"
#include "app/paths.h"
#include "commands/command_table.h"

namespace orvo {

struct ShellOptions {
  bool automation = false;             // let WebKitWebDriver drive the window (end-to-end tests)
  std::optional<LaunchTarget> launch;  // the folder or file named on the command line
};

// Creates the hidden main window and runs the event loop until the window is destroyed.
// Throws std::runtime_error when the window cannot be created.
void run_window_shell(const AppPaths& paths, const CommandTable& commands,
                      const ShellOptions& options);

}  // namespace orvo
