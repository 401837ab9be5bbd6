// One file's unified diff against HEAD, with both full texts.
#pragma once

#include <string>

namespace orvo {

struct GitDiffResult {
  std::string unified;         // git's patch text; "" when the file does not differ
  std::string head_source;     // HEAD's content, invalid UTF-8 replaced; "" when absent
  std::string working_source;  // the working file as stored; "" when missing
};

// `path` is the file's absolute path; `shown` the argument as given, for error texts.
// Throws GitError.
GitDiffResult git_diff(const std::string& path, const std::string& shown);
inline GitDiffResult git_diff(const std::string& path) { return git_diff(path, path); }

// Reads a whole file as strict UTF-8; a missing file (or folder on its way) gives "".
// Other failures throw GitError Io.
std::string read_working_source(const std::string& path);

}  // namespace orvo
