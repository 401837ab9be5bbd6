// Putting HEAD's version of one file back into the working tree.
#pragma once

#include <string>

namespace orvo {

// Replaces the file at `path` with its HEAD blob's raw bytes through the "c4.tmp" sibling
// (written, flushed, renamed over the file). The index is left as it is. `shown` is the
// argument as given, for error texts. Throws GitError.
void git_revert(const std::string& path, const std::string& shown);
inline void git_revert(const std::string& path) { git_revert(path, path); }

}  // namespace orvo
