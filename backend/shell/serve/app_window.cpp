/*
 * Decides from the executable's file name alone whether a browser can show an address as an app
 * window, and builds the argument list for it. Nothing is started and the disk is not touched.
 */
#include "shell/serve/app_window.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace orvo::serve {

std::optional<std::vector<std::string>> app_window_command(std::string_view executable,
                                                           std::string_view url) {
  // The program's own name, as the distributions and Windows install it.
  static constexpr std::array<std::string_view, 11> kAppWindowBrowsers = {
      "chromium", "chromium-browser", "google-chrome",  "google-chrome-stable",
      "chrome",   "msedge",           "microsoft-edge", "microsoft-edge-stable",
      "brave",    "brave-browser",    "vivaldi"};
  const std::size_t slash = executable.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? executable : executable.substr(slash + 1));
  // Lower-casing comes before the suffix test, so "C:\Apps\MSEdge.EXE" is cut to "MSEdge.EXE",
  // then "msedge.exe", then "msedge", which is in the list.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
  if (std::find(kAppWindowBrowsers.begin(), kAppWindowBrowsers.end(), name) ==
      kAppWindowBrowsers.end())
    return std::nullopt;
  // The path goes back as it was given, not as the lowered name.
  return std::vector<std::string>{std::string(executable), "--app=" + std::string(url)};
}

}  // namespace orvo::serve
