// Which command runs when: the lanes' decisions with a clock of the test's own, then the
// runner with real threads and real commands, a git query held on a pipe while a save goes
// through.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_lanes.h"
#include "commands/lane_runner.h"
#include "support/command_call.h"
#include "support/git_repo.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = CommandLanes::Clock;

// One step of a script: a command arrives, one finishes (by its label), or time passes; then
// what the lanes start, abandon and refuse, by label.
struct Step {
  enum class Kind { Add, Finish, Wait } kind;
  std::string what;  // Add: "label=command[@path]"; Finish: the label; Wait: ""
  std::chrono::milliseconds wait{0};
  std::vector<std::string> start = {};
  std::vector<std::string> abandon = {};
  std::vector<std::string> refuse = {};
};

Step add(std::string labelled, std::vector<std::string> start = {},
         std::vector<std::string> refuse = {}) {
  return {Step::Kind::Add, std::move(labelled), 0ms, std::move(start), {}, std::move(refuse)};
}
Step finish(std::string label, std::vector<std::string> start = {}) {
  return {Step::Kind::Finish, std::move(label), 0ms, std::move(start)};
}
Step wait(std::chrono::milliseconds ms, std::vector<std::string> abandon,
          std::vector<std::string> start = {}) {
  return {Step::Kind::Wait, "", ms, std::move(start), std::move(abandon)};
}

struct LaneCase {
  const char* label;
  std::vector<Step> steps;

  friend void PrintTo(const LaneCase& c, std::ostream* os) { *os << c.label; }
};

class Lanes : public ::testing::TestWithParam<LaneCase> {};

TEST_P(Lanes, StartAbandonAndRefuseAsScripted) {
  CommandLanes lanes(1000ms);
  Clock::time_point now = Clock::time_point{} + 1h;
  std::map<std::string, CommandLanes::Id> ids;
  std::map<CommandLanes::Id, std::string> labels;
  const auto named = [&](const std::vector<CommandLanes::Id>& list) {
    std::vector<std::string> out;
    for (const CommandLanes::Id id : list) out.push_back(labels[id]);
    return out;
  };
  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(index++) + " " + step.what);
    switch (step.kind) {
      case Step::Kind::Add: {
        // "label=command" or "label=command@path"
        const std::size_t eq = step.what.find('=');
        const std::size_t at = std::min(step.what.find('@'), step.what.size());
        std::vector<std::string> paths;
        if (at < step.what.size()) paths.push_back(step.what.substr(at + 1));
        const CommandLanes::Id id = lanes.add(step.what.substr(eq + 1, at - eq - 1), paths);
        ids[step.what.substr(0, eq)] = id;
        labels[id] = step.what.substr(0, eq);
        break;
      }
      case Step::Kind::Finish:
        lanes.finish(ids.at(step.what));
        break;
      case Step::Kind::Wait:
        now += step.wait;
        break;
    }
    const CommandLanes::Next next = lanes.next(now);
    EXPECT_EQ(named(next.start), step.start);
    EXPECT_EQ(named(next.abandon), step.abandon);
    EXPECT_EQ(named(next.refuse), step.refuse);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lanes,
    ::testing::Values(
        LaneCase{"a_save_never_waits_for_git_or_a_scan",
                 {add("status=git_status", {"status"}), add("scan=folder_scan", {"scan"}),
                  add("stat=file_stat", {"stat"}), add("write=file_write"),
                  finish("stat", {"write"}), add("state=state_save", {"state"})}},
        LaneCase{"one_lane_keeps_arrival_order",
                 {add("w1=file_write", {"w1"}), add("w2=file_write"), add("read=file_read"),
                  finish("w1", {"w2"}), finish("w2", {"read"}), add("info=git_repo_info", {"info"}),
                  add("pull=git_pull"), add("status=git_status"), finish("info", {"pull"}),
                  finish("pull", {"status"})}},
        LaneCase{"git_and_scans_see_the_writes_before_them",
                 {add("write=file_write", {"write"}), add("status=git_status"),
                  add("scan=folder_scan"), add("read=file_read"),
                  // The read waits for the write in its lane; git and the scan for the write.
                  finish("write", {"status", "scan", "read"})}},
        LaneCase{"a_slow_export_never_holds_up_a_save_of_another_file",
                 {add("export=diagram_export@/w/big.png", {"export"}),
                  add("save=file_write@/w/a.c4", {"save"}), finish("save"),
                  add("export2=diagram_export@/w/other.svg"), finish("export", {"export2"})}},
        LaneCase{"files_and_exports_of_one_path_keep_arrival_order",
                 {add("write=file_write_binary@/w/out/a.png", {"write"}),
                  add("export=diagram_export@/w/out/a.png"), add("read=file_read@\\W\\out\\A.png"),
                  add("save=file_write@/w/b.c4"),
                  // The save waits for the read before it in the lane, not for the export.
                  finish("write", {"export"}), finish("export", {"read"}), finish("read", {"save"}),
                  finish("save"),
                  // A folder above or below the export's path waits too.
                  add("export2=diagram_export@/w/out/b.png", {"export2"}),
                  add("delete=path_delete@/w/out/"), add("status=git_status"),
                  finish("export2", {"delete"}), finish("delete", {"status"})}},
        LaneCase{"a_hung_query_is_abandoned_and_its_lane_goes_on",
                 {add("status=git_status", {"status"}), add("info=git_repo_info"),
                  add("write=file_write", {"write"}), wait(999ms, {}), finish("write"),
                  wait(1ms, {"status"}, {"info"}),
                  // Its late return changes nothing.
                  finish("status"), finish("info")}},
        LaneCase{"changes_are_never_abandoned",
                 {add("pull=git_pull", {"pull"}), add("revert=git_revert"), wait(1h, {}),
                  finish("pull", {"revert"}), wait(1h, {})}},
        LaneCase{"stuck_queries_past_the_bound_are_refused_at_once",
                 {add("s1=git_status", {"s1"}), wait(1s, {"s1"}), add("s2=git_status", {"s2"}),
                  wait(1s, {"s2"}), add("s3=git_diff", {"s3"}), wait(1s, {"s3"}),
                  add("s4=git_status", {}, {"s4"}), add("commit=git_commit", {"commit"}),
                  finish("commit"),
                  // One stuck query returns: queries run again.
                  finish("s1"), add("s5=git_status", {"s5"})}}),
    [](const ::testing::TestParamInfo<LaneCase>& info) { return std::string(info.param.label); });

