// The process runner and commit, pull and push through the git program, with local bare
// repositories as remotes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "git/git_error.h"
#include "git/process.h"
#include "git/remote_ops.h"
#include "support/git_repo.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GitRepo;
using testing::GitTempDir;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs the script in "/" with no environment entries of its own. The 60 s default bounds a child
// that hangs, so it ends as a timed-out result instead of blocking the test run.
ProcessResult run_sh(const std::string& script, std::chrono::milliseconds timeout = 60s) {
  return run_process("sh", {"-c", script}, {"/", {}, timeout});
}

// ---- the process runner ----

TEST(RunProcess, CapturesBothStreamsInFullWithoutDeadlock) {
  // Far more than a pipe buffer on both streams, interleaved, so a reader that drains one
  // stream at a time would stall the child.
  const std::string pad(80, 'x');
  // Each line is at least 87 bytes ("out-0-" is 6, the padding 80, the newline 1), so 2000 lines
  // put more than 174,000 bytes on each stream, while a Linux pipe holds 64 KiB by default. Exit
  // status 3 also shows that the status survives the draining.
  const ProcessResult run = run_sh("i=0; while [ $i -lt 2000 ]; do echo out-$i-" + pad +
                                   "; echo err-$i-" + pad + " >&2; i=$((i+1)); done; exit 3");
  std::string expected_out;
  std::string expected_err;
  for (int i = 0; i < 2000; ++i) {
    expected_out += "out-" + std::to_string(i) + "-" + pad + "\n";
    expected_err += "err-" + std::to_string(i) + "-" + pad + "\n";
  }
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_FALSE(run.timed_out);
  // Compared inside EXPECT_TRUE so that a mismatch prints a byte count and not two strings of this
  // size.
  EXPECT_TRUE(run.out == expected_out) << run.out.size() << " bytes on stdout";
  EXPECT_TRUE(run.err == expected_err) << run.err.size() << " bytes on stderr";
}

TEST(RunProcess, StandardInputIsAtEndAndArgumentsArePassedAsGiven) {
  // The "sh" after the script becomes $0, so the five arguments behind it are "$@". printf repeats
  // its format for each one, which makes the empty last argument visible as "[]". cat returns at
  // once only if standard input is at its end; otherwise the run would last until the timeout.
  const ProcessResult run = run_process(
      "sh", {"-c", "cat; printf '[%s]' \"$@\"", "sh", "a b", "*.c4", "$HOME", "'q'", ""},
      {"/", {}, 60s});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "[a b][*.c4][$HOME]['q'][]");
}

TEST(RunProcess, RunsInTheGivenFolderWithTheGivenEnvironment) {
  GitTempDir dir;
  ::setenv("ORVO_TEST_KEEP", "kept", 1);
  ::setenv("ORVO_TEST_REPLACED", "old", 1);
  // The three variables cover the three cases: one inherited untouched, one inherited but
  // overridden by the given entry, and one that exists only in the given entries.
  const ProcessResult run =
      run_process("sh", {"-c", "pwd; echo $ORVO_TEST_KEEP $ORVO_TEST_REPLACED $ORVO_TEST_NEW"},
                  {dir.path().string(), {"ORVO_TEST_REPLACED=new", "ORVO_TEST_NEW=added"}, 60s});
  EXPECT_EQ(run.out, dir.path().string() + "\nkept new added\n");
}

TEST(RunProcess, ChildHasNoControllingTerminal) {
  // Field 7 of /proc/self/stat is the controlling terminal; 0 means none.
  const ProcessResult run = run_sh("cut -d' ' -f7 /proc/self/stat");
  // The process that opens /proc/self is cut, a child of the shell, so this also shows that
  // descendants have no terminal. Its name holds no space, which keeps the space-separated field
  // count right.
  EXPECT_EQ(run.out, "0\n");
}

