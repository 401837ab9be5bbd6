/*
 * Checks how raw file notifications become the change events the UI gets. The Debouncer tests pass
 * in computed time points instead of sleeping, so their limits are exact to the millisecond. The
 * mapping tests turn events into UI kinds and a JSON payload. The last two tests run a notifier
 * over ScriptedSystem, which delivers only the records a test reports, while Heard collects the
 * handler's events and errors under a lock. Their folders are real, so a path that no record named
 * must come from the notifier's own walk of the folder.
 */
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "watcher/debouncer.h"
#include "watcher/notifier_policy.h"
#include "watcher/watcher.h"

namespace orvo {
namespace {

using namespace std::chrono_literals;
using Kind = RawChange::Kind;

// Raw notifications at given offsets, and what comes out once everything is quiet.
struct ReduceCase {
  const char* label;
  std::vector<std::pair<int, RawChange>> raw;  // {ms offset, change}
  std::vector<std::pair<ChangeKind, std::vector<std::string>>> expected;

  // googletest finds this by argument-dependent lookup and names a failing case by its label
  // instead of dumping the struct's bytes.
  friend void PrintTo(const ReduceCase& c, std::ostream* os) { *os << c.label; }
};

class DebouncerReduce : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(DebouncerReduce, ReducesPerPathAndKeepsOrder) {
  Debouncer d(200ms);
  // A fixed point, not now(): quiet times depend only on the offsets in the table.
  const auto t0 = Debouncer::Clock::time_point{} + 1h;
  for (const auto& [ms, change] : GetParam().raw) {
    d.add(change, t0 + std::chrono::milliseconds(ms));
  }
  // A first half survives one call and can still pair up in the next read, as
  // PairsARenameWhoseSecondHalfCameInTheNextRead relies on. The second call stands for the end of
  // that next read.
  d.expire_unpaired();
  d.expire_unpaired();
  std::vector<std::pair<ChangeKind, std::vector<std::string>>> got;
  for (const ChangeEvent& e : d.take_quiet(t0 + 10s)) got.emplace_back(e.kind, e.paths);
  EXPECT_EQ(got, GetParam().expected);
  EXPECT_EQ(d.pending(), 0u);
}

// In rename_halves_split_by_other_events the rename takes the place of its first half, so it comes
// before /w/z although its second half arrived later. A Modify is absorbed by an earlier Create or
// Modify of its path, but not across a rename: modify_after_rename_counts_again ends with a third
// event. The labels become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DebouncerReduce,
    ::testing::Values(
        ReduceCase{"repeated_modifications_once",
                   {{0, {Kind::Modify, "/w/a"}},
                    {10, {Kind::Modify, "/w/a"}},
                    {20, {Kind::Modify, "/w/a"}}},
                   {{ChangeKind::Modify, {"/w/a"}}}},
        ReduceCase{
            "create_then_modify_is_create",
            {{0, {Kind::Create, "/w/a"}}, {1, {Kind::Modify, "/w/a"}}, {2, {Kind::Modify, "/w/a"}}},
            {{ChangeKind::Create, {"/w/a"}}}},
        ReduceCase{"rename_pairs_by_cookie",
                   {{0, {Kind::RenameFrom, "/w/a.c4", 7}}, {0, {Kind::RenameTo, "/w/b.c4", 7}}},
                   {{ChangeKind::ModifyName, {"/w/a.c4", "/w/b.c4"}}}},
        ReduceCase{"rename_halves_split_by_other_events",
                   {{0, {Kind::RenameFrom, "/w/a", 3}},
                    {0, {Kind::Modify, "/w/z"}},
                    {1, {Kind::RenameTo, "/w/b", 3}}},
                   {{ChangeKind::ModifyName, {"/w/a", "/w/b"}}, {ChangeKind::Modify, {"/w/z"}}}},
        ReduceCase{"unpaired_halves_stay_single",
                   {{0, {Kind::RenameFrom, "/w/out", 4}}, {5, {Kind::RenameTo, "/w/in", 9}}},
                   {{ChangeKind::ModifyName, {"/w/out"}}, {ChangeKind::ModifyName, {"/w/in"}}}},
        ReduceCase{"save_by_rename",
                   {{0, {Kind::Create, "/w/a.c4.tmp"}},
                    {1, {Kind::Modify, "/w/a.c4.tmp"}},
                    {2, {Kind::RenameFrom, "/w/a.c4.tmp", 11}},
                    {2, {Kind::RenameTo, "/w/a.c4", 11}}},
                   {{ChangeKind::Create, {"/w/a.c4.tmp"}},
                    {ChangeKind::ModifyName, {"/w/a.c4.tmp", "/w/a.c4"}}}},
        ReduceCase{"remove_then_create_kept_in_order",
                   {{0, {Kind::Modify, "/w/b"}},
                    {1, {Kind::Remove, "/w/a"}},
                    {2, {Kind::Create, "/w/a"}},
                    {3, {Kind::Modify, "/w/a"}}},
                   {{ChangeKind::Modify, {"/w/b"}},
                    {ChangeKind::Remove, {"/w/a"}},
                    {ChangeKind::Create, {"/w/a"}}}},
        ReduceCase{"modify_after_rename_counts_again",
                   {{0, {Kind::Modify, "/w/a"}},
                    {1, {Kind::RenameTo, "/w/a", 0}},
                    {2, {Kind::Modify, "/w/a"}}},
                   {{ChangeKind::Modify, {"/w/a"}},
                    {ChangeKind::ModifyName, {"/w/a"}},
                    {ChangeKind::Modify, {"/w/a"}}}}),
    [](const ::testing::TestParamInfo<ReduceCase>& info) { return std::string(info.param.label); });

// A new change restarts the quiet time of its own path alone: calm is due at 0 + 200 = 200 ms,
// busy at 150 + 200 = 350 ms. The calls at 199/200 and 349/350 pin the limit, which counts as
// quiet once exactly reached.
TEST(Debouncer, HandsOverAPathOnlyAfterItWasQuietForTheTimeout) {
  Debouncer d(200ms);
  const auto t0 = Debouncer::Clock::time_point{} + 1h;
  d.add({Kind::Modify, "/w/busy"}, t0);
  d.add({Kind::Modify, "/w/calm"}, t0);
  d.add({Kind::Modify, "/w/busy"}, t0 + 150ms);
  EXPECT_TRUE(d.take_quiet(t0 + 199ms).empty());
  const auto first = d.take_quiet(t0 + 200ms);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].paths, std::vector<std::string>{"/w/calm"});
  EXPECT_TRUE(d.take_quiet(t0 + 349ms).empty());
  const auto second = d.take_quiet(t0 + 350ms);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].paths, std::vector<std::string>{"/w/busy"});
}

