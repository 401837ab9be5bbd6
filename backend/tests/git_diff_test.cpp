// git_diff and git_revert against real repositories made with the git program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "git/diff.h"
#include "git/git_error.h"
#include "git/revert.h"
#include "support/git_repo.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using testing::GitRepo;
using testing::GitTempDir;

// git's own patch text for one file against HEAD (or against nothing without commits).
std::string git_patch(const GitRepo& repo, const std::string& relative) {
  // Serves as the reference for the patches under test. Comparing with HEAD takes in staged and
  // unstaged changes alike, and the two --no options keep a user's git settings from altering the
  // text.
  return repo.git({"diff", "--no-color", "--no-ext-diff", "HEAD", "--", relative});
}

// Returns the error so that a test can check its kind, code and text. An exception of another type
// passes through, and a call that succeeds throws here; gtest reports either as a failure.
GitError diff_error(const std::string& path) {
  try {
    git_diff(path);
  } catch (const GitError& e) {
    return e;
  }
  throw std::runtime_error("git_diff did not fail for " + path);
}

GitError revert_error(const std::string& path) {
  try {
    git_revert(path);
  } catch (const GitError& e) {
    return e;
  }
  throw std::runtime_error("git_revert did not fail for " + path);
}

class GitDiffTest : public ::testing::Test {
 protected:
  // Each test of this fixture starts from one commit with these two files and a clean working
  // tree.
  void SetUp() override {
    repo.commit_files({{"a.c4", "one\ntwo\nthree\n"}, {"docs/b.c4", "b1\nb2\n"}});
  }
  GitRepo repo;
};

TEST_F(GitDiffTest, UnchangedFileHasNoPatch) {
  const GitDiffResult diff = git_diff(repo.path("a.c4"));
  EXPECT_EQ(diff.unified, "");
  EXPECT_EQ(diff.head_source, "one\ntwo\nthree\n");
  EXPECT_EQ(diff.working_source, "one\ntwo\nthree\n");
}

TEST_F(GitDiffTest, PatchReadsLikeGitsOwn) {
  // The last line has no newline, which git marks with a line of its own in the patch; the result
  // must carry that marker too.
  repo.write("a.c4", "one\nTWO\nthree\nfour");
  const GitDiffResult diff = git_diff(repo.path("a.c4"));
  EXPECT_EQ(diff.unified, git_patch(repo, "a.c4"));
  EXPECT_NE(diff.unified.find("\n-two\n+TWO\n"), std::string::npos) << diff.unified;
  EXPECT_NE(diff.unified.find("\\ No newline at end of file\n"), std::string::npos);
  EXPECT_EQ(diff.working_source, "one\nTWO\nthree\nfour");
}

TEST_F(GitDiffTest, StagedAndUnstagedChangesShowTogether) {
  repo.write("a.c4", "ONE\ntwo\nthree\n");
  repo.git({"add", "a.c4"});
  // The index now holds ONE, and the working tree holds ONE and THREE. A diff against the index
  // would show only THREE; against HEAD it shows both.
  repo.write("a.c4", "ONE\ntwo\nTHREE\n");
  const GitDiffResult diff = git_diff(repo.path("a.c4"));
  EXPECT_EQ(diff.unified, git_patch(repo, "a.c4"));
  EXPECT_NE(diff.unified.find("+ONE\n"), std::string::npos) << diff.unified;
  EXPECT_NE(diff.unified.find("+THREE\n"), std::string::npos) << diff.unified;
}

TEST_F(GitDiffTest, UntrackedFileIsAllAdded) {
  repo.write("new/c.c4", "x\ny\n");
  // git diff HEAD leaves untracked files out, so git_patch cannot serve as the reference here and
  // the expected text is spelled out. "-0,0 +1,2" means no old lines and two new ones.
  const GitDiffResult diff = git_diff(repo.path("new/c.c4"));
  EXPECT_EQ(diff.head_source, "");
  EXPECT_EQ(diff.working_source, "x\ny\n");
  EXPECT_NE(diff.unified.find("--- /dev/null\n+++ b/new/c.c4\n@@ -0,0 +1,2 @@\n+x\n+y\n"),
            std::string::npos)
      << diff.unified;
}

// The file alone, and the file together with its folder: discovery must start from the
// nearest folder that still exists.
TEST_F(GitDiffTest, DeletedFileIsAllDeleted) {
  for (const char* relative : {"a.c4", "docs/b.c4"}) {
    SCOPED_TRACE(relative);
    const fs::path gone = repo.dir() / relative;
    fs::remove(gone);
    // fs::remove deletes only an empty folder, and docs is empty once b.c4 is gone. In this second
    // round a.c4 is still missing as well, but the patch must cover only the path asked for.
    if (gone.parent_path() != repo.dir()) fs::remove(gone.parent_path());
    const GitDiffResult diff = git_diff(gone.string());
    EXPECT_EQ(diff.working_source, "");
    EXPECT_EQ(diff.unified, git_patch(repo, relative));
    EXPECT_NE(diff.unified.find("+++ /dev/null\n"), std::string::npos) << diff.unified;
    EXPECT_EQ(diff.head_source, repo.git({"show", std::string("HEAD:") + relative}));
  }
}

