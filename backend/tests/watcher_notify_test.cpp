// The watcher on real folders with the platform notifier. Waits use generous deadlines and
// only bound how long a failing test hangs; nothing here asserts speed.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/watch_cli.h"
#include "commands/workspace_commands.h"
#include "support/command_call.h"
#include "support/temp_dir.h"
#include "watcher/watcher.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;

constexpr auto kDeadline = 20s;

// One entry of an emitted payload. Equality covers path and kind together, which the find and
// count calls below depend on.
struct Item {
  std::string path;
  std::string kind;
  bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Item& i) { return os << i.kind << " " << i.path; }

// Records emitted batches and diagnostic lines; shared with the notifier's thread, which may
// outlive the test body by one check interval.
struct Recorder {
  // Guards both batches and lines, which the callbacks fill while the test thread reads them.
  std::mutex mutex;
  // Signalled after either list grows, so each waiter checks its own condition again on waking.
  std::condition_variable changed;
  // One inner list per emission, kept apart so that a test can check which items arrived together.
  std::vector<std::vector<Item>> batches;
  std::vector<std::string> lines;

  // `self` must be the shared pointer that owns this object. The returned function keeps a copy,
  // so the recorder lives as long as the watcher holds the callback.
  EventEmitter emitter(std::shared_ptr<Recorder> self) {
    return [self](const std::string& event, const Json& payload) {
      EXPECT_EQ(event, "workspace:fs-change");
      std::vector<Item> batch;
      for (const Json& item : payload) batch.push_back({item["path"], item["kind"]});
      // The batch is built before locking, so the lock is held just for the append.
      std::lock_guard<std::mutex> lock(self->mutex);
      self->batches.push_back(std::move(batch));
      self->changed.notify_all();
    };
  }
  DiagnosticSink sink(std::shared_ptr<Recorder> self) {
    return [self](const std::string& line) {
      std::lock_guard<std::mutex> lock(self->mutex);
      self->lines.push_back(line);
      self->changed.notify_all();
    };
  }

