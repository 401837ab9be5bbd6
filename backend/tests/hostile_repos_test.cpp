// Repositories made to hurt: each case builds one in a temp folder, runs one command on it and
// checks the answer, and what the command cost in processor time and memory by the process's
// own accounting (each case runs in a test process of its own, so its peak is its own).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "commands/lane_runner.h"
#include "support/command_call.h"
#include "support/git_repo.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GitRepo;

struct Usage {
  double cpu_seconds;  // user and system time of every thread so far
  long peak_kb;        // the largest resident size so far
};

Usage usage_now() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return {seconds(ru.ru_utime) + seconds(ru.ru_stime), ru.ru_maxrss};
}

// A file of `bytes` with the SHA-1 checksum git puts at the end of an index.
std::string with_checksum(std::string bytes, const fs::path& scratch) {
  testing::write_file(scratch, bytes);
  FILE* pipe = ::popen(("sha1sum " + testing::shell_quote(scratch.string())).c_str(), "r");
  char hex[41] = {};
  const std::size_t got = std::fread(hex, 1, 40, pipe);
  ::pclose(pipe);
  if (got != 40) throw std::runtime_error("sha1sum failed");
  for (int i = 0; i < 40; i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string be32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// Folders nested `depth` deep under `top`, with a diagram at the bottom; made and removed
// through folder handles, since the whole path is longer than the system takes at once.
void make_deep_folders(const fs::path& top, int depth) {
  fs::create_directories(top);
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < depth; ++i) {
    ::mkdirat(fd, "d", 0755);
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  const int file = ::openat(fd, "deep.c4", O_WRONLY | O_CREAT, 0644);
  ::close(file);
  ::close(fd);
}

void remove_deep(const fs::path& top) {
  const std::string command = "rm -rf " + testing::shell_quote(top.string());
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << top;
}

struct Answer {
  bool ok;
  std::string text;  // the result as JSON text, or the error
};

struct HostileCase {
  const char* label;
  // Builds the repository; returns the command and its arguments.
  std::function<std::pair<std::string, Json>(GitRepo&)> build;
  std::function<void(const Answer&, GitRepo&)> check;
  double max_cpu_seconds;
  long max_growth_mb;

  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }
};

class HostileRepository : public ::testing::TestWithParam<HostileCase> {};

// Runs through the lanes as the window does, with a short limit for git queries.
constexpr auto kQueryLimit = 500ms;

TEST_P(HostileRepository, AnswersWithinBoundedTimeAndMemory) {
  GitRepo repo;
  // Left alive: an abandoned query's thread may still be using it when the test ends.
  testing::CommandHarness& harness = *new testing::CommandHarness;
  const auto [command, args] = GetParam().build(repo);

  std::mutex mutex;
  std::condition_variable answered;
  std::optional<Answer> answer;
  const Usage before = usage_now();
  LaneRunner runner(
      [&harness](const std::string& name, const Json& json) { return harness.result(name, json); },
      [&](std::uint64_t, CommandResult result) {
        std::lock_guard lock(mutex);
        answer = Answer{result.ok, result.ok ? result.json_text() : result.error};
        answered.notify_all();
      },
      kQueryLimit);
  runner.submit(command, args);
  {
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return answer.has_value(); });
  }
  const Usage after = usage_now();
  GetParam().check(*answer, repo);
  EXPECT_LT(after.cpu_seconds - before.cpu_seconds, GetParam().max_cpu_seconds);
  EXPECT_LT((after.peak_kb - before.peak_kb) / 1024, GetParam().max_growth_mb);
}

std::pair<std::string, Json> status_of(const GitRepo& repo) {
  return {"git_status", Json{{"path", repo.path()}}};
}

// b.c4 changed (staged when `staged`), new.c4 new, and deep/d/d/.../deep.c4 1,900 levels down.
HostileCase deep_untracked_case(const char* label, bool staged) {
  return {label,
          [staged](GitRepo& repo) {
            repo.commit_files({{"a.c4", "a\n"}, {"b.c4", "b\n"}});
            repo.write("b.c4", "changed\n");
            if (staged) repo.git({"add", "b.c4"});
            repo.write("new.c4", "new\n");
            make_deep_folders(repo.dir() / "deep", 1900);
            return status_of(repo);
          },
          [](const Answer& answer, GitRepo& repo) {
            EXPECT_TRUE(answer.ok) << answer.text;
            const Json expected = Json::array({
                {{"path", repo.path("b.c4")}, {"status", "modified"}},
                {{"path", repo.path("new.c4")}, {"status", "untracked"}},
            });
            EXPECT_EQ(answer.text, expected.dump());
            remove_deep(repo.dir() / "deep");
          },
          2.0, 32};
}

