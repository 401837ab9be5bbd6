// File statuses of a repository's .c4 files, read in-process through libgit2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <git2.h>

namespace orvo {

enum class GitFileStatus : std::uint8_t {
  Modified,
  Added,
  Untracked,
  Deleted,
  Renamed,
  Conflicted,
  Typechange,
};

constexpr const char* status_word(GitFileStatus status) {
  switch (status) {
    case GitFileStatus::Modified:
      return "modified";
    case GitFileStatus::Added:
      return "added";
    case GitFileStatus::Untracked:
      return "untracked";
    case GitFileStatus::Deleted:
      return "deleted";
    case GitFileStatus::Renamed:
      return "renamed";
    case GitFileStatus::Conflicted:
      return "conflicted";
    case GitFileStatus::Typechange:
      return "typechange";
  }
  return "modified";
}

struct GitStatusEntry {
  std::string path;  // absolute, "/"-separated
  GitFileStatus status;
};

// Statuses of every changed .c4 file of the repository that holds `path` (the whole
// repository, also outside `path`), in libgit2's order. Empty when `path` is in no
// repository or the repository is bare; throws GitError for other libgit2 failures.
std::vector<GitStatusEntry> git_status(const std::string& path);

// The path that names a status entry: the HEAD-to-index old path when that delta exists,
// else the index-to-workdir old path. nullptr when neither exists.
const char* status_entry_path(const git_status_entry* entry);

// Whether a repository-relative path is listed: a diagram file (support/diagram_file.h) whose
// path is valid UTF-8.
bool is_listed_path(const char* path);

}  // namespace orvo
