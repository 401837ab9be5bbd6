#include "git/discovery.h"

#include <mutex>

#include "git/long_paths.h"

namespace orvo {

void ensure_libgit2() {
  static std::once_flag once;
  std::call_once(once, [] {
    git_libgit2_init();
    // Objects are not hashed again on every read (git itself checks them only in fsck): the
    // status of a large tree reads every tree object of HEAD.
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
  });
}

Discovery discover_repository(const std::string& path) {
  ensure_libgit2();
  Discovery result;
  GitBuf found;
  int rc = git_repository_discover(&found.buf, path.c_str(), /*across_fs=*/1, nullptr);
  if (rc < 0) {
    result.error = last_libgit2_error(rc);
    return result;
  }
  git_repository* repo = nullptr;
  rc = git_repository_open(&repo, found.buf.ptr);
  if (rc < 0) {
    result.error = last_libgit2_error(rc);
    return result;
  }
  result.repo.reset(repo);
  // Without it a longer path somewhere in the working tree fails the whole status listing;
  // should it not take, such paths fail as before and everything else works.
  allow_long_paths(repo);
  return result;
}

std::optional<std::string> repository_workdir(git_repository* repo) {
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr) return std::nullopt;
  return std::string(workdir);
}

}  // namespace orvo