TEST(RunProcess, MissingProgramOrFolderIsAnIoError) {
  struct Case {
    std::string program;
    std::string cwd;
    std::string error;
  };
  for (const Case& c :
       {Case{"orvo-no-such-program", "/",
             "io error: orvo-no-such-program was not found in any absolute folder of PATH"},
        Case{"sh", "/orvo-no-such-folder", "io error: No such file or directory (os error 2)"}}) {
    try {
      run_process(c.program, {}, {c.cwd, {}, 60s});
      // ADD_FAILURE records the failure and lets the loop reach the next case, where FAIL would
      // leave the test.
      ADD_FAILURE() << c.program << " in " << c.cwd << " started";
    } catch (const GitError& e) {
      EXPECT_EQ(e.kind(), GitError::Kind::Io);
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

// Signal 0 delivers nothing and just asks whether the pid exists. A killed process keeps its pid
// as a zombie until its parent reaps it, so state "Z" counts as gone too. If the stat file
// vanishes between the two checks, state stays empty and the answer is false; the caller polls
// again.
bool process_gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  // The line starts as "pid (name) state", so splitting at white space works as long as the name
  // has no space, as with "(sleep)".
  stat >> pid_field >> name >> state;
  return state == "Z";
}

TEST(RunProcess, TimeOutKillsTheWholeProcessGroup) {
  // The shell starts a grandchild that would outlive a kill of the shell alone; it holds the
  // output pipe open, so the runner must stop waiting for end of output too.
  const ProcessResult run = run_sh("sleep 300 & echo $!; wait", 300ms);
  // Output captured before the limit is still returned with a timed-out result; the pid echoed by
  // the shell is read from it below.
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.exit_status, -1);
  const pid_t grandchild = static_cast<pid_t>(std::stol(run.out));
  bool gone = process_gone(grandchild);
  // A killed process may take a moment to disappear, so it is polled for up to 500 × 10 ms = 5 s
  // before the test calls it alive.
  for (int i = 0; i < 500 && !gone; ++i) {
    std::this_thread::sleep_for(10ms);
    gone = process_gone(grandchild);
  }
  EXPECT_TRUE(gone) << "grandchild " << grandchild << " still runs";
  // Cleans up after a failed expectation, so the sleep does not linger for its 300 s.
  if (!gone) ::kill(grandchild, SIGKILL);
}

// ---- run_git ----

// Git's shell aliases let a test look at what git and its helpers would see.
GitOpResult run_git_alias(const std::string& folder, const std::string& shell,
                          std::chrono::milliseconds timeout = kGitTimeout) {
  // The leading "!" makes git hand the alias to a shell, which inherits the environment that
  // run_git gave git. The alias is defined with -c for this one call, so the repository's
  // configuration stays as it was.
  return run_git(folder, {"-c", "alias.probe=!" + shell, "probe"}, timeout);
}

TEST(RunGit, GitIsKeptFromPrompting) {
  GitRepo repo;
  GitOpResult run =
      run_git_alias(repo.path(), "echo \"$GIT_TERMINAL_PROMPT|$GCM_INTERACTIVE|$GIT_SSH_COMMAND\"");
  EXPECT_TRUE(run.success) << run.stderr_text;
  EXPECT_EQ(run.stdout_text, "0|never|ssh -o BatchMode=yes\n");

  // An SSH command of the user's own, in the environment or in git's configuration, stays.
  ::setenv("GIT_SSH_COMMAND", "my-ssh", 1);
  run = run_git_alias(repo.path(), "echo \"$GIT_SSH_COMMAND\"");
  ::unsetenv("GIT_SSH_COMMAND");
  EXPECT_EQ(run.stdout_text, "my-ssh\n");

  // GIT_SSH_COMMAND takes precedence over core.sshCommand in git, so setting the variable here
  // would silently disable the user's configured command. The brackets in the probe make the
  // expected empty value visible.
  repo.git({"config", "core.sshCommand", "configured-ssh"});
  run = run_git_alias(repo.path(), "echo \"[$GIT_SSH_COMMAND]\"");
  EXPECT_EQ(run.stdout_text, "[]\n");
}

TEST(RunGit, OutputThatIsNotUtf8IsReplaced) {
  GitRepo repo;
  // Octal 377 and 300 are the bytes 0xFF and 0xC0, which cannot occur in UTF-8. Each is expected
  // as one U+FFFD, the bytes EF BF BD, with the letters around it kept, on both streams.
  const GitOpResult run =
      run_git_alias(repo.path(), "printf 'a\\377b'; printf 'c\\300' >&2; exit 1");
  EXPECT_FALSE(run.success);
  // The literal is split because a hex escape takes every hex digit that follows: "\xbdb" would
  // read the b as part of the escape.
  EXPECT_EQ(run.stdout_text,
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(run.stderr_text, "c\xef\xbf\xbd");
}

TEST(RunGit, TimeOutIsReportedAsAFailure) {
  GitRepo repo;
  const GitOpResult run = run_git_alias(repo.path(), "echo waiting >&2; sleep 300", 300ms);
  EXPECT_FALSE(run.success);
  // The notice follows whatever git had already written to stderr. The limit of 300 ms is reported
  // as 1 s, not as 0 s.
  EXPECT_EQ(run.stderr_text, "waiting\ngit did not finish within 1 s and was stopped");
}

TEST(RunGit, GitThatCannotStartIsAnIoError) {
  GitRepo repo;
  // A copy, because the pointer from getenv may no longer hold the old value once PATH is set
  // below, and the old value is needed to restore it.
  const std::string path = ::getenv("PATH");
  const auto expect_io_error = [](const std::function<void()>& run, const char* what,
                                  const char* text) {
    try {
      run();
      ADD_FAILURE() << what << ": git started";
    } catch (const GitError& e) {
      EXPECT_EQ(e.kind(), GitError::Kind::Io) << what;
      EXPECT_STREQ(e.what(), text) << what;
    }
  };
  // Checked while PATH still leads to git, so the error can come only from the missing folder and
  // not from the program lookup.
  expect_io_error([&] { git_push(repo.path("missing")); }, "missing folder",
                  "io error: No such file or directory (os error 2)");

  ::setenv("PATH", repo.base().c_str(), 1);  // a folder without a git program
  const char* not_found = "io error: git was not found in any absolute folder of PATH";
  expect_io_error([&] { git_commit(repo.path(), "msg"); }, "commit", not_found);
  expect_io_error([&] { git_pull(repo.path()); }, "pull", not_found);
  ::setenv("PATH", path.c_str(), 1);
}

// ---- commit ----

std::string last_subject(const GitRepo& repo) { return repo.git({"log", "-1", "--format=%s"}); }

// Of the five changes, the edited ws/a.c4, the new ws/deep/new.c4 and the deleted ws/gone.c4 go
// into the commit, which gives the "3 files changed" below. top.c4 lies above the workspace and
// ws/n.txt is no diagram, so both stay modified.
TEST(GitCommit, StagesOnlyDiagramsAtOrBelowTheWorkspace) {
  GitRepo repo;
  repo.commit_files(
      {{"top.c4", "t\n"}, {"ws/a.c4", "a\n"}, {"ws/gone.c4", "g\n"}, {"ws/n.txt", "n\n"}});
  repo.write("top.c4", "t2\n");
  repo.write("ws/a.c4", "a2\n");
  repo.write("ws/deep/new.c4", "new\n");
  repo.write("ws/n.txt", "n2\n");
  fs::remove(repo.dir() / "ws" / "gone.c4");

  // Quotes, $HOME and *.c4 would be changed by a shell on the way to git; the subject read back
  // must match character for character.
  const std::string message = "Update \"ws\" with $HOME and *.c4 'as is'";
  const GitOpResult result = git_commit(repo.path("ws"), message);
  EXPECT_TRUE(result.success) << result.stderr_text;
  EXPECT_TRUE(contains(result.stdout_text, "3 files changed")) << result.stdout_text;
  EXPECT_EQ(last_subject(repo), message + "\n");
  // The blank first column means that nothing is staged for these two files; the M in the second
  // marks the change in the working tree.
  EXPECT_EQ(repo.git({"status", "--porcelain"}), " M top.c4\n M ws/n.txt\n");
}

// The *.c4 limit applies to what gets staged, not to what gets committed: other.txt is neither a
// diagram nor below ws, yet it goes in because it was already in the index.
TEST(GitCommit, AlsoCommitsWhatWasStagedBefore) {
  GitRepo repo;
  repo.commit_files({{"ws/a.c4", "a\n"}, {"other.txt", "o\n"}});
  repo.write("other.txt", "o2\n");
  repo.git({"add", "other.txt"});
  repo.write("ws/a.c4", "a2\n");
  EXPECT_TRUE(git_commit(repo.path("ws"), "both").success);
  EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

struct RefusedCommit {
  const char* name;
  bool with_change;
  const char* message;
  const char* stream;  // where git explains the refusal
  const char* explanation;
};

// GoogleTest finds this by its name and signature and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const RefusedCommit& c, std::ostream* os) { *os << c.name; }

class GitCommitRefused : public ::testing::TestWithParam<RefusedCommit> {};

TEST_P(GitCommitRefused, ComesBackAsFailureWithGitsText) {
  const RefusedCommit& c = GetParam();
  GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}, {"empty/keep.txt", "k\n"}});
  if (c.with_change) repo.write("a.c4", "a2\n");
  // The folder "empty" holds just keep.txt, so *.c4 matches nothing there even though a.c4 has
  // changed one level up.
  const std::string workspace = std::string(c.name) == "AddMatchesNoFile" ? "empty" : "";
  const std::string head = repo.git({"rev-parse", "HEAD"});

  const GitOpResult result = git_commit(repo.path(workspace), c.message);
  EXPECT_FALSE(result.success);
  const std::string& stream =
      std::string(c.stream) == "stdout" ? result.stdout_text : result.stderr_text;
  EXPECT_TRUE(contains(stream, c.explanation)) << result.stdout_text << "|" << result.stderr_text;
  EXPECT_EQ(repo.git({"rev-parse", "HEAD"}), head) << "no commit was made";
}

