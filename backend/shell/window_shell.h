// The desktop window with the embedded web view that runs the UI, and the same UI served to
// the user's browser. Each platform's host implements these (backend/shell/gtk/,
// backend/shell/win/) over the shared core of shell_core.h.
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

struct ServeOptions {
  std::optional<LaunchTarget> launch;
  int port = 0;              // 0: a free port
  bool open_browser = true;  // else only print the address
};

// Serves the UI on 127.0.0.1 until the process is interrupted; prints the address with its
// token on standard output first. Throws std::runtime_error when it cannot listen.
void run_serve(const AppPaths& paths, const CommandTable& commands, const ServeOptions& options);

}  // namespace orvo
