// Commit, pull and push through the git program, run in the workspace folder.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace orvo {

struct GitOpResult {
  bool success = false;
  std::string stdout_text;  // decoded with U+FFFD for invalid bytes
  std::string stderr_text;
};

// A git run may wait on the network or on a credential helper; past this it is stopped,
// since every later git command waits for it.
inline constexpr std::chrono::seconds kGitTimeout{120};

// The limit of commit, pull and push: kGitTimeout, or the milliseconds of ORVO_GIT_TIMEOUT_MS
// (tests of a git that hangs).
std::chrono::milliseconds git_time_limit();

// Runs "git" with `args` in `folder`, all of it within `timeout`. Git is kept from prompting:
// no terminal, no terminal prompts, no interactive credential manager, and SSH in batch mode
// unless the user chose an SSH command (the environment, or core.sshCommand as a `git config`
// child reads it). A configuration that cannot be read in time (a hung disk) answers success
// false with the reason, without running the command. Throws GitError Io when git cannot be
// started.
GitOpResult run_git(const std::string& folder, const std::vector<std::string>& args,
                    std::chrono::milliseconds timeout = kGitTimeout);

// "git add -A -- *.c4", then, when that succeeded, "git commit -m message".
GitOpResult git_commit(const std::string& folder, const std::string& message);
// "git pull --ff-only".
GitOpResult git_pull(const std::string& folder);
// "git push".
GitOpResult git_push(const std::string& folder);

}  // namespace orvo
