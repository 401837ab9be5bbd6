// Paths beyond the system's 260-character limit in a repository opened through libgit2.
#pragma once

#include <git2.h>

namespace orvo {

// Lets libgit2 read and write working-tree paths of any length in `repo`, as the setting
// core.longpaths = true does, without writing that setting into the repository's own
// configuration. Without it libgit2 on Windows refuses such paths ("path too long"), and a
// status listing fails as a whole. Returns 0 or a libgit2 error code.
int allow_long_paths(git_repository* repo);

}  // namespace orvo
