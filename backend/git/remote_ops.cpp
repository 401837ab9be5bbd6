#include "git/remote_ops.h"

#include <cstdlib>

#include "git/discovery.h"
#include "git/process.h"
#include "support/utf8.h"

namespace orvo {

namespace {

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Whether the user picked an SSH command (environment or core.sshCommand), which the batch
// mode default must not override.
bool user_ssh_command(const std::string& folder) {
  if (env_set("GIT_SSH_COMMAND") || env_set("GIT_SSH")) return true;
  ensure_libgit2();
  git_config* raw = nullptr;
  Discovery found = discover_repository(folder);
  const int rc = found.repo ? git_repository_config_snapshot(&raw, found.repo.get())
                            : git_config_open_default(&raw);
  if (rc < 0) return false;
  ConfigPtr config(raw);
  if (!found.repo) {
    git_config* snapshot = nullptr;
    if (git_config_snapshot(&snapshot, config.get()) < 0) return false;
    config.reset(snapshot);
  }
  const char* value = nullptr;
  return git_config_get_string(&value, config.get(), "core.sshCommand") == 0 && value != nullptr &&
         *value != '\0';
}

std::string timeout_notice(std::chrono::milliseconds timeout) {
  const auto seconds = (timeout.count() + 999) / 1000;
  return "git did not finish within " + std::to_string(seconds) + " s and was stopped";
}

}  // namespace

GitOpResult run_git(const std::string& folder, const std::vector<std::string>& args,
                    std::chrono::milliseconds timeout) {
  ProcessOptions options;
  options.cwd = folder;
  options.timeout = timeout;
  options.env_set = {"GIT_TERMINAL_PROMPT=0", "GCM_INTERACTIVE=never"};
  if (!user_ssh_command(folder)) options.env_set.push_back("GIT_SSH_COMMAND=ssh -o BatchMode=yes");

  // The folder in git's own terms as well: on Windows a deep one cannot be the working folder.
  std::vector<std::string> with_folder = {"-C", folder};
  with_folder.insert(with_folder.end(), args.begin(), args.end());
  const ProcessResult run = run_process("git", with_folder, options);
  GitOpResult result;
  result.success = !run.timed_out && run.exit_status == 0;
  result.stdout_text = utf8_lossy(run.out);
  result.stderr_text = utf8_lossy(run.err);
  if (run.timed_out) {
    if (!result.stderr_text.empty() && result.stderr_text.back() != '\n')
      result.stderr_text += '\n';
    result.stderr_text += timeout_notice(timeout);
  }
  return result;
}

GitOpResult git_commit(const std::string& folder, const std::string& message) {
  GitOpResult added = run_git(folder, {"add", "-A", "--", "*.c4"});
  if (!added.success) return added;
  return run_git(folder, {"commit", "-m", message});
}

GitOpResult git_pull(const std::string& folder) { return run_git(folder, {"pull", "--ff-only"}); }

GitOpResult git_push(const std::string& folder) { return run_git(folder, {"push"}); }

}  // namespace orvo
