#include "git/remote_ops.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "git/process.h"
#include "support/utf8.h"

namespace orvo {

namespace {

using Clock = std::chrono::steady_clock;

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::chrono::milliseconds left_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return std::max(left, std::chrono::milliseconds{1});
}

std::string seconds_text(std::chrono::milliseconds timeout) {
  return std::to_string((timeout.count() + 999) / 1000) + " s";
}

// Whether the user picked an SSH command (environment or core.sshCommand), which the batch
// mode default must not override; nullopt when the configuration could not be read in time.
// Git reads the configuration itself, as a child under the run's limit: read here, a
// configuration on a hung disk (or one that is a pipe) would hold the git lane for good.
std::optional<bool> user_ssh_command(const std::string& folder, Clock::time_point deadline) {
  if (env_set("GIT_SSH_COMMAND") || env_set("GIT_SSH")) return true;
  ProcessOptions options;
  options.cwd = folder;
  options.timeout = left_until(deadline);
  const ProcessResult run =
      run_process("git", {"-C", folder, "config", "--get", "core.sshCommand"}, options);
  if (run.timed_out) return std::nullopt;
  return run.exit_status == 0 && run.out.find_first_not_of("\r\n") != std::string::npos;
}

// A run stopped at its limit: what git printed so far, and why it was stopped.
GitOpResult stopped(const ProcessResult& run, const std::string& notice) {
  GitOpResult result;
  result.stdout_text = utf8_lossy(run.out);
  result.stderr_text = utf8_lossy(run.err);
  if (!result.stderr_text.empty() && result.stderr_text.back() != '\n') result.stderr_text += '\n';
  result.stderr_text += notice;
  return result;
}

}  // namespace

std::chrono::milliseconds git_time_limit() {
  const char* value = std::getenv("ORVO_GIT_TIMEOUT_MS");
  if (value == nullptr) return kGitTimeout;
  char* end = nullptr;
  const long long ms = std::strtoll(value, &end, 10);
  return end != value && *end == '\0' && ms > 0 ? std::chrono::milliseconds{ms}
                                                : std::chrono::milliseconds{kGitTimeout};
}

GitOpResult run_git(const std::string& folder, const std::vector<std::string>& args,
                    std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  const std::optional<bool> own_ssh = user_ssh_command(folder, deadline);
  if (!own_ssh) {
    return stopped({}, "git did not read the repository's configuration within " +
                           seconds_text(timeout) +
                           " and was stopped (the repository may be on a slow or hung disk)");
  }
  ProcessOptions options;
  options.cwd = folder;
  options.timeout = left_until(deadline);
  options.env_set = {"GIT_TERMINAL_PROMPT=0", "GCM_INTERACTIVE=never"};
  if (!*own_ssh) options.env_set.push_back("GIT_SSH_COMMAND=ssh -o BatchMode=yes");

  // The folder in git's own terms as well: on Windows a deep one cannot be the working folder.
  std::vector<std::string> with_folder = {"-C", folder};
  with_folder.insert(with_folder.end(), args.begin(), args.end());
  const ProcessResult run = run_process("git", with_folder, options);
  if (run.timed_out) {
    return stopped(run, "git did not finish within " + seconds_text(timeout) + " and was stopped");
  }
  GitOpResult result;
  result.success = run.exit_status == 0;
  result.stdout_text = utf8_lossy(run.out);
  result.stderr_text = utf8_lossy(run.err);
  return result;
}

GitOpResult git_commit(const std::string& folder, const std::string& message) {
  GitOpResult added = run_git(folder, {"add", "-A", "--", "*.c4"}, git_time_limit());
  if (!added.success) return added;
  return run_git(folder, {"commit", "-m", message}, git_time_limit());
}

GitOpResult git_pull(const std::string& folder) {
  return run_git(folder, {"pull", "--ff-only"}, git_time_limit());
}

GitOpResult git_push(const std::string& folder) {
  return run_git(folder, {"push"}, git_time_limit());
}

}  // namespace orvo
