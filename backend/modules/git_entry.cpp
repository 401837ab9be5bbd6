// The git module's entry point: the table of the backend's libgit2 calls.
#include "modules/git_functions.h"

extern "C" __attribute__((visibility("default"))) const orvo::GitFunctions* orvo_git_functions() {
  static constexpr orvo::GitFunctions functions{
      &orvo::git_status,
      &orvo::git_repo_info,
      static_cast<orvo::GitDiffResult (*)(const std::string&, const std::string&)>(&orvo::git_diff),
      static_cast<void (*)(const std::string&, const std::string&)>(&orvo::git_revert),
      &orvo::git_commit,
      &orvo::git_pull,
      &orvo::git_push,
  };
  return &functions;
}
