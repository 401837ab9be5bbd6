#include "git/status.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "git/discovery.h"
#include "git/workdir_changes.h"
#include "support/diagram_file.h"
#include "support/files.h"
#include "support/native_path.h"
#include "support/path_text.h"
#include "support/utf8.h"

namespace orvo {

namespace {

constexpr unsigned int kStatusFlags =
    GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_EXCLUDE_SUBMODULES |
    GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS | GIT_STATUS_OPT_UPDATE_INDEX;
static_assert(kStatusFlags == 0x2019);

// The first rule that matches wins; an entry with none of these bits is not reported.
std::optional<GitFileStatus> status_of(unsigned int bits) {
  if (bits & GIT_STATUS_CONFLICTED) return GitFileStatus::Conflicted;
  if (bits & GIT_STATUS_INDEX_NEW) return GitFileStatus::Added;
  if (bits & GIT_STATUS_WT_NEW) return GitFileStatus::Untracked;
  if (bits & (GIT_STATUS_INDEX_MODIFIED | GIT_STATUS_WT_MODIFIED)) return GitFileStatus::Modified;
  if (bits & (GIT_STATUS_INDEX_DELETED | GIT_STATUS_WT_DELETED)) return GitFileStatus::Deleted;
  if (bits & (GIT_STATUS_INDEX_RENAMED | GIT_STATUS_WT_RENAMED)) return GitFileStatus::Renamed;
  if (bits & (GIT_STATUS_INDEX_TYPECHANGE | GIT_STATUS_WT_TYPECHANGE)) {
    return GitFileStatus::Typechange;
  }
  return std::nullopt;
}

// Reads a big-endian 32-bit number.
std::uint32_t be32(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         std::uint32_t{at[3]};
}

// The smallest sizes the index format allows: an entry of version 2 or 3 (its fixed part, a name
// of one byte and the NUL that ends it; version 4 saves on names, never below this), a record of
// the tree cache ("\0-1 0\n": an empty name, invalidated, no sub-trees).
constexpr std::size_t kSmallestEntry = 62 + 2;
constexpr std::size_t kSmallestCachedTree = 6;
constexpr std::size_t kIndexHeader = 12;

// Reads one record of the tree cache and the records of its sub-trees, which follow it: the
// name, "ENTRIES SUBTREES\n", then the tree id unless ENTRIES is -1 (invalidated).
bool read_cached_tree(std::string_view data, std::size_t& at, int depth,
                      IndexFile::CachedTree& out) {
  constexpr int kMaxDepth = 4096;  // more than any path can hold
  if (depth > kMaxDepth) return false;
  const std::size_t nul = data.find('\0', at);
  const std::size_t space = data.find(' ', nul);
  const std::size_t newline = data.find('\n', space);
  if (newline == std::string_view::npos) return false;
  out.name = data.substr(at, nul - at);
  const auto number = [&](std::size_t from, std::size_t to, int& value) {
    const auto [end, error] = std::from_chars(data.data() + from, data.data() + to, value);
    return error == std::errc() && end == data.data() + to;
  };
  int subtrees = 0;
  if (!number(nul + 1, space, out.entry_count) || !number(space + 1, newline, subtrees)) {
    return false;
  }
  if (out.entry_count < -1 || subtrees < 0) return false;
  at = newline + 1;
  if (out.entry_count >= 0) {
    if (data.size() - at < GIT_OID_RAWSZ) return false;
    std::memcpy(out.id.id, data.data() + at, GIT_OID_RAWSZ);
    at += GIT_OID_RAWSZ;
  }
  // Each record takes some bytes: a count beyond what is left is a lie, not a reason to allocate.
  if (static_cast<std::size_t>(subtrees) > (data.size() - at) / kSmallestCachedTree) return false;
  out.children.resize(static_cast<std::size_t>(subtrees));
  for (IndexFile::CachedTree& child : out.children) {
    if (!read_cached_tree(data, at, depth + 1, child)) return false;
  }
  return true;
}

// The sub-tree counts of a tree cache, read record after record without building it: false as
// soon as the records still to come could not fit in what is left.
bool cached_tree_counts_fit(std::string_view data) {
  std::uint64_t pending = 1;  // the root
  std::size_t at = 0;
  while (pending > 0) {
    const std::size_t nul = data.find('\0', at);
    const std::size_t space = data.find(' ', nul);
    const std::size_t newline = data.find('\n', space);
    if (newline == std::string_view::npos) return true;  // cut short: libgit2 says so itself
    long long entries = 0;
    long long subtrees = 0;
    const char* base = data.data();
    if (std::from_chars(base + nul + 1, base + space, entries).ec != std::errc() ||
        std::from_chars(base + space + 1, base + newline, subtrees).ec != std::errc() ||
        subtrees < 0) {
      return true;  // malformed, not oversized: left to libgit2's own error
    }
    at = newline + 1 + (entries >= 0 ? GIT_OID_RAWSZ : 0);
    if (at > data.size()) return true;
    pending += static_cast<std::uint64_t>(subtrees);
    --pending;
    if (pending > (data.size() - at) / kSmallestCachedTree) return false;
  }
  return true;
}

// Compares an index with a tree, entry for entry, the way git's own status does: a sub-tree
// whose cached record in the index names the same tree id stands for all of its entries
// without being read.
class IndexTreeComparison {
 public:
  IndexTreeComparison(git_repository* repo, const IndexFile& index) : repo_(repo), index_(index) {}

