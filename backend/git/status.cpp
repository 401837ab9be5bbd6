#include "git/status.h"

#include <filesystem>
#include <optional>

#include "git/discovery.h"
#include "support/diagram_file.h"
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

}  // namespace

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
  const int rc = git_status_list_new(&raw_list, found.repo.get(), &options);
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
