// File statuses of a repository's .c4 files, read in-process through libgit2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// What an index file says about itself without hashing it: its trailing checksum, and the tree
// its tree cache (the "TREE" extension, which git and libgit2 keep up to date on every change of
// the index) records for the whole index.
struct IndexSummary {
  std::string_view checksum;  // the last 20 bytes of the file
  git_oid root_tree;
};

// The summary of an index file in format version 2 or 3, when its tree cache holds a valid tree
// for all of its entries and every entry is an ordinary one: stage 0 (no conflict), without
// extended flags (no intent-to-add or skip-worktree entry), and the index neither split nor
// sparse. nullopt for anything else, which only means the tree cache cannot be relied on.
std::optional<IndexSummary> summarize_index(std::string_view file);

// git_status_list_new, which leaves out the HEAD-to-index comparison when the index's tree cache
// shows that the index holds HEAD's tree: the same list, without reading HEAD's trees.
int new_status_list(git_status_list** out, git_repository* repo, const git_status_options& options);

// The path that names a status entry: the HEAD-to-index old path when that delta exists,
// else the index-to-workdir old path. nullptr when neither exists.
const char* status_entry_path(const git_status_entry* entry);

// Whether a repository-relative path is listed: a diagram file (support/diagram_file.h) whose
// path is valid UTF-8.
bool is_listed_path(const char* path);

}  // namespace orvo
