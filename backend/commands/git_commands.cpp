/*
 * Adapts the git functions to the command surface: each handler reads its arguments, makes one git
 * call and copies the result into JSON. Status, diff and repository info build their own shapes,
 * while pull, commit and push share one for the outcome of an operation. The handlers hold no
 * state, and the order between them comes from the lanes.
 */
#include "commands/git_commands.h"

#include "commands/args.h"
#include "git/diff.h"
#include "git/remote_ops.h"
#include "git/repo_info.h"
#include "git/revert.h"
#include "git/status.h"

namespace orvo {

namespace {

// A git operation that reports failure still comes back as a normal result with success false and
// both output texts, so callers must check success as well as the command's own error.
Json op_result_json(const GitOpResult& result) {
  Json out = Json::object();
  out["success"] = result.success;
  out["stdout"] = result.stdout_text;
  out["stderr"] = result.stderr_text;
  return out;
}

Json git_status_command(const Json& json, CommandContext&) {
  const Args args(json, "git_status");
  const std::string path = args.path("path");
  Json out = Json::array();
  for (const GitStatusEntry& entry : git_status(path)) {
    Json item = Json::object();
    item["path"] = entry.path;
    item["status"] = status_word(entry.status);
    out.push_back(std::move(item));
  }
  return out;
}

Json git_diff_command(const Json& json, CommandContext&) {
  const Args args(json, "git_diff");
  const std::string path = args.path("path");
  // The first argument has its separators turned into "/", the second is the same value exactly as
  // sent: "C:\w\a.md" arrives as "C:/w/a.md" and "C:\w\a.md". Reading the path first means a
  // relative one is refused before git is asked.
  const GitDiffResult diff = git_diff(path, args.string("path"));
  Json out = Json::object();
  out["unified"] = diff.unified;
  out["head_source"] = diff.head_source;
  out["working_source"] = diff.working_source;
  // The key is present only when true, so its absence means false.
  if (diff.too_large) out["too_large"] = true;
  return out;
}

Json git_revert_command(const Json& json, CommandContext&) {
  const Args args(json, "git_revert");
  const std::string path = args.path("path");
  git_revert(path, args.string("path"));
  return nullptr;
}

Json git_repo_info_command(const Json& json, CommandContext&) {
  const Args args(json, "git_repo_info");
  const RepoInfo info = git_repo_info(args.path("path"));
  Json out = Json::object();
  out["in_repo"] = info.in_repo;
  out["has_remote"] = info.has_remote;
  // The key is always there, with null when no branch is given.
  out["branch"] = info.branch ? Json(*info.branch) : Json(nullptr);
  out["ahead"] = info.ahead;
  out["behind"] = info.behind;
  out["dirty"] = info.dirty;
  return out;
}

Json git_pull_command(const Json& json, CommandContext&) {
  const Args args(json, "git_pull");
  return op_result_json(git_pull(args.path("path")));
}

Json git_commit_command(const Json& json, CommandContext&) {
  const Args args(json, "git_commit");
  const std::string path = args.path("path");
  // Read with text, not string, so a message containing U+0000 is refused instead of being cut
  // short.
  const std::string message = args.text("message");
  return op_result_json(git_commit(path, message));
}

Json git_push_command(const Json& json, CommandContext&) {
  const Args args(json, "git_push");
  return op_result_json(git_push(args.path("path")));
}

}  // namespace

std::vector<CommandSpec> git_commands() {
  return {
      {"git_status", git_status_command}, {"git_diff", git_diff_command},
      {"git_revert", git_revert_command}, {"git_repo_info", git_repo_info_command},
      {"git_pull", git_pull_command},     {"git_commit", git_commit_command},
      {"git_push", git_push_command},
  };
}

}  // namespace orvo
