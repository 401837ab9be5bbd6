// Opening `orvo serve`'s address where it looks like the IDE's own window: browsers of the
// Chromium family (Chromium, Chrome, Edge, Brave, Vivaldi) open an address as an app window
// of its own, without tabs or an address bar (`--app=URL`). Other browsers have no such
// window and get an ordinary tab.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::serve {

// The command that opens `url` as an app window of the browser at `executable` (a path,
// "/" or "\" separated, ".exe" or not), or nullopt when that browser offers none.
std::optional<std::vector<std::string>> app_window_command(std::string_view executable,
                                                           std::string_view url);

}  // namespace orvo::serve
