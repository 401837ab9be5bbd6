// What `orvo PATH` asks the window to open: a workspace folder, or a file in its folder.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvo {

struct LaunchTarget {
  std::string folder;               // absolute, "/"-separated, no trailing "/"
  std::optional<std::string> file;  // the file to make active, inside `folder`
};

// Why a command-line path cannot be opened; the text names the resolved path.
struct LaunchTargetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Resolves a path given on the command line, relative to `base` (the current folder):
// made absolute and normalised lexically ("a/./b/../c/" reads "a/c"), links followed only
// to tell a folder from a file. Throws LaunchTargetError when the path does not exist,
// cannot be inspected, or is neither a folder nor a regular file.
LaunchTarget resolve_launch_target(const std::string& argument, const std::filesystem::path& base);

}  // namespace orvo
