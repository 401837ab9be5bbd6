// A summary of the workspace's repository for the git panel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvo {

struct RepoInfo {
  bool in_repo = false;
  bool has_remote = false;
  std::optional<std::string> branch;  // HEAD's short name; "HEAD" when detached
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  bool dirty = false;  // some .c4 file anywhere in the repository has a status entry
};

// Whatever cannot be read keeps its empty value (no repository: all empty), except the status
// listing: when it fails, "no changes" would be a guess, so that throws GitError.
RepoInfo git_repo_info(const std::string& path);

}  // namespace orvo
