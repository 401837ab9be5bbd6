/*
 * Both functions answer nullopt without looking at their arguments. That means "not determined
 * here", which differs from an empty list: an empty list would say that the working tree has no
 * changed diagram files.
 */
#include "git/workdir_changes.h"

namespace orvo {

// On Windows libgit2's own status reads the working tree.
std::optional<std::vector<StatusChange>> workdir_diagram_changes(git_repository*,
                                                                 const std::string&,
                                                                 const IndexFile&,
                                                                 const struct stat&) {
  return std::nullopt;
}

std::optional<std::vector<StatusChange>> untracked_diagram_files(git_repository*,
                                                                 const std::string&, git_index*) {
  return std::nullopt;
}

}  // namespace orvo