  bool same(const git_oid& tree) {
    std::size_t at = 0;
    const IndexFile::CachedTree* root = index_.tree_cache ? &*index_.tree_cache : nullptr;
    return same_tree(tree, "", root, at) && at == index_.entries.size();
  }

 private:
  // Beyond this many trees read, comparing costs as much as libgit2's own comparison, which
  // then runs instead.
  static constexpr int kMaxTreesRead = 64;

  bool same_tree(const git_oid& id, const std::string& prefix, const IndexFile::CachedTree* cached,
                 std::size_t& at) {
    if (cached != nullptr && cached->entry_count >= 0 && git_oid_equal(&cached->id, &id)) {
      return skip_cached(prefix, static_cast<std::size_t>(cached->entry_count), at);
    }
    if (++trees_read_ > kMaxTreesRead) return false;
    git_tree* raw = nullptr;
    if (git_tree_lookup(&raw, repo_, &id) < 0) return false;
    const TreePtr tree(raw);
    const std::size_t count = git_tree_entrycount(tree.get());
    for (std::size_t i = 0; i < count; ++i) {
      const git_tree_entry* entry = git_tree_entry_byindex(tree.get(), i);
      const std::string path = prefix + git_tree_entry_name(entry);
      if (git_tree_entry_type(entry) == GIT_OBJECT_TREE) {
        const IndexFile::CachedTree* child = child_named(cached, git_tree_entry_name(entry));
        if (!same_tree(*git_tree_entry_id(entry), path + "/", child, at)) return false;
        continue;
      }
      if (at == index_.entries.size()) return false;
      const IndexFile::Entry& mine = index_.entries[at++];
      if (mine.path != path ||
          mine.mode != static_cast<std::uint32_t>(git_tree_entry_filemode_raw(entry)) ||
          std::memcmp(mine.id, git_tree_entry_id(entry)->id, GIT_OID_RAWSZ) != 0) {
        return false;
      }
    }
    return true;
  }

  // Steps over the `count` entries of a cached sub-tree, which must all lie under `prefix`.
  bool skip_cached(const std::string& prefix, std::size_t count, std::size_t& at) const {
    const std::vector<IndexFile::Entry>& entries = index_.entries;
    if (entries.size() - at < count) return false;
    const auto inside = [&](std::size_t i) { return entries[i].path.starts_with(prefix); };
    if (count > 0 && (!inside(at) || !inside(at + count - 1))) return false;
    at += count;
    return at == entries.size() || !inside(at);
  }

  static const IndexFile::CachedTree* child_named(const IndexFile::CachedTree* cached,
                                                  std::string_view name) {
    if (cached == nullptr) return nullptr;
    for (const IndexFile::CachedTree& child : cached->children) {
      if (child.name == name) return &child;
    }
    return nullptr;
  }