  // A flattened copy in order of arrival. It doesn't wait, so call it after a wait that proves the
  // wanted items are already in.
  std::vector<Item> all_items() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Item> all;
    for (const auto& b : batches) all.insert(all.end(), b.begin(), b.end());
    return all;
  }

  // Waits until some batch holds `item`; returns that batch (empty on timeout).
  std::vector<Item> wait_for(const Item& item) {
    std::unique_lock<std::mutex> lock(mutex);
    std::vector<Item> found;
    // The condition is tested before sleeping, so an item recorded before the call counts too. The
    // batch is copied while the lock is held, since a later emission may move the stored ones.
    changed.wait_for(lock, kDeadline, [&] {
      for (const auto& b : batches) {
        if (std::find(b.begin(), b.end(), item) != b.end()) {
          found = b;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  // Matches the whole line, not a part of it; returns false when the deadline passes.
  bool wait_for_line(const std::string& line) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kDeadline, [&] {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
  }
};

class Watcher : public ::testing::Test {
 protected:
  void start(const std::string& path) {
    watcher_start(state, path, rec->emitter(rec), rec->sink(rec));
  }
  // Runs even when an ASSERT ended the test early, and before the members go, so the watch is
  // stopped while its folder and state still exist.
  void TearDown() override { watcher_stop(state); }

  // What file_write does: a temporary sibling, flushed, renamed over the target.
  void save(const fs::path& target, const std::string& content) {
    // "a.c4" is written as "a.c4.tmp" in the same folder, so the rename stays on one file system
    // and replaces the target in one step.
    const fs::path tmp = target.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::fsync(fd);
    ::close(fd);
    fs::rename(tmp, target);
  }

  TempDir ws;
  WatcherState state;
  std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
};

TEST_F(Watcher, ReportsASaveByRenameWithTheDocumentPath) {
  ws.write("a.c4", "old");
  start(ws.str());
  save(ws / "a.c4", "one");
  save(ws / "a.c4", "two");
  // Either save can satisfy this; what counts is that the final name is reported, not just the
  // temporary one.
  const std::vector<Item> batch = rec->wait_for({ws.str() + "/a.c4", "rename"});
  ASSERT_FALSE(batch.empty()) << "no batch named the saved document";
}

TEST_F(Watcher, PairsARenameInsideTheTree) {
  ws.write("a.c4", "x");
  start(ws.str());
  fs::rename(ws / "a.c4", ws / "b.c4");
  const Item from{ws.str() + "/a.c4", "rename"};
  const Item to{ws.str() + "/b.c4", "rename"};
  const std::vector<Item> batch = rec->wait_for(to);
  // Both names must be in one batch with the old one directly before the new one, because the
  // payload has nothing else that ties them together.
  const auto at = std::find(batch.begin(), batch.end(), from);
  ASSERT_NE(at, batch.end()) << "old path missing from the batch";
  ASSERT_NE(at + 1, batch.end());
  EXPECT_EQ(*(at + 1), to);
}

TEST_F(Watcher, ReportsCreationsAndFolderDeletion) {
  ws.write("doomed/inner.c4", "x");
  ws.write("doomed/sub/deep.c4", "x");
  start(ws.str());
  ws.write("empty.c4");
  // Even a file without content must be reported, since its creation alone counts as "modify".
  ASSERT_FALSE(rec->wait_for({ws.str() + "/empty.c4", "modify"}).empty());
  fs::remove_all(ws / "doomed");
  ASSERT_FALSE(rec->wait_for({ws.str() + "/doomed", "remove"}).empty());
  // A folder can be deleted only after its contents, so once its own removal has arrived, those of
  // its entries must be recorded as well.
  const std::vector<Item> all = rec->all_items();
  for (const char* rel : {"/doomed/inner.c4", "/doomed/sub/deep.c4", "/doomed/sub"}) {
    EXPECT_NE(std::find(all.begin(), all.end(), Item{ws.str() + rel, "remove"}), all.end()) << rel;
  }
}

TEST_F(Watcher, WatchesFoldersThatAppearLater) {
  start(ws.str());
  // Files made right after their folder may predate the folder's watch; they still count.
  ws.write("new/a/b/c/first.c4", "x");
  // Waiting here means the second file is written after the first was reported, so it tests the
  // watch on the new folder itself.
  ASSERT_FALSE(rec->wait_for({ws.str() + "/new/a/b/c/first.c4", "modify"}).empty());
  ws.write("new/a/b/c/second.c4", "x");
  ASSERT_FALSE(rec->wait_for({ws.str() + "/new/a/b/c/second.c4", "modify"}).empty());
  // A folder moved within the tree keeps being watched under its new name.
  fs::rename(ws / "new/a", ws / "moved");
  // The next file is written only after the move was reported, and must then appear under "moved",
  // not "new/a".
  ASSERT_FALSE(rec->wait_for({ws.str() + "/moved", "rename"}).empty());
  ws.write("moved/b/third.c4", "x");
  ASSERT_FALSE(rec->wait_for({ws.str() + "/moved/b/third.c4", "modify"}).empty());
}

TEST_F(Watcher, RestartingReportsEachChangeOnceAndOnlyForTheNewFolder) {
  TempDir other;
  start(ws.str());
  // Starting again on the same folder must replace the first watch; if both ran, x.c4 would be
  // counted twice below.
  start(ws.str());
  ws.write("x.c4", "1");
  ASSERT_FALSE(rec->wait_for({ws.str() + "/x.c4", "modify"}).empty());
  start(other.str());
  ws.write("ignored.c4", "1");
  // Written after ignored.c4, so the wait for it gives a stray report from the old folder time to
  // show up.
  other.write("y.c4", "1");
  ASSERT_FALSE(rec->wait_for({other.str() + "/y.c4", "modify"}).empty());
  const std::vector<Item> all = rec->all_items();
  EXPECT_EQ(std::count(all.begin(), all.end(), Item{ws.str() + "/x.c4", "modify"}), 1);
  EXPECT_EQ(
      std::count_if(all.begin(), all.end(),
                    [](const Item& i) { return i.path.find("ignored") != std::string::npos; }),
      0);
}

TEST_F(Watcher, ReportsTheWatchedFolderRemovedOnTheDiagnosticStream) {
  const fs::path root = ws.mkdir("root");
  start(root.string());
  fs::remove_all(root);
  EXPECT_TRUE(rec->wait_for_line("watcher error: watched folder removed: " + root.string()));
}

// The page hears that its folder went away as the removal of the root, and of its return as
// the root's creation ("modify", like any created folder) with the entries it came back with;
// the folder is then watched as before.
TEST_F(Watcher, ReportsTheRootGoneAndBackAndKeepsWatchingIt) {
  // Plain function pointers are enough because the lambdas capture nothing; both folders come in
  // as arguments.
  struct Case {
    const char* name;
    void (*take_away)(const fs::path& root, const fs::path& aside);
    void (*bring_back)(const fs::path& root, const fs::path& aside);
  };
  const Case cases[] = {
      {"deleted and made again",
       [](const fs::path& root, const fs::path&) { fs::remove_all(root); },
       [](const fs::path& root, const fs::path&) {
         fs::create_directories(root / "sub");
         std::ofstream(root / "sub/back.c4") << "x";
       }},
      {"moved away and back",
       [](const fs::path& root, const fs::path& aside) { fs::rename(root, aside); },
       [](const fs::path& root, const fs::path& aside) {
         // The new file is added while the folder is outside the watched place, so it is already
         // inside when the rename brings the root back and must still be reported.
         fs::create_directories(aside / "sub");
         std::ofstream(aside / "sub/back.c4") << "x";
         fs::rename(aside, root);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = ws.mkdir("root");
    const fs::path aside = ws / "aside";
    std::ofstream(root / "a.c4") << "x";
    start(root.string());
    c.take_away(root, aside);
    // The folder is brought back only after its loss was reported, so the two steps can't blur
    // into one.
    ASSERT_FALSE(rec->wait_for({root.string(), "remove"}).empty());
    c.bring_back(root, aside);
    ASSERT_FALSE(rec->wait_for({root.string(), "modify"}).empty());
    ASSERT_FALSE(rec->wait_for({root.string() + "/sub/back.c4", "modify"}).empty());
    // Written once the returned entries were reported, which shows that watching goes on and isn't
    // a single look at the folder.
    std::ofstream(root / "sub/later.c4") << "x";
    ASSERT_FALSE(rec->wait_for({root.string() + "/sub/later.c4", "modify"}).empty());
    watcher_stop(state);
    fs::remove_all(root);
    // Both cases use the same paths and waits accept old batches, so with the same recorder the
    // second case would pass on the first one's reports.
    rec = std::make_shared<Recorder>();
  }
}

TEST_F(Watcher, ReportsAFailedEmission) {
  std::shared_ptr<Recorder> r = rec;
  // The emitter throws on purpose. The exception must end up as a diagnostic line with its text
  // after the prefix, not escape from the watcher.
  watcher_start(
      state, ws.str(),
      [](const std::string&, const Json&) { throw std::runtime_error("window gone"); }, r->sink(r));
  ws.write("a.c4");
  EXPECT_TRUE(rec->wait_for_line("watcher emit failed: window gone"));
}

TEST(WatcherCommands, StartOnAMissingFolderFailsAndStopsAlwaysResolve) {
  TempDir ws;
  testing::CommandHarness h;
  const std::string missing = ws.str() + "/missing";
  try {
    h.call("watcher_start", Json{{"path", missing}});
    ADD_FAILURE() << "watching a missing folder succeeded";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "watcher watch(" + missing + ") failed: No such file or directory (os error 2)");
  }
  // Nothing is being watched at this point, yet stopping succeeds, with an empty object as well as
  // with null arguments.
  EXPECT_TRUE(h.call("watcher_stop", Json::object()).is_null());
  EXPECT_TRUE(h.call("watcher_stop", nullptr).is_null());
  EXPECT_THROW(h.call("watcher_start", Json::object()), CommandError);
}

// Exit code 2 means the wrong number of arguments, here none or two; 1 means one folder was given
// but couldn't be watched.
TEST(WatchCli, RefusesBadArguments) {
  TempDir ws;
  EXPECT_EQ(run_watch_cli({}), 2);
  EXPECT_EQ(run_watch_cli({ws.str(), ws.str()}), 2);
  EXPECT_EQ(run_watch_cli({ws.str() + "/missing"}), 1);
}

TEST(WatchCli, PrintsEachBatchAsAJsonLineUntilSignalled) {
  TempDir ws;
  // The command's standard output goes into a pipe for the length of the test.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // Pushes out text already buffered, which would otherwise land in the pipe and be taken for the
  // command's output.
  std::fflush(stdout);
  const int saved_stdout = ::dup(STDOUT_FILENO);
  ::dup2(pipe_fds[1], STDOUT_FILENO);
  ::close(pipe_fds[1]);

  // Set by the command's thread and read only after the join, so it needs no lock; -1 shows that
  // no result was stored.
  int rc = -1;
  std::thread cli([&] { rc = run_watch_cli({ws.str()}); });
  // Writes until a line naming one of the files arrives: the watch may start after the first.
  std::string output;
  const auto give_up = std::chrono::steady_clock::now() + kDeadline;
  // Each round makes a file with a new name, f0.c4, f1.c4 and so on, and stops at the first
  // complete line. Output may arrive in pieces, so it is collected until a newline is seen.
  for (int n = 0;
       output.find("\n") == std::string::npos && std::chrono::steady_clock::now() < give_up; ++n) {
    ws.write("f" + std::to_string(n) + ".c4", "x");
    pollfd pfd{pipe_fds[0], POLLIN, 0};
    // Waiting at most 300 ms keeps the read from blocking, so the loop can write another file or
    // notice the deadline.
    if (::poll(&pfd, 1, 300) > 0) {
      char buf[4096];
      const ssize_t got = ::read(pipe_fds[0], buf, sizeof buf);
      if (got > 0) output.append(buf, static_cast<std::size_t>(got));
    }
  }
  ::pthread_kill(cli.native_handle(), SIGTERM);
  // The join comes before standard output is put back, so whatever the command still prints goes
  // to the pipe.
  cli.join();
  std::fflush(stdout);
  ::dup2(saved_stdout, STDOUT_FILENO);
  ::close(saved_stdout);
  ::close(pipe_fds[0]);

  // These checks wait until standard output is restored, so that failure messages reach the real
  // output. A code of 0 shows that SIGTERM made the command return normally.
  EXPECT_EQ(rc, 0);
  ASSERT_NE(output.find('\n'), std::string::npos) << "no line printed";
  // Parses the first line alone, as further batches may follow it.
  const Json batch = Json::parse(output.substr(0, output.find('\n')));
  ASSERT_TRUE(batch.is_array());
  ASSERT_FALSE(batch.empty());
  // rfind with position 0 matches only at the start, so this tests for a prefix: the number after
  // "f" depends on when the watch began.
  EXPECT_EQ(batch[0]["path"].get<std::string>().rfind(ws.str() + "/f", 0), 0u) << batch.dump();
  EXPECT_EQ(batch[0]["kind"], "modify");
}

}  // namespace
}  // namespace orvo
