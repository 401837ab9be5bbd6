// git_status against real repositories made with the git program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "git/git_error.h"
#include "git/status.h"
#include "support/git_repo.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using testing::GitRepo;
using testing::GitTempDir;

using StatusMap = std::map<std::string, std::string>;  // relative path -> word

StatusMap statuses_of(const GitRepo& repo, const std::string& query) {
  StatusMap out;
  const std::string prefix = repo.path() + "/";
  for (const GitStatusEntry& entry : git_status(query)) {
    EXPECT_EQ(entry.path.rfind(prefix, 0), 0u) << entry.path << " is not under " << prefix;
    out[entry.path.substr(prefix.size())] = status_word(entry.status);
  }
  return out;
}

struct StatusCase {
  const char* name;
  std::function<void(const GitRepo&)> change;
  StatusMap expected;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class GitStatusWords : public ::testing::TestWithParam<StatusCase> {};

TEST_P(GitStatusWords, ReportsOneWordPerChangedDiagram) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}, {"b.c4", "b\n"}, {"notes.txt", "n\n"}, {"sub/c.c4", "c\n"}});
  GetParam().change(repo);
  EXPECT_EQ(statuses_of(repo, repo.path()), GetParam().expected);
}

const StatusCase kStatusCases[] = {
    {"Clean", [](const GitRepo&) {}, {}},
    {"ModifiedInWorkdir",
     [](const GitRepo& r) { r.write("a.c4", "a2\n"); },
     {{"a.c4", "modified"}}},
    {"ModifiedAndStaged",
     [](const GitRepo& r) {
       r.write("sub/c.c4", "c2\n");
       r.git({"add", "sub/c.c4"});
     },
     {{"sub/c.c4", "modified"}}},
    {"AddedThenEditedStaysAdded",
     [](const GitRepo& r) {
       r.write("new.c4", "one\n");
       r.git({"add", "new.c4"});
       r.write("new.c4", "two\n");
     },
     {{"new.c4", "added"}}},
    {"UntrackedInsideUntrackedFolder",
     [](const GitRepo& r) { r.write("fresh/deep/x.c4", "x\n"); },
     {{"fresh/deep/x.c4", "untracked"}}},
    {"DeletedInWorkdir",
     [](const GitRepo& r) { fs::remove(r.dir() / "b.c4"); },
     {{"b.c4", "deleted"}}},
    {"DeletedAndStaged",
     [](const GitRepo& r) {
       r.git({"rm", "-q", "b.c4"});
     },
     {{"b.c4", "deleted"}}},
    {"MovedShowsDeletedAndAdded",
     [](const GitRepo& r) {
       r.git({"mv", "a.c4", "moved.c4"});
     },
     {{"a.c4", "deleted"}, {"moved.c4", "added"}}},
    {"FileReplacedByLink",
     [](const GitRepo& r) {
       fs::remove(r.dir() / "a.c4");
       fs::create_symlink("b.c4", r.dir() / "a.c4");
     },
     {{"a.c4", "typechange"}}},
    {"OtherExtensionsAreSkipped",
     [](const GitRepo& r) {
       r.write("notes.txt", "changed\n");
       r.write("Upper.C4", "x\n");
       r.write("near.c4x", "x\n");
       r.write("c4", "x\n");
     },
     {}},
    {"IgnoredFilesAreSkipped",
     [](const GitRepo& r) {
       r.commit_files({{".gitignore", "ignored.c4\nbuild/\n"}});
       r.write("ignored.c4", "x\n");
       r.write("build/out.c4", "x\n");
     },
     {}},
    {"NamesThatAreNotUtf8AreSkipped", [](const GitRepo& r) { r.write("bad\xff.c4", "x\n"); }, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, GitStatusWords, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GitStatus, MergeConflictIsConflicted) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "base\n"}, {"b.c4", "b\n"}});
  repo.git({"checkout", "-q", "-b", "other"});
  repo.commit_files({{"a.c4", "theirs\n"}}, "theirs");
  repo.git({"checkout", "-q", "main"});
  repo.commit_files({{"a.c4", "ours\n"}, {"b.c4", "b2\n"}}, "ours");
  ASSERT_NE(repo.try_git({"merge", "-q", "other"}).status, 0);

  EXPECT_EQ(statuses_of(repo, repo.path()), (StatusMap{{"a.c4", "conflicted"}}));
}

TEST(GitStatus, WorkspaceInSubFolderListsTheWholeRepository) {
  GitRepo repo;
  repo.commit_files({{"top.c4", "t\n"}, {"ws/inner.c4", "i\n"}});
  repo.write("top.c4", "t2\n");
  repo.write("ws/inner.c4", "i2\n");

  const std::vector<GitStatusEntry> entries = git_status(repo.path("ws"));
  ASSERT_EQ(entries.size(), 2u);
  // libgit2's order (by path), absolute forward-slash paths under the working directory.
  EXPECT_EQ(entries[0].path, repo.path("top.c4"));
  EXPECT_EQ(entries[1].path, repo.path("ws/inner.c4"));
}

TEST(GitStatus, NoRepositoryOrBareRepositoryGivesNothing) {
  GitTempDir plain;
  EXPECT_TRUE(git_status(plain.path().string()).empty());
  EXPECT_TRUE(git_status((plain.path() / "missing" / "deeper").string()).empty());

  testing::git_ok(plain.path(), {"init", "-q", "--bare", "bare.git"});
  EXPECT_TRUE(git_status((plain.path() / "bare.git").string()).empty());
}

TEST(GitStatus, UnopenableRepositoryIsAGitError) {
  GitRepo repo;
  testing::write_file(repo.dir() / ".git" / "config", "[core\n");
  try {
    git_status(repo.path());
    FAIL() << "expected a GitError";
  } catch (const GitError& e) {
    EXPECT_EQ(e.kind(), GitError::Kind::Git);
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("git error: ", 0), 0u) << text;
    EXPECT_NE(text.find("; class=Config (7)"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace orvo
