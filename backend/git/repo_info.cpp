/*
 * Gathers the state of one repository through a single libgit2 handle. git_repo_info discovers the
 * repository, then runs one helper per fact; the branch is read first because the ahead and behind
 * counts are looked up by its name.
 */
#include "git/repo_info.h"

#include "git/discovery.h"
#include "git/git_error.h"
#include "git/status.h"
#include "support/utf8.h"

namespace orvo {

namespace {

// Without recursion git lists a wholly new folder as one entry such as docs/, and a .c4 file
// inside it would not appear by name. Updating the index stores refreshed file stats, which can
// spare later listings from hashing the same files again.
constexpr unsigned int kDirtyFlags = GIT_STATUS_OPT_INCLUDE_UNTRACKED |
                                     GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                                     GIT_STATUS_OPT_UPDATE_INDEX;
static_assert(kDirtyFlags == 0x2011);

// nullopt also covers a repository without commits, whose HEAD names a branch that does not exist
// yet.
std::optional<std::string> head_branch(git_repository* repo) {
  git_reference* raw = nullptr;
  if (git_repository_head(&raw, repo) < 0) return std::nullopt;
  const ReferencePtr head(raw);
  const char* name = git_reference_shorthand(head.get());
  if (name == nullptr || !is_valid_utf8(name)) return std::nullopt;
  return std::string(name);
}

bool any_c4_change(git_repository* repo) {
  git_status_options options;
  git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
  options.flags = kDirtyFlags;
  std::vector<StatusChange> changes;
  if (const int rc = diagram_changes(changes, repo, options); rc < 0) GitError::throw_last(rc);
  return !changes.empty();
}

// The search stops at the first usable name; the list belongs to the caller of libgit2, so it is
// disposed of after the loop on either outcome.
bool any_remote(git_repository* repo) {
  git_strarray names = {nullptr, 0};
  if (git_remote_list(&names, repo) < 0) return false;
  bool found = false;
  for (std::size_t i = 0; i < names.count && !found; ++i) {
    found = names.strings[i] != nullptr && is_valid_utf8(names.strings[i]);
  }
  git_strarray_dispose(&names);
  return found;
}

// Each early return leaves both counts at 0, for instance when the branch has no upstream. With 2
// commits only on the local branch and 1 only on the upstream, ahead is 2 and behind is 1.
void ahead_behind(git_repository* repo, const std::string& branch, RepoInfo& info) {
  git_reference* raw_local = nullptr;
  if (git_branch_lookup(&raw_local, repo, branch.c_str(), GIT_BRANCH_LOCAL) < 0) return;
  const ReferencePtr local(raw_local);
  git_reference* raw_upstream = nullptr;
  if (git_branch_upstream(&raw_upstream, local.get()) < 0) return;
  const ReferencePtr upstream(raw_upstream);
  const git_oid* local_id = git_reference_target(local.get());
  const git_oid* upstream_id = git_reference_target(upstream.get());
  if (local_id == nullptr || upstream_id == nullptr) return;
  std::size_t ahead = 0;
  std::size_t behind = 0;
  if (git_graph_ahead_behind(&ahead, &behind, repo, local_id, upstream_id) < 0) return;
  info.ahead = static_cast<std::uint32_t>(ahead);
  info.behind = static_cast<std::uint32_t>(behind);
}

}  // namespace

RepoInfo git_repo_info(const std::string& path) {
  RepoInfo info;
  Discovery found = discover_repository(path);
  if (found.error) return info;
  git_repository* repo = found.repo.get();
  info.branch = head_branch(repo);
  info.dirty = any_c4_change(repo);
  info.has_remote = any_remote(repo);
  if (info.branch) ahead_behind(repo, *info.branch, info);
  info.in_repo = true;
  return info;
}

}  // namespace orvo
