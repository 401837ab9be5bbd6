// git_repo_info against real repositories and local bare remotes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "git/git_error.h"
#include "git/repo_info.h"
#include "support/git_repo.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using testing::GitRepo;
using testing::GitTempDir;

// The second path does not exist at all; it must give the same empty answer as a plain folder,
// without throwing.
TEST(GitRepoInfo, OutsideAnyRepositoryEverythingIsEmpty) {
  GitTempDir plain;
  for (const fs::path& path : {plain.path(), plain.path() / "missing"}) {
    const RepoInfo info = git_repo_info(path.string());
    EXPECT_FALSE(info.in_repo);
    EXPECT_FALSE(info.has_remote);
    EXPECT_FALSE(info.branch.has_value());
    EXPECT_EQ(info.ahead, 0u);
    EXPECT_EQ(info.behind, 0u);
    EXPECT_FALSE(info.dirty);
  }
}

TEST(GitRepoInfo, RepositoryWithoutCommits) {
  GitRepo repo;
  repo.write("notes.txt", "n\n");
  RepoInfo info = git_repo_info(repo.path());
  EXPECT_TRUE(info.in_repo);
  EXPECT_FALSE(info.branch.has_value());
  EXPECT_FALSE(info.dirty) << "non-.c4 changes never make the repository dirty";

  // The file sits in a folder that is itself untracked, so it is found only if the listing looks
  // inside such folders instead of reporting "draft/" as one entry.
  repo.write("draft/a.c4", "x\n");
  info = git_repo_info(repo.path());
  EXPECT_TRUE(info.dirty);
  EXPECT_EQ(info.ahead, 0u);
  EXPECT_EQ(info.behind, 0u);
}

TEST(GitRepoInfo, BranchNames) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}});
  // The branch is an optional: compared with a plain string, an unset value is unequal, so this
  // checks presence and name together.
  EXPECT_EQ(git_repo_info(repo.path()).branch, "main");

  repo.git({"checkout", "-q", "-b", "feature/x"});
  EXPECT_EQ(git_repo_info(repo.path()).branch, "feature/x");

  repo.git({"checkout", "-q", "--detach"});
  const RepoInfo detached = git_repo_info(repo.path());
  // A detached checkout answers "HEAD", unlike a repository without commits, where the branch has
  // no value.
  EXPECT_EQ(detached.branch, "HEAD");
  EXPECT_EQ(detached.ahead, 0u);
}

// The workspace passed in is ws, but a changed diagram above it still makes the result dirty,
// while a changed text file inside it does not. This is wider than git_commit, which stages
// diagrams at or below the workspace.
TEST(GitRepoInfo, DirtyLooksAtTheWholeRepository) {
  GitRepo repo;
  repo.commit_files({{"top.c4", "t\n"}, {"ws/inner.c4", "i\n"}, {"ws/notes.txt", "n\n"}});
  EXPECT_FALSE(git_repo_info(repo.path("ws")).dirty);

  repo.write("ws/notes.txt", "changed\n");
  EXPECT_FALSE(git_repo_info(repo.path("ws")).dirty);

  repo.write("top.c4", "changed\n");
  EXPECT_TRUE(git_repo_info(repo.path("ws")).dirty);
}

TEST(GitRepoInfo, AStatusListingThatFailsIsAnErrorNeverClean) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}});
  // The text keeps the DIRC signature of a git index but has no valid index after it, so opening
  // the repository can succeed while listing its status cannot.
  testing::write_file(repo.dir() / ".git" / "index", "DIRC but nothing an index holds");
  try {
    const RepoInfo info = git_repo_info(repo.path());
    FAIL() << "expected a GitError, got dirty=" << info.dirty;
  } catch (const GitError& e) {
    EXPECT_EQ(e.kind(), GitError::Kind::Git);
    EXPECT_NE(std::string(e.what()).find("; class=Index (10)"), std::string::npos) << e.what();
  }
}

TEST(GitRepoInfo, AheadAndBehindTheUpstream) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}});
  const fs::path bare = repo.add_bare_origin();
  RepoInfo info = git_repo_info(repo.path());
  EXPECT_TRUE(info.has_remote);
  EXPECT_EQ(info.ahead, 0u);
  EXPECT_EQ(info.behind, 0u);

  // One commit lands on the remote from elsewhere, two are made here.
  const fs::path other = GitRepo::clone_into(bare, repo.base() / "other");
  testing::write_file(other / "remote.c4", "r\n");
  testing::git_ok(other, {"add", "-A"});
  testing::git_ok(other, {"commit", "-q", "-m", "remote"});
  testing::git_ok(other, {"push", "-q"});
  repo.commit_files({{"b.c4", "b\n"}}, "local 1");
  repo.commit_files({{"c.c4", "c\n"}}, "local 2");
  // Brings the other clone's commit into the tracking branch of repo, which is what the upstream
  // comparison counts against.
  repo.git({"fetch", "-q"});

  info = git_repo_info(repo.path());
  EXPECT_EQ(info.branch, "main");
  // The commits "local 1" and "local 2" are missing upstream and "remote" is missing here, hence 2
  // and 1. Unequal counts would expose swapped values.
  EXPECT_EQ(info.ahead, 2u);
  EXPECT_EQ(info.behind, 1u);
  EXPECT_FALSE(info.dirty);
}

TEST(GitRepoInfo, BranchWithoutUpstream) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}});
  repo.add_bare_origin();
  // A branch started from the local main gets no upstream by default. Measured against the
  // remote's main, the b.c4 commit would give ahead = 1, so the expected 0 shows that no other
  // branch stands in for a missing upstream.
  repo.git({"checkout", "-q", "-b", "local-only"});
  repo.commit_files({{"b.c4", "b\n"}});
  const RepoInfo info = git_repo_info(repo.path());
  EXPECT_TRUE(info.has_remote);
  EXPECT_EQ(info.branch, "local-only");
  EXPECT_EQ(info.ahead, 0u);
  EXPECT_EQ(info.behind, 0u);
}

}  // namespace
}  // namespace orvo