TEST(GitDiff, RepositoryWithoutCommitsShowsTheFileAsAdded) {
  GitRepo repo;
  repo.write("a.c4", "first\n");
  // Without a commit the old side is empty whether or not the file is staged, so both rounds
  // expect the same result. git leaves out a line count of 1, hence "+1" and not "+1,1".
  for (bool staged : {false, true}) {
    if (staged) repo.git({"add", "a.c4"});
    const GitDiffResult diff = git_diff(repo.path("a.c4"));
    EXPECT_EQ(diff.head_source, "");
    EXPECT_EQ(diff.working_source, "first\n");
    EXPECT_NE(diff.unified.find("@@ -0,0 +1 @@\n+first\n"), std::string::npos) << diff.unified;
  }
}

TEST_F(GitDiffTest, InvalidUtf8InTheWorkingFileIsAnIoError) {
  // The byte 0xFF never occurs in UTF-8. A working file with such a byte is refused, whereas the
  // committed side is repaired, as the next test shows.
  repo.write("a.c4", "bad \xff byte\n");
  const GitError error = diff_error(repo.path("a.c4"));
  EXPECT_EQ(error.kind(), GitError::Kind::Io);
  EXPECT_STREQ(error.what(), "io error: stream did not contain valid UTF-8");
}

TEST_F(GitDiffTest, InvalidUtf8InHeadIsReplaced) {
  repo.commit_files({{"a.c4", "caf\xe9 \xe2\x82\n"}});
  repo.write("a.c4", "caf\xc3\xa9\n");
  const GitDiffResult diff = git_diff(repo.path("a.c4"));
  // 0xE9 is followed by a space and becomes one replacement character, ef bf bd. The pair e2 82 is
  // the start of an unfinished three-byte sequence and becomes one as well, not two.
  EXPECT_EQ(diff.head_source, "caf\xef\xbf\xbd \xef\xbf\xbd\n");
  EXPECT_EQ(diff.working_source, "caf\xc3\xa9\n");
  // The patch is built from the repaired text, so it agrees with head_source and is valid UTF-8
  // itself.
  EXPECT_NE(diff.unified.find("-caf\xef\xbf\xbd \xef\xbf\xbd\n+caf\xc3\xa9\n"), std::string::npos)
      << diff.unified;
}

TEST_F(GitDiffTest, DirectoryPaths) {
  // A folder in HEAD is no blob; a folder only in the working tree cannot be read as text.
  EXPECT_EQ(diff_error(repo.path("docs")).kind(), GitError::Kind::Git);
  fs::create_directories(repo.dir() / "loose" / "x.c4");
  EXPECT_EQ(diff_error(repo.path("loose/x.c4")).kind(), GitError::Kind::Io);
}

TEST_F(GitDiffTest, BracketsInTheNameFindTheFileAndOnlyIt) {
  // Read as a pattern, d[1].c4 would match d1.c4 and not the file of that very name. Both files
  // are changed, so a wrong match would show up as "plain" in the patch.
  repo.commit_files({{"d[1].c4", "old\n"}, {"d1.c4", "plain\n"}});
  repo.write("d[1].c4", "new\n");
  repo.write("d1.c4", "plain2\n");
  const GitDiffResult diff = git_diff(repo.path("d[1].c4"));
  EXPECT_EQ(diff.head_source, "old\n");
  EXPECT_NE(diff.unified.find("-old\n+new\n"), std::string::npos) << diff.unified;
  EXPECT_EQ(diff.unified.find("plain"), std::string::npos) << diff.unified;
}

TEST(GitDiff, PathsOutsideAnyWorkingDirectoryAreRefused) {
  GitTempDir plain;
  const std::string loose = (plain.path() / "a.c4").string();
  testing::write_file(loose, "x\n");
  // The second path has no parent folder on disk, so the search for a repository starts higher up,
  // but the message must still name the path that was asked for.
  for (const std::string& path : {loose, (plain.path() / "gone" / "a.c4").string()}) {
    EXPECT_STREQ(diff_error(path).what(), ("path is not in any git repository: " + path).c_str());
    EXPECT_STREQ(revert_error(path).what(), ("path is not in any git repository: " + path).c_str());
  }

  // A repository whose working tree is elsewhere: the file is found in the repository's
  // folder but lies outside its working directory.
  GitRepo repo;
  const fs::path elsewhere = repo.base() / "elsewhere";
  fs::create_directories(elsewhere);
  repo.git({"config", "core.worktree", elsewhere.string()});
  repo.write("a.c4", "x\n");
  const std::string outside = repo.path("a.c4");
  EXPECT_EQ(diff_error(outside).kind(), GitError::Kind::OutsideWorkdir);
  EXPECT_STREQ(revert_error(outside).what(),
               ("path is outside the repository working directory: " + outside).c_str());
}

