#include "git/status.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "git/discovery.h"
#include "support/diagram_file.h"
#include "support/files.h"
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

// The status of the index-to-workdir side alone, when the index is known to hold exactly
// HEAD's tree: its tree cache records HEAD's tree for all its entries. Then the HEAD-to-index
// side is empty and the list is the one both sides would give, without reading every tree of
// HEAD. nullptr when that is not known, or when the index the status read is not the one
// checked (it changed on disk meanwhile, or the status refreshed and wrote it).
git_status_list* workdir_only_status(git_repository* repo, const git_status_options& options) {
  git_index* raw_index = nullptr;
  if (git_repository_index(&raw_index, repo) < 0) return nullptr;
  const IndexPtr index(raw_index);
  const char* index_path = git_index_path(index.get());
  if (index_path == nullptr) return nullptr;
  std::string file;
  try {
    read_file_into(file, index_path);
  } catch (const FileError&) {
    return nullptr;
  }
  const std::optional<IndexSummary> summary = summarize_index(file);
  if (!summary) return nullptr;
  const std::optional<git_oid> head = head_tree(repo);
  if (!head || git_oid_cmp(&*head, &summary->root_tree) != 0) return nullptr;

  git_status_options workdir_options = options;
  workdir_options.show = GIT_STATUS_SHOW_WORKDIR_ONLY;
  git_status_list* list = nullptr;
  if (git_status_list_new(&list, repo, &workdir_options) < 0) return nullptr;
  if (!same_bytes(git_index_checksum(index.get()), summary->checksum)) {
    git_status_list_free(list);
    return nullptr;
  }
  return list;
}

}  // namespace

std::optional<IndexSummary> summarize_index(std::string_view file) {
  constexpr std::size_t kHeader = 12;
  constexpr std::size_t kHashSize = GIT_OID_RAWSZ;
  constexpr std::size_t kEntryFixed = 62;  // stat data, object id and flags, before the path
  constexpr std::uint32_t kStageBits = 0x3000;
  constexpr std::uint32_t kExtendedBit = 0x4000;
  constexpr std::uint32_t kNameLengthBits = 0x0fff;

  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  const std::size_t end = file.size() < kHashSize ? 0 : file.size() - kHashSize;
  if (end < kHeader || file.compare(0, 4, "DIRC") != 0) return std::nullopt;
  const std::uint32_t version = be32(bytes + 4);
  const std::uint32_t count = be32(bytes + 8);
  if (version != 2 && version != 3) return std::nullopt;

  std::size_t at = kHeader;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (end - at < kEntryFixed) return std::nullopt;
    const std::uint32_t flags = (std::uint32_t{bytes[at + 60]} << 8) | bytes[at + 61];
    if ((flags & (kStageBits | kExtendedBit)) != 0) return std::nullopt;
    const std::size_t name_at = at + kEntryFixed;
    std::size_t name_length = flags & kNameLengthBits;
    if (name_length == kNameLengthBits) {
      const void* nul = std::memchr(bytes + name_at, 0, end - name_at);
      if (nul == nullptr) return std::nullopt;
      name_length = static_cast<const unsigned char*>(nul) - (bytes + name_at);
    }
    // The path is followed by 1 to 8 NUL bytes, which end the entry at a multiple of 8 bytes.
    const std::size_t entry_size = (kEntryFixed + name_length + 8) & ~std::size_t{7};
    if (end - at < entry_size) return std::nullopt;
    at += entry_size;
  }

  std::optional<IndexSummary> summary;
  while (end - at >= 8) {
    const std::string_view signature = file.substr(at, 4);
    const std::size_t size = be32(bytes + at + 4);
    at += 8;
    if (end - at < size) return std::nullopt;
    if (signature == "link" || signature == "sdir") return std::nullopt;
    if (signature == "TREE" && !summary) {
      // The first record is the root's: an empty path, "ENTRIES SUBTREES\n", then its tree id
      // unless ENTRIES is -1 (invalidated).
      const std::string_view data = file.substr(at, size);
      const std::string expected = std::string(1, '\0') + std::to_string(count) + " ";
      if (data.compare(0, expected.size(), expected) != 0) return std::nullopt;
      const std::size_t newline = data.find('\n', expected.size());
      if (newline == std::string_view::npos || data.size() - (newline + 1) < kHashSize) {
        return std::nullopt;
      }
      summary.emplace();
      std::memcpy(summary->root_tree.id, data.data() + newline + 1, kHashSize);
    }
    at += size;
  }
  if (!summary || at != end) return std::nullopt;
  summary->checksum = file.substr(end);
  return summary;
}

int new_status_list(git_status_list** out, git_repository* repo,
                    const git_status_options& options) {
  if (options.show == GIT_STATUS_SHOW_INDEX_AND_WORKDIR && options.pathspec.count == 0) {
    *out = workdir_only_status(repo, options);
    if (*out != nullptr) return 0;
  }
  return git_status_list_new(out, repo, &options);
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

  git_status_list* raw_list = nullptr;
  const int rc = new_status_list(&raw_list, found.repo.get(), options);
  if (rc < 0) GitError::throw_last(rc);
  const StatusListPtr list(raw_list);

  const std::filesystem::path root(*workdir);
  const std::size_t count = git_status_list_entrycount(list.get());
  entries.reserve(count < 1024 ? count : 1024);
  for (std::size_t i = 0; i < count; ++i) {
    const git_status_entry* entry = git_status_byindex(list.get(), i);
    const char* relative = status_entry_path(entry);
    if (!is_listed_path(relative)) continue;
    const std::optional<GitFileStatus> status = status_of(entry->status);
    if (!status) continue;
    entries.push_back({forward_slashes((root / relative).string()), *status});
  }
  return entries;
}

}  // namespace orvo
