// The git commands of the command surface.
#pragma once

#include <vector>

#include "commands/command.h"

namespace orvo {

// git_status, git_diff, git_revert, git_repo_info, git_pull, git_commit, git_push.
std::vector<CommandSpec> git_commands();

}  // namespace orvo
