// A platform's real window for the shell probe: the host under test, with the page and the
// dialogs played by the probe.
#pragma once

#include <functional>
#include <memory>

#include "shell/shell_core.h"

namespace orvo::shell::testing {

struct ProbeHost {
  std::unique_ptr<WindowOps> window;
  std::unique_ptr<NativeDialogs> dialogs;  // the system's, owned by the window
  // Runs the platform's event loop until `done` holds; throws after `limit_ms`.
  std::function<void(const std::function<bool()>& done, int limit_ms)> pump;
};

// Throws when the window cannot be made (no display).
ProbeHost make_probe_host(WindowEvents& events);

}  // namespace orvo::shell::testing
