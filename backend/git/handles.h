// Owning handles for libgit2 objects, so every early return frees what it holds.
#pragma once

#include <git2.h>

#include <memory>

namespace orvo {

template <typename T, void (*Free)(T*)>
struct GitDeleter {
  void operator()(T* object) const { Free(object); }
};

template <typename T, void (*Free)(T*)>
using GitHandle = std::unique_ptr<T, GitDeleter<T, Free>>;

using RepoPtr = GitHandle<git_repository, git_repository_free>;
using ReferencePtr = GitHandle<git_reference, git_reference_free>;
using TreePtr = GitHandle<git_tree, git_tree_free>;
using TreeEntryPtr = GitHandle<git_tree_entry, git_tree_entry_free>;
using ObjectPtr = GitHandle<git_object, git_object_free>;
using BlobPtr = GitHandle<git_blob, git_blob_free>;
using IndexPtr = GitHandle<git_index, git_index_free>;
using StatusListPtr = GitHandle<git_status_list, git_status_list_free>;
using DiffPtr = GitHandle<::git_diff, git_diff_free>;
using OdbPtr = GitHandle<git_odb, git_odb_free>;
using ConfigPtr = GitHandle<git_config, git_config_free>;

// Frees a git_buf's contents when it goes out of scope.
struct GitBuf {
  git_buf buf = GIT_BUF_INIT;
  GitBuf() = default;
  GitBuf(const GitBuf&) = delete;
  GitBuf& operator=(const GitBuf&) = delete;
  ~GitBuf() { git_buf_dispose(&buf); }
};

}  // namespace orvo
