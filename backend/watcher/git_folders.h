// The git folders of the repository that holds a workspace, when they lie outside it: a
// workspace that is a sub-folder of its repository, a linked worktree, or a submodule (whose
// ".git" is a file naming its real folder elsewhere). Their HEAD, index, refs and config tell
// what git reports for the workspace, so the watcher watches them beside the workspace.
#pragma once

#include <string>
#include <vector>

namespace orvo {

// The common git folder (refs, config, packed-refs) and, for a linked worktree or a submodule
// that has its own, the working tree's git folder (HEAD, index), found from `root` upwards as
// git finds them; only those not at or below `root`, which the workspace's own watch covers.
// "/"-separated absolute paths, the common folder first; empty outside a repository.
std::vector<std::string> outside_git_folders(const std::string& root);

}  // namespace orvo
