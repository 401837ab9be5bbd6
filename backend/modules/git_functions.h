// The git module's entry: the backend's functions that call libgit2, handed to the executable
// as one table, so that libgit2 and the libraries it brings load with the first git command.
#pragma once

#include <string>
#include <vector>

#include "git/diff.h"
#include "git/remote_ops.h"
#include "git/repo_info.h"
#include "git/revert.h"
#include "git/status.h"

namespace orvo {

struct GitFunctions {
  std::vector<GitStatusEntry> (*status)(const std::string& path);
  RepoInfo (*repo_info)(const std::string& path);
  GitDiffResult (*diff)(const std::string& path, const std::string& shown);
  void (*revert)(const std::string& path, const std::string& shown);
  GitOpResult (*commit)(const std::string& folder, const std::string& message);
  GitOpResult (*pull)(const std::string& folder);
  GitOpResult (*push)(const std::string& folder);
};

}  // namespace orvo