  git_repository* repo_;
  const IndexFile& index_;
  int trees_read_ = 0;
};

// The id of HEAD's tree, or nullopt when HEAD does not name one (an unborn branch, a failure).
std::optional<git_oid> head_tree(git_repository* repo) {
  git_reference* raw_head = nullptr;
  if (git_repository_head(&raw_head, repo) < 0) return std::nullopt;
  const ReferencePtr head(raw_head);
  git_object* raw_tree = nullptr;
  if (git_reference_peel(&raw_tree, head.get(), GIT_OBJECT_TREE) < 0) return std::nullopt;
  const ObjectPtr tree(raw_tree);
  return *git_object_id(tree.get());
}

bool same_bytes(const git_oid* id, std::string_view raw) {
  return id != nullptr && raw.size() == GIT_OID_RAWSZ &&
         std::memcmp(id->id, raw.data(), GIT_OID_RAWSZ) == 0;
}

int check_index_counts(std::string_view file) {
  switch (index_counts(file)) {
    case IndexCounts::Fit:
      return 0;
    case IndexCounts::TooManyEntries:
      git_error_set_str(GIT_ERROR_INDEX,
                        "invalid data in index - more entries than the file holds");
      return -1;
    case IndexCounts::TooManyCachedTrees:
      git_error_set_str(GIT_ERROR_INDEX, "corrupted TREE extension in index");
      return -1;
  }
  return 0;
}

// The repository's index file as read, with what it says.
struct IndexSnapshot {
  std::string bytes;
  std::optional<IndexFile> parsed;  // views into `bytes`
  struct stat file {};              // the status of the file read
};

// Reads the repository's index file into `bytes` (with its status into `file` when given);
// false, `bytes` empty, when there is none or it cannot be read: libgit2 then says what it
// makes of that.
bool read_index_bytes(git_repository* repo, std::string& bytes, struct stat* file) {
  bytes.clear();
  const char* git_dir = git_repository_path(repo);
  if (git_dir == nullptr) return false;
  std::string index_path = git_dir;
  if (!index_path.ends_with('/')) index_path += '/';
  index_path += "index";
  try {
    read_file_into(bytes, index_path, file);
  } catch (const FileError&) {
    bytes.clear();
    return false;
  }
  return true;
}

// Reads the index file into `out` and checks its counts (check_index_counts: < 0 with
// libgit2's error set when libgit2 must not read it). `holding_head` tells whether it holds
// exactly HEAD's tree, so that the HEAD-to-index side of a status is empty; asked only when
// `whole`. libgit2's index is not loaded here: loading it reads the file again and hashes it.
int read_index_snapshot(git_repository* repo, bool whole, IndexSnapshot& out, bool& holding_head) {
  holding_head = false;
  if (!read_index_bytes(repo, out.bytes, &out.file)) return 0;
  if (const int rc = check_index_counts(out.bytes); rc < 0) return rc;
  if (!whole) return 0;
  out.parsed = read_index_file(out.bytes);
  if (!out.parsed) return 0;
  const std::optional<git_oid> head = head_tree(repo);
  holding_head = head && index_holds_tree(repo, *out.parsed, *head);
  return 0;
}

// The status of the index-to-workdir side alone, for an index that holds exactly HEAD's tree:
// the list both sides would give, without reading every tree of HEAD. nullptr when the index
// the status read is not the one compared (it changed on disk meanwhile, or the status
// refreshed and wrote it).
git_status_list* workdir_only_status(git_repository* repo, const git_status_options& options,
                                     const IndexSnapshot& snapshot) {
  git_status_options workdir_options = options;
  workdir_options.show = GIT_STATUS_SHOW_WORKDIR_ONLY;
  git_status_list* list = nullptr;
  if (git_status_list_new(&list, repo, &workdir_options) < 0) return nullptr;
  git_index* raw_index = nullptr;  // the index the status read, loaded once per repository
  if (git_repository_index(&raw_index, repo) < 0) {
    git_status_list_free(list);
    return nullptr;
  }
  const IndexPtr index(raw_index);
  if (!same_bytes(git_index_checksum(index.get()), snapshot.parsed->checksum)) {
    git_status_list_free(list);
    return nullptr;
  }
  return list;
}

// Whether a status with `options` lists the whole repository as both sides of it.
bool whole_status(const git_status_options& options) {
  return options.show == GIT_STATUS_SHOW_INDEX_AND_WORKDIR && options.pathspec.count == 0;
}

int status_list(git_status_list** out, git_repository* repo, const git_status_options& options,
                const IndexSnapshot* holding_head) {
  if (holding_head != nullptr) {
    *out = workdir_only_status(repo, options, *holding_head);
    if (*out != nullptr) return 0;
  }
  return git_status_list_new(out, repo, &options);
}

// Whether a status with `options` failed (its error just set) for a folder nested deeper than
// libgit2 lists, where untracked folders are expanded.
bool nested_too_deep(const git_status_options& options) {
  constexpr unsigned int kExpanded =
      GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  const git_error* error = git_error_last();
  return (options.flags & kExpanded) == kExpanded && error != nullptr &&
         error->message != nullptr &&
         std::string_view(error->message).starts_with("directory nesting too deep");
}

// Whether the walk of git/workdir_changes.h answers a status with `options`: untracked files
// listed one by one, nothing ignored, unmodified or renamed asked for.
bool walk_answers(const git_status_options& options) {
  constexpr unsigned int kNeeded =
      GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  constexpr unsigned int kAllowed =
      kNeeded | GIT_STATUS_OPT_EXCLUDE_SUBMODULES | GIT_STATUS_OPT_UPDATE_INDEX;
  return whole_status(options) && (options.flags & kNeeded) == kNeeded &&
         (options.flags & ~kAllowed) == 0;
}

}  // namespace

std::optional<IndexFile> read_index_file(std::string_view file) {
  constexpr std::size_t kHeader = 12;
  constexpr std::size_t kHashSize = GIT_OID_RAWSZ;
  constexpr std::size_t kEntryFixed = 62;  // stat data, mode, object id and flags
  constexpr std::size_t kModeAt = 24;
  constexpr std::size_t kIdAt = 40;
  constexpr std::size_t kFlagsAt = 60;
  constexpr std::uint32_t kStageBits = 0x3000;
  constexpr std::uint32_t kExtendedBit = 0x4000;
  constexpr std::uint32_t kAssumeValidBit = 0x8000;
  constexpr std::uint32_t kNameLengthBits = 0x0fff;

  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  const std::size_t end = file.size() < kHashSize ? 0 : file.size() - kHashSize;
  if (end < kHeader || file.compare(0, 4, "DIRC") != 0) return std::nullopt;
  const std::uint32_t version = be32(bytes + 4);
  const std::uint32_t count = be32(bytes + 8);
  if (version != 2 && version != 3) return std::nullopt;

  IndexFile index;
  index.entries.reserve(std::min<std::size_t>(count, (end - kHeader) / kEntryFixed));
  std::size_t at = kHeader;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (end - at < kEntryFixed) return std::nullopt;
    const std::uint32_t flags =
        (std::uint32_t{bytes[at + kFlagsAt]} << 8) | bytes[at + kFlagsAt + 1];
    if ((flags & (kStageBits | kExtendedBit)) != 0) return std::nullopt;
    const std::size_t name_at = at + kEntryFixed;
    std::size_t name_length = flags & kNameLengthBits;
    if (name_length == kNameLengthBits) {
      const void* nul = std::memchr(bytes + name_at, 0, end - name_at);
      if (nul == nullptr) return std::nullopt;
      name_length =
          static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - (bytes + name_at));
    }
    // The path is followed by 1 to 8 NUL bytes, which end the entry at a multiple of 8 bytes.
    const std::size_t entry_size = (kEntryFixed + name_length + 8) & ~std::size_t{7};
    if (end - at < entry_size) return std::nullopt;
    const unsigned char* entry = bytes + at;
    IndexFile::StatData stat;
    stat.ctime_seconds = be32(entry);
    stat.ctime_nanoseconds = be32(entry + 4);
    stat.mtime_seconds = be32(entry + 8);
    stat.mtime_nanoseconds = be32(entry + 12);
    stat.ino = be32(entry + 20);
    stat.uid = be32(entry + 28);
    stat.gid = be32(entry + 32);
    stat.size = be32(entry + 36);
    index.entries.push_back({file.substr(name_at, name_length), be32(entry + kModeAt),
                             entry + kIdAt, stat, (flags & kAssumeValidBit) != 0});
    at += entry_size;
  }

  while (end - at >= 8) {
    const std::string_view signature = file.substr(at, 4);
    const std::size_t size = be32(bytes + at + 4);
    at += 8;
    if (end - at < size) return std::nullopt;
    if (signature == "link" || signature == "sdir") return std::nullopt;
    if (signature == "TREE" && !index.tree_cache) {
      std::size_t read = 0;
      index.tree_cache.emplace();
      if (!read_cached_tree(file.substr(at, size), read, 0, *index.tree_cache)) {
        return std::nullopt;
      }
    }
    at += size;
  }
  if (at != end) return std::nullopt;
  index.checksum = file.substr(end);
  return index;
}

