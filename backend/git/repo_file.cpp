/*
 * Locates a file inside its git repository and reaches its committed content through libgit2.
 * open_repo_file yields the repository handle together with the relative path that tree_blob looks
 * up, and head_tree supplies the tree to look in. The two lookups return libgit2 codes and fill in
 * the tree or blob only on success, while open_repo_file reports failure by throwing.
 */
#include "git/repo_file.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "git/discovery.h"
#include "support/files.h"
#include "support/native_path.h"
#include "support/utf8.h"

namespace fs = std::filesystem;

namespace orvo {

namespace {

std::vector<std::string> components(const fs::path& path) {
  std::vector<std::string> parts;
  for (const fs::path& part : path) parts.push_back(utf8_path(part));
  while (!parts.empty() && parts.back().empty()) parts.pop_back();  // a trailing "/"
  return parts;
}

// libgit2 refuses to search from a path that does not exist, yet a file deleted from the
// working tree must still be diffed and reverted: search from its nearest existing folder.
std::string search_start(const std::string& path) {
  // Climbs while nothing exists: with only /w left on disk, /w/docs/a.c4 goes to /w/docs and then
  // to /w. A bare root has no relative part, which ends the loop even if the root itself is
  // missing.
  fs::path start = native_path(path);
  while (!path_exists(utf8_path(start)) && start.has_relative_path()) start = start.parent_path();
  return start.empty() ? std::string(".") : utf8_path(start);
}

}  // namespace

RepoFile open_repo_file(const std::string& path, const std::string& shown) {
  Discovery found = discover_repository(search_start(path));
  if (found.error) throw GitError::not_in_repository(shown);
  const std::optional<std::string> workdir = repository_workdir(found.repo.get());
  // A bare repository has no working directory, so no path can be relative to it.
  if (!workdir) throw GitError::not_in_repository(shown);

  const std::vector<std::string> root = components(native_path(*workdir));
  const std::vector<std::string> file = components(native_path(path));
  if (file.size() < root.size()) throw GitError::outside_workdir(shown);
  // Whole components are compared, so /work-old/a.c4 is not taken to lie in /work, as a plain
  // string prefix test would have it.
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (root[i] != file[i]) throw GitError::outside_workdir(shown);
  }
  std::string relative;
  for (std::size_t i = root.size(); i < file.size(); ++i) {
    if (!relative.empty()) relative += '/';
    relative += file[i];
  }
  relative = utf8_lossy(relative);
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  return RepoFile{std::move(found.repo), std::move(relative)};
}

int head_tree(git_repository* repo, TreePtr& tree) {
  git_reference* raw_head = nullptr;
  int rc = git_repository_head(&raw_head, repo);
  if (rc < 0) return rc;
  const ReferencePtr head(raw_head);
  git_object* raw_tree = nullptr;
  rc = git_reference_peel(&raw_tree, head.get(), GIT_OBJECT_TREE);
  if (rc < 0) return rc;
  tree.reset(reinterpret_cast<git_tree*>(raw_tree));
  return 0;
}

int tree_blob(git_repository* repo, git_tree* tree, const std::string& relative, BlobPtr& blob,
              bool* absent) {
  git_tree_entry* raw_entry = nullptr;
  int rc = git_tree_entry_bypath(&raw_entry, tree, relative.c_str());
  // Recorded before the early return, so the caller can tell a missing path from other failures. A
  // folder at this path leaves it false and fails later, at the peel to a blob.
  if (absent != nullptr) *absent = rc == GIT_ENOTFOUND;
  if (rc < 0) return rc;
  const TreeEntryPtr entry(raw_entry);
  git_object* raw_object = nullptr;
  rc = git_tree_entry_to_object(&raw_object, repo, entry.get());
  if (rc < 0) return rc;
  const ObjectPtr object(raw_object);
  git_object* raw_blob = nullptr;
  rc = git_object_peel(&raw_blob, object.get(), GIT_OBJECT_BLOB);
  if (rc < 0) return rc;
  blob.reset(reinterpret_cast<git_blob*>(raw_blob));
  return 0;
}

}  // namespace orvo
