// The git commands through their JSON handlers: argument reading, result shapes, key order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/command_call.h"
#include "support/git_repo.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using testing::GitRepo;
using testing::GitTempDir;

// Calls the git commands with JSON arguments and checks the JSON results, often as dumped text so
// that key order counts too. The fixture sends calls through a harness that throws on a refusal,
// and a helper turns that exception into text for comparison. One test takes a real repository
// through status, diff, revert, info and commit, each step building on the one before; others
// cover paths outside any repository and arguments refused before git runs. The last, built only
// when ORVO_BINARY is defined, makes similar calls through the executable.
class GitCommandsTest : public ::testing::Test {
 protected:
  Json call(const std::string& name, const Json& args) { return commands.call(name, args); }
  std::string refusal(const std::string& name, const Json& args) {
    try {
      call(name, args);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no refusal)";
  }

  testing::CommandHarness commands;
};

TEST_F(GitCommandsTest, ResultsInARepository) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}});
  repo.write("a.c4", "b\n");

  EXPECT_EQ(call("git_status", {{"path", repo.path()}}).dump(),
            Json::array({{{"path", repo.path("a.c4")}, {"status", "modified"}}}).dump());

  const Json diff = call("git_diff", {{"path", repo.path("a.c4")}});
  // The patch text is copied from the result itself, so this line checks the other two values and
  // the key order. The patch is checked separately below.
  EXPECT_EQ(diff.dump(),
            Json({{"unified", diff["unified"]}, {"head_source", "a\n"}, {"working_source", "b\n"}})
                .dump());
  EXPECT_NE(diff["unified"].get<std::string>().find("-a\n+b\n"), std::string::npos);

  // This revert is also what makes "dirty" false in the repository info that follows.
  EXPECT_TRUE(call("git_revert", {{"path", repo.path("a.c4")}}).is_null());
  EXPECT_EQ(repo.read("a.c4"), "a\n");

  EXPECT_EQ(
      call("git_repo_info", {{"path", repo.path()}}).dump(),
      R"({"in_repo":true,"has_remote":false,"branch":"main","ahead":0,"behind":0,"dirty":false})");

  repo.write("a.c4", "c\n");
  // The change was written but never added to the index, so the command must stage it itself for
  // the commit to succeed.
  const Json commit = call("git_commit", {{"path", repo.path()}, {"message", "next"}});
  EXPECT_EQ(commit.size(), 3u);
  EXPECT_EQ(commit.begin().key(), "success");
  EXPECT_EQ(commit["success"], true) << commit.dump();
  EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "next\n");
}

TEST_F(GitCommandsTest, OutsideAnyRepository) {
  GitTempDir plain;
  const std::string dir = plain.path().string();
  // Outside a repository, status and info still answer, with an empty list and a null branch,
  // while diff and revert refuse.
  EXPECT_EQ(call("git_status", {{"path", dir}}), Json::array());
  EXPECT_EQ(
      call("git_repo_info", {{"path", dir}}).dump(),
      R"({"in_repo":false,"has_remote":false,"branch":null,"ahead":0,"behind":0,"dirty":false})");

  // The refusal names the path as the caller wrote it, backslashes and all.
  const std::string given = dir + "\\a.c4";
  EXPECT_EQ(refusal("git_diff", {{"path", given}}), "path is not in any git repository: " + given);
  EXPECT_EQ(refusal("git_revert", {{"path", given}}),
            "path is not in any git repository: " + given);

  // A pull that git turns down is no refusal: the call resolves with success false and git's own
  // message in stderr.
  const Json pull = call("git_pull", {{"path", dir}});
  EXPECT_EQ(pull["success"], false);
  EXPECT_NE(pull["stderr"].get<std::string>().find("not a git repository"), std::string::npos)
      << pull.dump();
}

TEST_F(GitCommandsTest, ArgumentsAreReadBeforeAnythingRuns) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}});
  repo.write("a.c4", "b\n");
  EXPECT_EQ(refusal("git_commit", {{"path", repo.path()}}),
            "invalid args `message` for command `git_commit`: command git_commit missing "
            "required key message");
  EXPECT_EQ(refusal("git_status", {{"path", 5}}),
            "invalid args `path` for command `git_status`: invalid type: integer `5`, expected a "
            "string");
  // The first column of the status is the index, the second the working tree. The blank before the
  // M shows that the refused commit had staged nothing.
  EXPECT_EQ(repo.git({"status", "--porcelain"}), " M a.c4\n") << "nothing was staged";
}

#ifdef ORVO_BINARY
// Through the executable, as the page's bridge sees it: the JSON text out, or the rejection
// text on standard error.
TEST(GitCommandsEndToEnd, CallThroughTheExecutable) {
  if (!fs::exists(ORVO_BINARY)) GTEST_SKIP() << "no executable at " << ORVO_BINARY;
  GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}});
  repo.write("a.c4", "b\n");
  // The JSON is quoted for the shell because it contains double quotes. Standard error is merged
  // into the output, so one string holds either the result or the rejection; the exit code is not
  // looked at.
  const auto call = [](const std::string& command, const Json& args) {
    std::string line = ORVO_BINARY;
    line += " call " + command + " " + testing::shell_quote(args.dump()) + " 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    std::string out;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    ::pclose(pipe);
    return out;
  };
  EXPECT_EQ(call("git_status", {{"path", repo.path()}}),
            "[{\"path\":\"" + repo.path("a.c4") + "\",\"status\":\"modified\"}]\n");
  // The base folder lies outside the repository, so no repository is found for this path.
  const std::string outside = repo.base().string() + "/x.c4";
  EXPECT_EQ(call("git_revert", {{"path", outside}}),
            "path is not in any git repository: " + outside + "\n");
}
#endif

}  // namespace
}  // namespace orvo