IndexCounts index_counts(std::string_view file) {
  constexpr std::size_t kHashSize = GIT_OID_RAWSZ;
  constexpr std::size_t kEntryFixed = 62;
  constexpr std::size_t kFlagsAt = 60;
  constexpr std::uint32_t kExtendedBit = 0x4000;
  constexpr std::uint32_t kNameLengthBits = 0x0fff;
  if (file.size() < kIndexHeader + kHashSize || file.compare(0, 4, "DIRC") != 0)
    return IndexCounts::Fit;
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  const std::size_t end = file.size() - kHashSize;
  const std::uint32_t version = be32(bytes + 4);
  const std::uint32_t count = be32(bytes + 8);
  if (count > (end - kIndexHeader) / kSmallestEntry) return IndexCounts::TooManyEntries;
  if (version < 2 || version > 4) return IndexCounts::Fit;  // libgit2 refuses it without allocating

  // Past the entries (each at least kEntryFixed bytes, so this ends within the file)...
  std::size_t at = kIndexHeader;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (end - at < kEntryFixed) return IndexCounts::Fit;  // cut short: libgit2's own error
    const std::uint32_t flags =
        (std::uint32_t{bytes[at + kFlagsAt]} << 8) | bytes[at + kFlagsAt + 1];
    const std::size_t fixed = kEntryFixed + ((flags & kExtendedBit) != 0 && version >= 3 ? 2 : 0);
    const std::size_t name_at = at + fixed;
    if (name_at >= end) return IndexCounts::Fit;
    const void* nul = std::memchr(bytes + name_at, 0, end - name_at);
    if (nul == nullptr) return IndexCounts::Fit;
    const auto name_end = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - bytes);
    if (version == 4) {
      at = name_end + 1;  // a prefix length, the rest of the name, one NUL
    } else {
      std::size_t name_length = flags & kNameLengthBits;
      if (name_length == kNameLengthBits) name_length = name_end - name_at;
      at += (fixed + name_length + 8) & ~std::size_t{7};
    }
    if (at > end) return IndexCounts::Fit;
  }
  // ...to the extensions: a signature, a size, the data. The tree cache's claimed records must
  // fit in its data.
  while (end - at >= 8) {
    const std::size_t size = be32(bytes + at + 4);
    if (size > end - at - 8) return IndexCounts::Fit;
    if (file.compare(at, 4, "TREE") == 0 && !cached_tree_counts_fit(file.substr(at + 8, size))) {
      return IndexCounts::TooManyCachedTrees;
    }
    at += 8 + size;
  }
  return IndexCounts::Fit;
}

