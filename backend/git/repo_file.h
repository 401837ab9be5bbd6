// The opening shared by the per-file git commands: the repository that holds a file and the
// file's path relative to its working directory.
#pragma once

#include <string>

#include "git/handles.h"

namespace orvo {

struct RepoFile {
  RepoPtr repo;
  std::string relative;  // "/"-separated, e.g. docs/context.c4
};

// `path` is the file's absolute path, `shown` the argument as the caller gave it (named in
// the errors). Throws GitError NotInRepository or OutsideWorkdir.
RepoFile open_repo_file(const std::string& path, const std::string& shown);

// HEAD peeled to its tree; returns the libgit2 code of the failing call (0 on success).
int head_tree(git_repository* repo, TreePtr& tree);

// The blob at `relative` in `tree`; returns the libgit2 code of the failing call. `absent` is
// set when the path has no entry in the tree (as opposed to an entry that is not a blob).
int tree_blob(git_repository* repo, git_tree* tree, const std::string& relative, BlobPtr& blob,
              bool* absent = nullptr);

}  // namespace orvo
