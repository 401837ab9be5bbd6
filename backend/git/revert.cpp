#include "git/revert.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "fs/fs_error.h"
#include "git/git_error.h"
#include "git/repo_file.h"

namespace orvo {

namespace {

[[noreturn]] void throw_errno() { throw GitError::io(os_error_text(errno)); }

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno();
    }
    if (n == 0) throw GitError::io("failed to write whole buffer");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void write_synced(const std::string& path, const char* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw_errno();
  try {
    write_all(fd, data, size);
    if (::fsync(fd) != 0) throw_errno();
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw_errno();
}

}  // namespace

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
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!parent.empty() && !std::filesystem::exists(parent, ec)) {
    std::filesystem::create_directories(parent, ec);
    if (ec) throw GitError::io(os_error_text(ec.value()));
  }

  const std::string temporary = temporary_sibling(path);
  write_synced(temporary, static_cast<const char*>(git_blob_rawcontent(blob.get())),
               static_cast<std::size_t>(git_blob_rawsize(blob.get())));
  if (std::rename(temporary.c_str(), path.c_str()) != 0) throw_errno();
}

}  // namespace orvo