TEST(LaneRules, EveryCommandOfTheTableHasItsLane) {
  const std::map<Lane, std::vector<std::string>> expected = {
      {Lane::Files,
       {"file_read", "file_write", "file_stat", "file_create", "folder_create", "path_delete",
        "path_rename", "file_write_binary"}},
      {Lane::Export, {"diagram_export"}},
      {Lane::State, {"state_load", "state_save"}},
      {Lane::Scan, {"folder_scan", "files_search", "watcher_start", "watcher_stop"}},
      {Lane::Git,
       {"git_status", "git_diff", "git_revert", "git_repo_info", "git_pull", "git_commit",
        "git_push"}},
  };
  std::size_t listed = 0;
  for (const auto& [lane, names] : expected) {
    for (const std::string& name : names) EXPECT_EQ(lane_rule(name).lane, lane) << name;
    listed += names.size();
  }
  EXPECT_EQ(listed, CommandTable::standard().commands().size());
}

// ---- the runner, with real threads and the program's commands ----

struct Answers {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::uint64_t, CommandResult> by_ticket;

  LaneRunner::Deliver deliver() {
    return [this](std::uint64_t ticket, CommandResult result) {
      std::lock_guard lock(mutex);
      by_ticket[ticket] = std::move(result);
      changed.notify_all();
    };
  }
  CommandResult wait_for(std::uint64_t ticket) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return by_ticket.count(ticket) != 0; });
    return by_ticket[ticket];
  }
  bool has(std::uint64_t ticket) {
    std::lock_guard lock(mutex);
    return by_ticket.count(ticket) != 0;
  }
};

// A repository whose configuration is a pipe nobody writes: opening it hangs, like a
// repository on a dead network disk.
TEST(LaneRunner, ASaveReachesTheDiskWhileAGitQueryHangs) {
  testing::GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}});
  const fs::path config = repo.dir() / ".git/config";
  fs::remove(config);
  ASSERT_EQ(::mkfifo(config.c_str(), 0644), 0);

  // Left alive: the hung query's thread uses it until the pipe is released below.
  testing::CommandHarness& harness = *new testing::CommandHarness;
  Answers answers;
  LaneRunner runner(
      [&harness](const std::string& name, const Json& args) { return harness.result(name, args); },
      answers.deliver(), 60s);
  const std::uint64_t status = runner.submit("git_status", Json{{"path", repo.path()}});
  const std::uint64_t info = runner.submit("git_repo_info", Json{{"path", repo.path()}});
  const std::uint64_t write =
      runner.submit("file_write", Json{{"path", repo.path("a.c4")}, {"content", "typed\n"}});
  const std::uint64_t read = runner.submit("file_read", Json{{"path", repo.path("a.c4")}});

  const CommandResult written = answers.wait_for(write);
  EXPECT_TRUE(written.ok) << written.error;
  EXPECT_EQ(testing::read_file(repo.dir() / "a.c4"), "typed\n");
  const CommandResult read_back = answers.wait_for(read);
  ASSERT_TRUE(read_back.ok) << read_back.error;
  EXPECT_EQ(Json::parse(read_back.json_text())["content"], "typed\n");
  EXPECT_FALSE(answers.has(status));
  EXPECT_FALSE(answers.has(info));

  // A real configuration takes the pipe's place, and the pipe gives the hung reader an empty
  // one: the queries finish, in order.
  // The status may not have reached the pipe yet on a busy machine (no reader: ENXIO).
  int fd = ::open(config.c_str(), O_WRONLY | O_NONBLOCK);
  for (int tries = 0; fd < 0 && errno == ENXIO && tries < 3000; ++tries) {
    std::this_thread::sleep_for(10ms);
    fd = ::open(config.c_str(), O_WRONLY | O_NONBLOCK);
  }
  ASSERT_GE(fd, 0) << std::strerror(errno);
  testing::write_file(repo.base() / "config", "[core]\n\trepositoryformatversion = 0\n");
  fs::rename(repo.base() / "config", config);
  ::close(fd);
  answers.wait_for(status);
  EXPECT_TRUE(answers.wait_for(info).ok);
}