TEST(Debouncer, PairsARenameWhoseSecondHalfCameInTheNextRead) {
  Debouncer d(200ms);
  const auto t0 = Debouncer::Clock::time_point{} + 1h;
  d.add({Kind::RenameFrom, "/w/a", 5}, t0);
  d.expire_unpaired();  // end of the read that held the first half
  d.add({Kind::RenameTo, "/w/b", 5}, t0);
  // take_all is given no time, so the pair comes out without the 200 ms having passed.
  const auto events = d.take_all();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].paths, (std::vector<std::string>{"/w/a", "/w/b"}));
}

struct KindCase {
  ChangeKind kind;
  const char* ui_kind;  // nullptr: dropped
};

class FsChangeKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(FsChangeKind, MapsNotifierKindsForTheUi) {
  const char* got = fs_change_kind(GetParam().kind);
  if (GetParam().ui_kind == nullptr) {
    EXPECT_EQ(got, nullptr);
  } else {
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, GetParam().ui_kind);
  }
}

// A creation reaches the UI as "modify", the same as a changed file.
INSTANTIATE_TEST_SUITE_P(Kinds, FsChangeKind,
                         ::testing::Values(KindCase{ChangeKind::Create, "modify"},
                                           KindCase{ChangeKind::Modify, "modify"},
                                           KindCase{ChangeKind::ModifyName, "rename"},
                                           KindCase{ChangeKind::Remove, "remove"},
                                           KindCase{ChangeKind::ModifyMetadata, nullptr},
                                           KindCase{ChangeKind::Access, nullptr},
                                           KindCase{ChangeKind::Other, nullptr}));

