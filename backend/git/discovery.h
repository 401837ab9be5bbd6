// Finding and opening the repository that holds a path.
#pragma once

#include <optional>
#include <string>

#include "git/git_error.h"
#include "git/handles.h"

namespace orvo {

// Initialises libgit2 once for the whole process; every git entry point calls it.
void ensure_libgit2();

struct Discovery {
  RepoPtr repo;                       // set on success
  std::optional<LibGit2Error> error;  // set on failure
};

// The nearest repository at or above `path` (crossing file-system boundaries, no ceiling),
// opened. The failure of either the search or the opening is returned, not thrown.
Discovery discover_repository(const std::string& path);

// The repository's working directory as libgit2 reports it (with a trailing "/"), or
// nullopt for a bare repository.
std::optional<std::string> repository_workdir(git_repository* repo);

}  // namespace orvo