TEST(LaneRunner, AHungQueryIsAbandonedWithAClearErrorAndTheLaneGoesOn) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  Answers answers;
  LaneRunner runner(
      [&](const std::string& name, const Json&) {
        CommandResult result;
        result.ok = true;
        result.value = name;
        if (name == "git_status") {
          std::unique_lock lock(mutex);
          released.wait(lock, [&] { return release; });
        }
        return result;
      },
      answers.deliver(), 50ms);
  const std::uint64_t hung = runner.submit("git_status", nullptr);
  const std::uint64_t next = runner.submit("git_repo_info", nullptr);
  const CommandResult abandoned = answers.wait_for(hung);
  EXPECT_FALSE(abandoned.ok);
  EXPECT_EQ(abandoned.error,
            "git_status did not finish within 1 s and was abandoned (the repository may be on a "
            "slow or hung disk)");
  EXPECT_TRUE(answers.wait_for(next).ok);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  runner.stop();
  EXPECT_FALSE(answers.wait_for(hung).ok) << "the late answer is dropped";
}

// A gate a fake command waits at, shared with its thread, which may outlive the test.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;

  void wait() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [this] { return open; });
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
};

TEST(LaneRunner, ASaveOfAnotherFileAnswersBeforeASlowExport) {
  const auto gate = std::make_shared<Gate>();
  Answers answers;
  std::mutex order_mutex;
  std::vector<std::string> order;
  LaneRunner runner(
      [gate, &order_mutex, &order](const std::string& name, const Json& args) {
        if (name == "diagram_export") gate->wait();  // drawing a big picture
        {
          std::lock_guard lock(order_mutex);
          order.push_back(name + " " + args["path"].get<std::string>());
        }
        CommandResult result;
        result.ok = true;
        result.value = nullptr;
        return result;
      },
      answers.deliver());
  const std::uint64_t exported = runner.submit(
      "diagram_export", Json{{"path", "/w/big.png"}, {"source", "x"}, {"format", "png"}});
  const std::uint64_t saved = runner.submit("file_write", Json{{"path", "/w/a.c4"}});
  const std::uint64_t overwritten = runner.submit("file_write", Json{{"path", "/w/big.png"}});
  EXPECT_TRUE(answers.wait_for(saved).ok);
  EXPECT_FALSE(answers.has(exported));
  gate->release();
  answers.wait_for(exported);
  answers.wait_for(overwritten);
  std::lock_guard lock(order_mutex);
  EXPECT_EQ(order, (std::vector<std::string>{"file_write /w/a.c4", "diagram_export /w/big.png",
                                             "file_write /w/big.png"}));
}

// The page sees the answers of one lane in the order the commands ran, even when handing an
// answer over takes a while (the window's thread busy): a read after two writes never answers
// before the second write.
TEST(LaneRunner, AnswersOfOneLaneArriveInTheOrderTheyRan) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::uint64_t> delivered;
  LaneRunner runner(
      [](const std::string&, const Json&) {
        CommandResult result;
        result.ok = true;
        result.value = nullptr;
        return result;
      },
      [&](std::uint64_t ticket, CommandResult) {
        if (ticket % 2 == 1) std::this_thread::sleep_for(20ms);  // a slow hand-over
        std::lock_guard lock(mutex);
        delivered.push_back(ticket);
        changed.notify_all();
      });
  std::vector<std::uint64_t> sent;
  for (int i = 0; i < 3; ++i) {
    sent.push_back(runner.submit("file_write", Json{{"path", "/w/a.c4"}}));
    sent.push_back(runner.submit("file_write", Json{{"path", "/w/a.c4"}}));
    sent.push_back(runner.submit("file_read", Json{{"path", "/w/a.c4"}}));
  }
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return delivered.size() == sent.size(); });
  EXPECT_EQ(delivered, sent);
}

// A write hung on a dead disk: stop gives up after its grace, so the process can end.
TEST(LaneRunner, StopReturnsWhileACommandHangs) {
  const auto gate = std::make_shared<Gate>();
  Answers answers;
  auto runner = std::make_unique<LaneRunner>(
      [gate](const std::string&, const Json&) {
        gate->wait();
        CommandResult result;
        result.ok = true;
        result.value = nullptr;
        return result;
      },
      answers.deliver(), 1s, 50ms);
  const std::uint64_t hung = runner->submit("file_write", Json{{"path", "/w/a.c4"}});
  EXPECT_FALSE(runner->stop());
  EXPECT_EQ(runner->submit("file_read", Json{{"path", "/w/a.c4"}}), 0u);
  EXPECT_FALSE(answers.has(hung));
  runner.reset();
  gate->release();  // the hung write returns after the runner is gone
}

}  // namespace
}  // namespace orvo