TEST(GitDiff, NamedPathIsTheArgumentAsGiven) {
  GitTempDir plain;
  const std::string given = plain.path().string() + "\\x.c4";
  try {
    // The first argument is the path to work on, the second the spelling used in messages. A
    // caller can thus convert separators and still report what the user typed.
    git_diff(plain.path().string() + "/x.c4", given);
    FAIL();
  } catch (const GitError& e) {
    EXPECT_EQ(std::string(e.what()), "path is not in any git repository: " + given);
  }
}

// ---- revert ----

TEST_F(GitDiffTest, RevertRestoresHeadBytes) {
  // Committed with CRLF, so a revert that converted line endings would show in the bytes read
  // back.
  repo.commit_files({{"crlf.c4", "a\r\nb\r\n"}});
  repo.write("crlf.c4", "changed\n");
  git_revert(repo.path("crlf.c4"));
  EXPECT_EQ(repo.read("crlf.c4"), "a\r\nb\r\n");
  // The temporary file beside the target must be gone afterwards; it would also show up as
  // untracked in the status below.
  EXPECT_FALSE(fs::exists(repo.dir() / "crlf.c4.tmp"));
  EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

TEST_F(GitDiffTest, RevertLeavesTheIndexAlone) {
  repo.write("a.c4", "staged\n");
  repo.git({"add", "a.c4"});
  git_revert(repo.path("a.c4"));
  EXPECT_EQ(repo.read("a.c4"), "one\ntwo\nthree\n");
  EXPECT_EQ(repo.git({"show", ":a.c4"}), "staged\n");
  // The first M says that the index differs from HEAD, the second that the working tree differs
  // from the index. "git checkout HEAD -- a.c4" would have reset the index too.
  EXPECT_EQ(repo.git({"status", "--porcelain", "--", "a.c4"}), "MM a.c4\n");
}

TEST_F(GitDiffTest, RevertRecreatesDeletedFiles) {
  // The whole folder goes, so the revert of docs/b.c4 has to create docs again before it can write
  // the file.
  fs::remove_all(repo.dir() / "docs");
  fs::remove(repo.dir() / "a.c4");
  git_revert(repo.path("a.c4"));
  git_revert(repo.path("docs/b.c4"));
  EXPECT_EQ(repo.read("a.c4"), "one\ntwo\nthree\n");
  EXPECT_EQ(repo.read("docs/b.c4"), "b1\nb2\n");
  EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

TEST_F(GitDiffTest, RevertOfAFileMissingFromHeadIsAGitError) {
  repo.write("new.c4", "x\n");
  const GitError error = revert_error(repo.path("new.c4"));
  EXPECT_EQ(error.kind(), GitError::Kind::Git);
  // The code is the number that ends the message, -3. The file is not in HEAD, so there is nothing
  // to restore, and its content must stay as it was.
  EXPECT_EQ(error.code(), GIT_ENOTFOUND);
  EXPECT_EQ(std::string(error.what()),
            "git error: the path 'new.c4' does not exist in the given tree; class=Tree (14); "
            "code=NotFound (-3)");
  EXPECT_EQ(repo.read("new.c4"), "x\n");
}

TEST(GitRevert, RepositoryWithoutCommitsIsAGitError) {
  GitRepo repo;
  repo.write("a.c4", "x\n");
  const GitError error = revert_error(repo.path("a.c4"));
  EXPECT_EQ(error.kind(), GitError::Kind::Git);
  // Only the end of the message is compared. The branch exists in name but has no commit yet, so
  // there is no HEAD to restore from.
  EXPECT_NE(std::string(error.what()).find("; code=UnbornBranch (-9)"), std::string::npos)
      << error.what();
  EXPECT_EQ(repo.read("a.c4"), "x\n");
}

TEST_F(GitDiffTest, RevertOfAFolderInHeadIsAGitError) {
  // With the folder gone from disk, the error can only come from HEAD, where docs is a tree and
  // has no file content to write.
  fs::remove_all(repo.dir() / "docs");
  EXPECT_EQ(revert_error(repo.path("docs")).kind(), GitError::Kind::Git);
}

}  // namespace
}  // namespace orvo