int check_index_counts(git_repository* repo) {
  std::string bytes;
  read_index_bytes(repo, bytes, nullptr);
  return check_index_counts(bytes);
}

bool index_holds_tree(git_repository* repo, const IndexFile& index, const git_oid& tree) {
  return IndexTreeComparison(repo, index).same(tree);
}

int new_status_list(git_status_list** out, git_repository* repo,
                    const git_status_options& options) {
  IndexSnapshot snapshot;
  bool holding_head = false;
  if (const int rc = read_index_snapshot(repo, whole_status(options), snapshot, holding_head);
      rc < 0) {
    return rc;
  }
  return status_list(out, repo, options, holding_head ? &snapshot : nullptr);
}

int diagram_changes(std::vector<StatusChange>& out, git_repository* repo,
                    const git_status_options& options) {
  out.clear();
  IndexSnapshot snapshot;
  bool holding_head = false;
  if (const int rc = read_index_snapshot(repo, whole_status(options), snapshot, holding_head);
      rc < 0) {
    return rc;
  }
  const char* workdir = git_repository_workdir(repo);
  if (holding_head && workdir != nullptr && walk_answers(options)) {
    std::optional<std::vector<StatusChange>> changes =
        workdir_diagram_changes(repo, workdir, *snapshot.parsed, snapshot.file);
    if (changes) {
      for (StatusChange& change : *changes) {
        if (is_listed_path(change.path.c_str())) out.push_back(std::move(change));
      }
      return 0;
    }
  }
  git_status_list* raw_list = nullptr;
  const IndexSnapshot* known = holding_head ? &snapshot : nullptr;
  int rc = status_list(&raw_list, repo, options, known);
  std::optional<std::vector<StatusChange>> untracked;
  if (rc < 0 && workdir != nullptr && nested_too_deep(options)) {
    // One folder nested past libgit2's depth fails the whole list. Everything but the untracked
    // files comes from libgit2 without looking into untracked folders; those files from a walk
    // that leaves out only what lies too deep.
    const LibGit2Error failure = last_libgit2_error(rc);
    git_index* raw_index = nullptr;
    if (git_repository_index(&raw_index, repo) == 0) {
      const IndexPtr index(raw_index);
      untracked = untracked_diagram_files(repo, workdir, index.get());
    }
    if (untracked) {
      git_status_options tracked = options;
      tracked.flags &= ~(GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS);
      rc = status_list(&raw_list, repo, tracked, known);
    } else {
      git_error_set_str(failure.klass, failure.message.c_str());
    }
  }
  if (rc < 0) return rc;
  const StatusListPtr list(raw_list);
  const std::size_t count = git_status_list_entrycount(list.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_status_entry* entry = git_status_byindex(list.get(), i);
    const char* path = status_entry_path(entry);
    if (is_listed_path(path)) out.push_back({path, entry->status});
  }
  if (untracked) {
    for (StatusChange& change : *untracked) {
      if (is_listed_path(change.path.c_str())) out.push_back(std::move(change));
    }
    std::sort(out.begin(), out.end(),
              [](const StatusChange& a, const StatusChange& b) { return a.path < b.path; });
  }
  return 0;
}