// The case names become the test name suffixes, which is why they are plain alphanumeric words
// without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, GitCommitRefused,
    ::testing::Values(RefusedCommit{"NothingToCommit", false, "msg", "stdout", "nothing to commit"},
                      RefusedCommit{"BlankMessage", true, "  \n ", "stderr",
                                    "empty commit message"},
                      RefusedCommit{"AddMatchesNoFile", true, "msg", "stderr",
                                    "pathspec '*.c4' did not match any files"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- pull and push ----

class GitRemoteTest : public ::testing::Test {
 protected:
  // The commit comes first so that there is a branch for the remote to hold, and the clone last
  // because it copies the bare repository. Afterwards repo and other are two working copies that
  // meet only through bare.
  void SetUp() override {
    repo.commit_files({{"a.c4", "a\n"}});
    bare = repo.add_bare_origin();
    other = GitRepo::clone_into(bare, repo.base() / "other");
  }

  // Commits locally in the second clone; a test must push from there before repo can meet the
  // change.
  void commit_in_other(const std::string& relative, const std::string& text) {
    testing::write_file(other / relative, text);
    testing::git_ok(other, {"add", "-A"});
    testing::git_ok(other, {"commit", "-q", "-m", "other " + relative});
  }

  // Asks the bare repository itself, so the answer does not depend on what repo last recorded
  // about its remote.
  std::string remote_head() const { return testing::git_ok(bare, {"rev-parse", "main"}); }

  GitRepo repo;
  fs::path bare;
  fs::path other;
};

TEST_F(GitRemoteTest, PullFastForwards) {
  commit_in_other("b.c4", "from other\n");
  testing::git_ok(other, {"push", "-q"});
  const GitOpResult result = git_pull(repo.path());
  EXPECT_TRUE(result.success) << result.stderr_text;
  EXPECT_EQ(repo.read("b.c4"), "from other\n");
}

// Both sides have one commit that the other lacks, so a pull would need a merge or rebase. The
// refusal must leave HEAD where it was.
TEST_F(GitRemoteTest, PullThatCannotFastForwardIsRefused) {
  commit_in_other("b.c4", "from other\n");
  testing::git_ok(other, {"push", "-q"});
  repo.commit_files({{"c.c4", "local\n"}});
  const std::string head = repo.git({"rev-parse", "HEAD"});
  const GitOpResult result = git_pull(repo.path());
  EXPECT_FALSE(result.success);
  EXPECT_TRUE(contains(result.stderr_text, "Not possible to fast-forward")) << result.stderr_text;
  EXPECT_EQ(repo.git({"rev-parse", "HEAD"}), head);
}

TEST_F(GitRemoteTest, PushIsAcceptedOrRejected) {
  repo.commit_files({{"b.c4", "b\n"}});
  GitOpResult result = git_push(repo.path());
  EXPECT_TRUE(result.success) << result.stderr_text;
  EXPECT_EQ(remote_head(), repo.git({"rev-parse", "HEAD"}));

  // The second clone has to take in b.c4 first, or its own push would be the one rejected. Once
  // c.c4 is on the remote, the d.c4 commit in repo no longer builds on the remote's head, so the
  // next push is not a fast-forward.
  testing::git_ok(other, {"pull", "-q", "--ff-only"});
  commit_in_other("c.c4", "c\n");
  testing::git_ok(other, {"push", "-q"});
  repo.commit_files({{"d.c4", "d\n"}});
  const std::string before = remote_head();
  result = git_push(repo.path());
  EXPECT_FALSE(result.success);
  EXPECT_TRUE(contains(result.stderr_text, "[rejected]")) << result.stderr_text;
  EXPECT_EQ(remote_head(), before);
}

}  // namespace
}  // namespace orvo
