#include "git/long_paths.h"

namespace orvo {

// libgit2 limits path lengths on Windows only.
int allow_long_paths(git_repository*) { return 0; }

}  // namespace orvo