TEST(FsChangePayload, ListsEveryPathOfKeptEventsInOrder) {
  const std::vector<ChangeEvent> events = {
      {ChangeKind::ModifyMetadata, {"/w/x"}},
      {ChangeKind::ModifyName, {"/w/a.c4", "/w/b.c4"}},
      {ChangeKind::Remove, {"/w/d\\e"}},
      {ChangeKind::Create, {"/w/bad\xFF"}},
  };
  // The metadata event leaves no item, the rename gives one per path, the backslash becomes a
  // slash and the byte FF becomes U+FFFD, in UTF-8 EF BF BD. Those bytes need an ordinary literal
  // between the raw ones, since a raw literal doesn't read escapes.
  EXPECT_EQ(fs_change_payload(events).dump(),
            R"([{"path":"/w/a.c4","kind":"rename"},{"path":"/w/b.c4","kind":"rename"},)"
            R"({"path":"/w/d/e","kind":"remove"},{"path":"/w/bad)"
            "\xEF\xBF\xBD"
            R"(","kind":"modify"}])");
  EXPECT_TRUE(fs_change_payload({{ChangeKind::Access, {"/w/x"}}}).empty());
}

// The policy every notifier shares, over a system that reports what a test tells it to, on a
// real folder: what lost changes bring and what becomes of a watched folder that is lost.
class ScriptedSystem : public WatchSystem {
 public:
  explicit ScriptedSystem(bool each_folder) : each_folder_(each_folder) {}

  // Queues a record for the next read(). The lock is needed because the test reports while the
  // notifier is already running.
  void report(WatchRecord record) {
    const std::lock_guard lock(mutex_);
    script_.push_back(std::move(record));
  }
  std::vector<std::string> watched() {
    const std::lock_guard lock(mutex_);
    return watched_;
  }

  // Logs the call without looking at the disk, so a call for a folder that is gone would show up
  // in watched(). The "root " prefix tells these entries from those of watch_found.
  int watch_root(const std::string& root) override {
    const std::lock_guard lock(mutex_);
    watched_.push_back("root " + root);
    return 0;
  }
  bool watches_each_folder() const override { return each_folder_; }
  int watch_found(const std::string& folder) override {
    const std::lock_guard lock(mutex_);
    watched_.push_back(folder);
    return 0;
  }
  // Sleeps the whole timeout even if a record is reported meanwhile; the record waits for the next
  // read().
  void wait(std::chrono::milliseconds timeout) override { std::this_thread::sleep_for(timeout); }
  void read(std::vector<WatchRecord>& out) override {
    const std::lock_guard lock(mutex_);
    // Copied and cleared under one lock, so a record is delivered once and none reported in
    // between is lost.
    out.insert(out.end(), script_.begin(), script_.end());
    script_.clear();
  }

 private:
  const bool each_folder_;
  std::mutex mutex_;
  std::vector<WatchRecord> script_;
  std::vector<std::string> watched_;
};

// What the notifier handed over: "create PATH" per path of each event, and the error lines.
struct Heard {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  std::vector<std::string> errors;

  // `self` must own this same object: the callbacks keep a copy, so the record outlives any late
  // call from the notifier.
  NotifierHandler handler(std::shared_ptr<Heard> self) {
    NotifierHandler h;
    h.on_events = [self](const std::vector<ChangeEvent>& batch) {
      const std::lock_guard lock(self->mutex);
      // The text starts with the UI kind, so a creation reads "modify /w/a". Only kinds that
      // fs_change_kind maps may arrive here, because a string can't be built from its nullptr.
      for (const ChangeEvent& e : batch)
        for (const std::string& path : e.paths)
          self->events.push_back(std::string(fs_change_kind(e.kind)) + " " + path);
      self->changed.notify_all();
    };
    h.on_errors = [self](const std::vector<std::string>& lines) {
      const std::lock_guard lock(self->mutex);
      self->errors.insert(self->errors.end(), lines.begin(), lines.end());
      self->changed.notify_all();
    };
    return h;
  }
  // Events are kept, so one that came before the call counts too; otherwise it gives up after 10
  // s.
  bool wait_for(const std::string& event) {
    std::unique_lock lock(mutex);
    return changed.wait_for(
        lock, 10s, [&] { return std::find(events.begin(), events.end(), event) != events.end(); });
  }
};