const char* status_entry_path(const git_status_entry* entry) {
  if (entry->head_to_index != nullptr) return entry->head_to_index->old_file.path;
  if (entry->index_to_workdir != nullptr) return entry->index_to_workdir->old_file.path;
  return nullptr;
}

bool is_listed_path(const char* path) {
  return path != nullptr && is_diagram_file(path) && is_valid_utf8(path);
}

std::vector<GitStatusEntry> git_status(const std::string& path) {
  std::vector<GitStatusEntry> entries;
  Discovery found = discover_repository(path);
  if (found.error) {
    if (found.error->code == GIT_ENOTFOUND) return entries;
    throw GitError::git(*found.error);
  }
  const std::optional<std::string> workdir = repository_workdir(found.repo.get());
  if (!workdir) return entries;

  git_status_options options;
  git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
  options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  options.flags = kStatusFlags;

  std::vector<StatusChange> changes;
  const int rc = diagram_changes(changes, found.repo.get(), options);
  if (rc < 0) GitError::throw_last(rc);

  const std::filesystem::path root = native_path(*workdir);
  entries.reserve(changes.size());
  for (const StatusChange& change : changes) {
    const std::optional<GitFileStatus> status = status_of(change.bits);
    if (!status) continue;
    entries.push_back({forward_slashes(utf8_path(root / native_path(change.path))), *status});
  }
  return entries;
}

}  // namespace orvo
