/*
 * Restores a file from the last commit: open_repo_file finds the repository and relative path,
 * head_tree and tree_blob fetch the content, and write_atomically puts it on disk. Both lookups
 * finish before the disk is touched, so a file that HEAD does not hold raises an error and stays
 * as it is.
 */
#include "git/revert.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "git/git_error.h"
#include "git/repo_file.h"
#include "support/files.h"
#include "support/native_path.h"
#include "support/os_error.h"

namespace orvo {

void git_revert(const std::string& path, const std::string& shown) {
  const RepoFile file = open_repo_file(path, shown);
  git_repository* repo = file.repo.get();

  TreePtr tree;
  int rc = head_tree(repo, tree);
  if (rc < 0) GitError::throw_last(rc);
  BlobPtr blob;
  rc = tree_blob(repo, tree.get(), file.relative, blob);
  if (rc < 0) GitError::throw_last(rc);

  // The file's folder may have been deleted along with it; revert brings both back.
  const std::filesystem::path parent = native_path(path).parent_path();
  std::error_code ec;
  if (!parent.empty() && !std::filesystem::exists(parent, ec)) {
    std::filesystem::create_directories(parent, ec);
    if (ec) throw GitError::io(os_error_text(ec.value()));
  }

  // A view into the blob's own memory, not a copy, so blob has to stay alive until the write is
  // done.
  const std::string_view content(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                                 static_cast<std::size_t>(git_blob_rawsize(blob.get())));
  try {
    write_atomically(path, kDocumentTempExtension, content);
  } catch (const FileError& e) {
    throw GitError::io(e.cause);
  }
}

}  // namespace orvo