TEST(NotifierPolicy, LostChangesAreOneLineAndOneRescanOnceTheBurstIsOver) {
  for (const bool each_folder : {true, false}) {
    SCOPED_TRACE(each_folder ? "a watch per folder" : "trees watched whole");
    const testing::TempDir dir;
    dir.write("a.c4");
    dir.write("sub/b.c4");
    const std::string root = dir.str();
    auto system = std::make_unique<ScriptedSystem>(each_folder);
    // Taken before the move below hands the system to the notifier; the reference is good only
    // while the notifier lives.
    ScriptedSystem& scripted = *system;
    auto heard = std::make_shared<Heard>();
    const auto notifier = make_system_notifier(400ms, heard->handler(heard), std::move(system));
    notifier->watch(root);
    // A burst: lost changes three times within a check interval (100 ms) of each other.
    for (int i = 0; i < 3; ++i) {
      scripted.report(WatchRecord::about(WatchRecord::Kind::ChangesLost, root));
      std::this_thread::sleep_for(2ms);
    }
    // The files were there before the watch and no record names them, so only the rescan can
    // report them.
    ASSERT_TRUE(heard->wait_for("modify " + root + "/sub/b.c4"));
    EXPECT_TRUE(heard->wait_for("modify " + root + "/a.c4"));
    EXPECT_TRUE(heard->wait_for("modify " + root + "/sub"));
    // Locked after the waits, since wait_for takes the same non-recursive mutex.
    const std::lock_guard lock(heard->mutex);
    EXPECT_EQ(heard->errors, std::vector<std::string>{
                                 "change queue overflowed, changes were lost; rescanning " + root});
    // The walk at the start and the rescan each watch the sub-folder where that is needed.
    const std::vector<std::string> per_folder = {"root " + root, root + "/sub", root + "/sub"};
    EXPECT_EQ(scripted.watched(), each_folder ? per_folder : std::vector{"root " + root});
  }
}

TEST(NotifierPolicy, ALostRootIsRemovedAndWatchedAgainOnceAFolderIsBack) {
  struct Case {
    WatchRecord::Kind kind;
    int code;
    std::string line;  // the error line, after the root's path
  } const cases[] = {
      {WatchRecord::Kind::RootRemoved, 0, "watched folder removed: "},
      {WatchRecord::Kind::RootMovedAway, 0, "watched folder moved away: "},
      {WatchRecord::Kind::RootUnreadable, 5, "watched folder lost: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const testing::TempDir dir;
    const std::string root = dir.str() + "/root";
    std::filesystem::create_directories(root);
    auto system = std::make_unique<ScriptedSystem>(true);
    ScriptedSystem& scripted = *system;
    auto heard = std::make_shared<Heard>();
    const auto notifier = make_system_notifier(40ms, heard->handler(heard), std::move(system));
    notifier->watch(root);
    // Removed before the report, so the notifier finds no folder when it handles the record.
    std::filesystem::remove_all(root);
    scripted.report(WatchRecord::about(c.kind, root, c.code));
    ASSERT_TRUE(heard->wait_for("remove " + root));
    std::this_thread::sleep_for(100ms);  // several turns without a folder there
    // Still the one watch from the start: the root must not be watched again while its folder is
    // missing.
    EXPECT_EQ(scripted.watched(), std::vector{"root " + root});
    // Creates root and root/sub along the way. Nothing reports this to the notifier, so it has to
    // notice the returned folder itself, watch it and report what is already inside.
    dir.write("root/sub/back.c4");
    EXPECT_TRUE(heard->wait_for("modify " + root));
    EXPECT_TRUE(heard->wait_for("modify " + root + "/sub/back.c4"));
    EXPECT_EQ(scripted.watched(),
              (std::vector<std::string>{"root " + root, "root " + root, root + "/sub"}));
    const std::lock_guard lock(heard->mutex);
    // One line for the loss, however many turns passed without a folder.
    ASSERT_EQ(heard->errors.size(), 1u);
    EXPECT_TRUE(heard->errors[0].starts_with(c.line + root)) << heard->errors[0];
  }
}

}  // namespace
}  // namespace orvo
