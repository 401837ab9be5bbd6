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

// An index file read as far as the status needs it, without hashing it.
struct IndexFile {
  // The file's status when the index last recorded it, as the index stores it (32 bits each).
  struct StatData {
    std::uint32_t ctime_seconds = 0;
    std::uint32_t ctime_nanoseconds = 0;
    std::uint32_t mtime_seconds = 0;
    std::uint32_t mtime_nanoseconds = 0;
    std::uint32_t ino = 0;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::uint32_t size = 0;
  };
  struct Entry {
    std::string_view path;
    std::uint32_t mode;
    const unsigned char* id;  // the blob's id, GIT_OID_RAWSZ bytes inside the file
    StatData stat;
    bool assume_unchanged = false;  // `git update-index --assume-unchanged`
  };
  // One record of the tree cache (the "TREE" extension, which git and libgit2 keep up to date
  // on every change of the index): the tree a folder of the index makes, unless invalidated.
  struct CachedTree {
    std::string_view name;  // the folder's name, "" for the root
    int entry_count = -1;   // the index entries under it; -1 when invalidated
    git_oid id{};           // when entry_count >= 0
    std::vector<CachedTree> children;
  };
  std::vector<Entry> entries;  // in the index's order
  std::optional<CachedTree> tree_cache;
  std::string_view checksum;  // the last GIT_OID_RAWSZ bytes of the file
};

// The entries and tree cache of an index file in format version 2 or 3 whose entries are all
// ordinary ones: stage 0 (no conflict) and without extended flags (no intent-to-add or
// skip-worktree entry), in an index neither split nor sparse. nullopt for anything else, or a
// file cut short, which only means the file is left to libgit2.
std::optional<IndexFile> read_index_file(std::string_view file);

// Whether the counts an index file claims (its entries, the records of its tree cache) fit in
// its size. One that claims more than its bytes can hold is damaged or hostile: libgit2 would
// allocate for every claimed record before finding out.
enum class IndexCounts { Fit, TooManyEntries, TooManyCachedTrees };
IndexCounts index_counts(std::string_view file);

// Checks the repository's index file with index_counts before libgit2 reads it: 0 when the
// counts fit (or there is no index file); otherwise -1 with libgit2's error set to what
// libgit2 reports for such a file ("corrupted TREE extension in index", class Index).
int check_index_counts(git_repository* repo);

// Whether the index holds exactly the tree `tree`: the same paths, modes and blobs. Sub-trees
// the tree cache records with the same id are not read; false when more trees would have to be
// read than the comparison is worth, or one cannot be read.
bool index_holds_tree(git_repository* repo, const IndexFile& index, const git_oid& tree);

// git_status_list_new, which leaves out the HEAD-to-index comparison when the index holds
// exactly HEAD's tree: the same list, without reading every tree of HEAD.
int new_status_list(git_status_list** out, git_repository* repo, const git_status_options& options);

// One changed file as a status reports it: the path relative to the working tree, and
// libgit2's status bits (GIT_STATUS_*).
struct StatusChange {
  std::string path;
  unsigned int bits;
};

// The changed diagram files (is_listed_path) of the repository, as libgit2's status with
// `options` lists them and in its order. Returns libgit2's error code (< 0, its error set) on
// failure. When the index holds HEAD's tree, the working tree is read on several threads
// (git/workdir_changes.h) unless something there needs libgit2's own comparison.
int diagram_changes(std::vector<StatusChange>& out, git_repository* repo,
                    const git_status_options& options);

// The path that names a status entry: the HEAD-to-index old path when that delta exists,
// else the index-to-workdir old path. nullptr when neither exists.
const char* status_entry_path(const git_status_entry* entry);

// Whether a repository-relative path is listed: a diagram file (support/diagram_file.h) whose
// path is valid UTF-8.
bool is_listed_path(const char* path);

}  // namespace orvo