// An empty entry and "." put in front of PATH, as a user's shell setup might; `restore_path`
// takes them out again.
void put_workspace_on_path() {
  ::setenv("PATH", (std::string(":.:") + std::getenv("PATH")).c_str(), 1);
}
void restore_path() {
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", path.substr(path.find(":.:") + 3).c_str(), 1);
}

// A program of the workspace that says so when it runs.
void plant(GitRepo& repo, const std::string& name) {
  repo.write(name, "#!/bin/sh\ntouch \"$PWD/planted-" + name + "-ran\"\necho planted " + name +
                       " ran\nexit 0\n");
  fs::permissions(repo.dir() / name, fs::perms::owner_all);
}

// Commit, pull or push in a repository whose configuration is a pipe nobody writes, as on a
// hung disk: git reads it under the run's limit (here 300 ms) and the answer says why it
// stopped; nothing is read in-process without a limit.
HostileCase hung_config_case(const char* label, const char* command) {
  return {label,
          [command](GitRepo& repo) {
            repo.commit_files({{"a.c4", "a\n"}});
            repo.add_bare_origin();
            repo.write("a.c4", "b\n");
            fs::remove(repo.dir() / ".git/config");
            EXPECT_EQ(::mkfifo((repo.dir() / ".git/config").c_str(), 0644), 0);
            ::setenv("ORVO_GIT_TIMEOUT_MS", "300", 1);
            Json args{{"path", repo.path()}};
            if (std::string_view(command) == "git_commit") args["message"] = "m";
            return std::pair<std::string, Json>{command, args};
          },
          [](const Answer& answer, GitRepo&) {
            ::unsetenv("ORVO_GIT_TIMEOUT_MS");
            ASSERT_TRUE(answer.ok) << answer.text;
            const Json result = Json::parse(answer.text);
            EXPECT_FALSE(result["success"].get<bool>());
            EXPECT_EQ(result["stderr"],
                      "git did not read the repository's configuration within 1 s and was "
                      "stopped (the repository may be on a slow or hung disk)");
          },
          0.5, 16};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileRepository,
    ::testing::Values(
        // Opening the repository blocks on the pipe for good: the query is abandoned.
        HostileCase{"config_is_a_fifo",
                    [](GitRepo& repo) {
                      repo.commit_files({{"a.c4", "a\n"}});
                      fs::remove(repo.dir() / ".git/config");
                      EXPECT_EQ(::mkfifo((repo.dir() / ".git/config").c_str(), 0644), 0);
                      return status_of(repo);
                    },
                    [](const Answer& answer, GitRepo& repo) {
                      EXPECT_FALSE(answer.ok);
                      EXPECT_EQ(answer.text,
                                "git_status did not finish within 1 s and was abandoned (the "
                                "repository may be on a slow or hung disk)");
                      // Lets the abandoned query end, so the folder can go.
                      const int fd =
                          ::open((repo.dir() / ".git/config").c_str(), O_WRONLY | O_NONBLOCK);
                      if (fd >= 0) ::close(fd);
                    },
                    0.5, 16},
        // 144 bytes that claim 50,000,000 cached sub-trees.
        HostileCase{"index_claims_fifty_million_cached_trees",
                    [](GitRepo& repo) {
                      repo.commit_files({{"a.c4", "a\n"}});
                      std::string tree = std::string("\0", 1) + "-1 50000000\n";
                      tree.resize(104, '\n');
                      const std::string index = with_checksum(
                          "DIRC" + be32(2) + be32(0) + "TREE" + be32(tree.size()) + tree,
                          repo.base() / "scratch");
                      EXPECT_EQ(index.size(), 144u);
                      testing::write_file(repo.dir() / ".git/index", index);
                      return status_of(repo);
                    },
                    [](const Answer& answer, GitRepo&) {
                      EXPECT_FALSE(answer.ok);
                      EXPECT_EQ(answer.text,
                                "git error: corrupted TREE extension in index; class=Index (10)");
                    },
                    0.5, 16},
        HostileCase{
            "index_claims_four_billion_entries",
            [](GitRepo& repo) {
              repo.commit_files({{"a.c4", "a\n"}});
              const std::string index =
                  with_checksum("DIRC" + be32(2) + be32(0xffffffffu) + std::string(100, '\0'),
                                repo.base() / "scratch");
              testing::write_file(repo.dir() / ".git/index", index);
              return std::pair<std::string, Json>{"git_diff", Json{{"path", repo.path("a.c4")}}};
            },
            [](const Answer& answer, GitRepo&) {
              EXPECT_FALSE(answer.ok);
              EXPECT_EQ(answer.text,
                        "git error: invalid data in index - more entries than the file "
                        "holds; class=Index (10)");
            },
            0.5, 16},
        // One untracked folder 1,900 levels deep costs its own marks only; in a clean index
        // (the threaded walk) and in one with a staged change (libgit2's own status).
        deep_untracked_case("deep_untracked_folder", false),
        deep_untracked_case("deep_untracked_folder_beside_a_staged_change", true),
        // 9 MB of diagram: answered from the sizes alone.
        HostileCase{
            "diff_of_a_huge_file",
            [](GitRepo& repo) {
              repo.commit_files({{"big.c4", "a\n"}});
              std::string big;
              while (big.size() < (std::size_t{9} << 20)) big += "element x \"X\"\n";
              repo.write("big.c4", big);
              return std::pair<std::string, Json>{"git_diff", Json{{"path", repo.path("big.c4")}}};
            },
            [](const Answer& answer, GitRepo&) {
              EXPECT_TRUE(answer.ok) << answer.text;
              EXPECT_EQ(answer.text, R"({"unified":"","head_source":"","working_source":"",)"
                                     R"("too_large":true})");
            },
            0.5, 4},
        // An empty entry or "." in PATH means the current folder: the workspace, where a
        // `git` of its own is committed. The real git must run, never that one.
        HostileCase{"git_program_in_the_workspace",
                    [](GitRepo& repo) {
                      plant(repo, "git");
                      repo.commit_files({{"a.c4", "a\n"}});
                      repo.write("a.c4", "b\n");
                      put_workspace_on_path();
                      return std::pair<std::string, Json>{
                          "git_commit", Json{{"path", repo.path()}, {"message", "m"}}};
                    },
                    [](const Answer& answer, GitRepo& repo) {
                      EXPECT_TRUE(answer.ok) << answer.text;
                      EXPECT_TRUE(Json::parse(answer.text)["success"].get<bool>()) << answer.text;
                      EXPECT_FALSE(fs::exists(repo.dir() / "planted-git-ran"));
                      // The test's own git runs through a shell, which would take the planted one.
                      restore_path();
                      EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "m\n");
                    },
                    0.5, 16},
        // Git hands PATH on to what it runs itself: here the shell of its SSH command, over a
        // remote that refuses the connection. The system's ssh must run, never the planted one.
        HostileCase{"ssh_program_in_the_workspace",
                    [](GitRepo& repo) {
                      plant(repo, "ssh");
                      repo.commit_files({{"a.c4", "a\n"}});
                      repo.git({"remote", "add", "origin", "ssh://127.0.0.1:1/repo.git"});
                      repo.git({"config", "branch.main.remote", "origin"});
                      repo.git({"config", "branch.main.merge", "refs/heads/main"});
                      put_workspace_on_path();
                      return std::pair<std::string, Json>{"git_pull", Json{{"path", repo.path()}}};
                    },
                    [](const Answer& answer, GitRepo& repo) {
                      restore_path();
                      ASSERT_TRUE(answer.ok) << answer.text;
                      const Json result = Json::parse(answer.text);
                      EXPECT_FALSE(result["success"].get<bool>()) << answer.text;
                      EXPECT_EQ(result["stdout"].get<std::string>().find("planted"),
                                std::string::npos);
                      EXPECT_FALSE(fs::exists(repo.dir() / "planted-ssh-ran"));
                    },
                    0.5, 16},
        hung_config_case("commit_with_config_a_fifo", "git_commit"),
        hung_config_case("pull_with_config_a_fifo", "git_pull"),
        hung_config_case("push_with_config_a_fifo", "git_push")),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
      return std::string(info.param.label);
    });

TEST(HostileRepository, NoGitInAnyAbsoluteFolderOfPathIsSaidPlainly) {
  GitRepo repo;
  repo.write("git", "#!/bin/sh\ntouch planted-git-ran\n");
  fs::permissions(repo.dir() / "git", fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH");
  for (const char* path : {"", ":", ".", "relative/bin:.", "/nonexistent"}) {
    ::setenv("PATH", path, 1);
    testing::CommandHarness harness;
    const CommandResult result = harness.result("git_pull", Json{{"path", repo.path()}});
    EXPECT_FALSE(result.ok) << path;
    EXPECT_EQ(result.error, "io error: git was not found in any absolute folder of PATH") << path;
  }
  ::setenv("PATH", old_path.c_str(), 1);
  EXPECT_FALSE(fs::exists(repo.dir() / "planted-git-ran"));
}

}  // namespace
}  // namespace orvo
