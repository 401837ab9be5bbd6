// The git folders watched beside a workspace, on repositories laid out by the git program: a
// workspace at its repository's top, below it, in a linked worktree and in a submodule.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/command_call.h"
#include "support/git_repo.h"
#include "watcher/git_folders.h"
#include "watcher/watcher.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::git_ok;
using testing::GitRepo;
using testing::write_file;

std::string real(const fs::path& path) { return fs::weakly_canonical(path).generic_string(); }

TEST(OutsideGitFolders, FindsTheFoldersGitWouldUse) {
  GitRepo repo;
  repo.commit_files({{"docs/a.c4", "a\n"}, {"docs/deep/b.c4", "b\n"}});
  const fs::path base = repo.base();
  git_ok(repo.dir(), {"worktree", "add", "-q", "-b", "side", (base / "wt").string()});
  // A submodule: its ".git" is a file that names a folder inside the superproject's.
  const fs::path super = base / "super";
  fs::create_directories(super);
  git_ok(super, {"-c", "init.defaultBranch=main", "init", "-q"});
  GitRepo::configure(super);
  git_ok(super, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", repo.dir().string(),
                 "sub"});
  write_file(base / "odd/.git", "not a git file\n");
  fs::create_directories(base / "plain");

  const std::string git = real(repo.dir() / ".git");
  const std::string wt_git = real(repo.dir() / ".git/worktrees/wt");
  const std::string sub_git = real(super / ".git/modules/sub");
  const struct {
    const char* name;
    fs::path root;
    std::vector<std::string> folders;
  } cases[] = {
      {"the repository's top", repo.dir(), {}},
      {"a sub-folder", repo.dir() / "docs", {git}},
      {"a sub-folder two down", repo.dir() / "docs/deep", {git}},
      {"a linked worktree", base / "wt", {git, wt_git}},
      {"a sub-folder of a linked worktree", base / "wt/docs", {git, wt_git}},
      {"a submodule", super / "sub", {sub_git}},
      {"a sub-folder of a submodule", super / "sub/docs", {sub_git}},
      {"the superproject", super, {}},
      {"a \".git\" file git refuses", base / "odd", {}},
      {"no repository", base / "plain", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outside_git_folders(c.root.string()), c.folders);
  }
}

// A commit made in a terminal, seen from a workspace below a repository's top and from a linked
// worktree: the command names the git folders, and the watcher reports the changes of the
// working tree's index and of its branch.
TEST(OutsideGitFolders, TheWatcherReportsATerminalCommit) {
  GitRepo repo;
  repo.commit_files({{"docs/a.c4", "a\n"}});
  const fs::path wt = repo.base() / "wt";
  git_ok(repo.dir(), {"worktree", "add", "-q", "-b", "side", wt.string()});
  const std::string git = real(repo.dir() / ".git");
  const std::string wt_git = git + "/worktrees/wt";
  const struct {
    const char* name;
    fs::path root;
    fs::path work_tree;
    std::vector<std::string> folders;
    std::vector<std::string> reported;
  } cases[] = {
      {"a sub-folder",
       repo.dir() / "docs",
       repo.dir(),
       {git},
       {git + "/index", git + "/refs/heads/main"}},
      {"a linked worktree", wt, wt, {git, wt_git}, {wt_git + "/index", git + "/refs/heads/side"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CommandHarness h;
    struct Seen {
      std::mutex mutex;
      std::condition_variable changed;
      std::vector<std::string> paths;
    };
    auto seen = std::make_shared<Seen>();
    h.emit = [seen](const std::string&, const Json& payload) {
      std::lock_guard<std::mutex> lock(seen->mutex);
      for (const Json& item : payload) seen->paths.push_back(item["path"]);
      seen->changed.notify_all();
    };
    EXPECT_EQ(h.call("watcher_start", Json{{"path", c.root.string()}}),
              Json({{"git_folders", c.folders}}));
    write_file(c.work_tree / "docs/a.c4", std::string("changed in ") + c.name + "\n");
    git_ok(c.work_tree, {"commit", "-q", "-am", "outside"});
    std::unique_lock<std::mutex> lock(seen->mutex);
    const bool found = seen->changed.wait_for(lock, 20s, [&] {
      return std::all_of(c.reported.begin(), c.reported.end(), [&](const std::string& p) {
        return std::find(seen->paths.begin(), seen->paths.end(), p) != seen->paths.end();
      });
    });
    EXPECT_TRUE(found) << "reported: " << ::testing::PrintToString(seen->paths);
    lock.unlock();
    h.call("watcher_stop", Json::object());
  }
}

}  // namespace
}  // namespace orvo
