// The Windows notifier: the records of ReadDirectoryChangesW turned into paired renames, moves
// between folders, removed folders, and bursts beyond what the system's change buffer holds.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/native_path.h"
#include "support/path_text.h"
#include "support/temp_dir.h"
#include "support/wide_text.h"
#include "watcher/notify_records_win.h"
#include "watcher/watcher.h"

namespace orvo {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// Writes the changes as one line to compare, such as "from /w/a.c4 #1, to /w/b.c4 #1". A cookie of
// 0 means the change belongs to no pair and is left out.
std::string print(const std::vector<RawChange>& changes) {
  // Indexed by the value of RawChange::Kind, so the order here must follow that enum, and a new
  // kind needs its name at the same place.
  static const char* const kKinds[] = {"create", "modify", "metadata", "access",
                                       "remove", "from",   "to"};
  std::string out;
  for (const RawChange& c : changes) {
    if (!out.empty()) out += ", ";
    out += std::string(kKinds[static_cast<int>(c.kind)]) + " " + c.path;
    if (c.cookie != 0) out += " #" + std::to_string(c.cookie);
  }
  return out;
}

// A removal followed by an addition counts as a move only if the last part of the name is the same
// and the folder differs: old/x.c4 and new/deep/x.c4 pair up, while a/x.c4 twice stays a remove
// and a create.
TEST(WindowsNotifyRecords, RenamesAndMovesBetweenFoldersArePaired) {
  struct Case {
    const char* label;
    std::vector<std::vector<NotifyRecord>> buffers;
    const char* expected;  // the changes of every buffer, in order
  } const cases[] = {
      {"a rename within a folder",
       {{{FILE_ACTION_RENAMED_OLD_NAME, "a.c4"}, {FILE_ACTION_RENAMED_NEW_NAME, "b.c4"}}},
       "from /w/a.c4 #1, to /w/b.c4 #1"},
      {"a move to another folder: removed, then added with the same name",
       {{{FILE_ACTION_REMOVED, "old/x.c4"}, {FILE_ACTION_ADDED, "new/deep/x.c4"}}},
       "from /w/old/x.c4 #1, to /w/new/deep/x.c4 #1"},
      {"a delete and a create of another name stay what they are",
       {{{FILE_ACTION_REMOVED, "a/x.c4"}, {FILE_ACTION_ADDED, "b/y.c4"}}},
       "remove /w/a/x.c4, create /w/b/y.c4"},
      {"a delete and a re-create in the same folder stay what they are",
       {{{FILE_ACTION_REMOVED, "a/x.c4"}, {FILE_ACTION_ADDED, "a/x.c4"}}},
       "remove /w/a/x.c4, create /w/a/x.c4"},
      {"a rename split over two buffers",
       {{{FILE_ACTION_MODIFIED, "m.c4"}, {FILE_ACTION_RENAMED_OLD_NAME, "a.c4"}},
        {{FILE_ACTION_RENAMED_NEW_NAME, "b.c4"}}},
       "modify /w/m.c4, from /w/a.c4 #1, to /w/b.c4 #1"},
      {"a new name without an old one moved in from outside",
       {{{FILE_ACTION_RENAMED_NEW_NAME, "in.c4"}, {FILE_ACTION_RENAMED_OLD_NAME, "out.c4"}}},
       "create /w/in.c4, from /w/out.c4 #1"},
  };
  for (const Case& c : cases) {
    // One translator for all buffers of a case, because it must remember an old name whose new
    // name comes in the next buffer. A new one per case starts the cookies at 1 again, which the
    // expected texts count on.
    RecordTranslator translator;
    std::vector<RawChange> all;
    for (const auto& buffer : c.buffers) {
      const std::vector<RawChange> part = translator.translate("/w", buffer);
      all.insert(all.end(), part.begin(), part.end());
    }
    EXPECT_EQ(print(all), c.expected) << c.label;
  }
}

// Every item the watcher emits and every diagnostic line, for a test to wait on.
class Recorder {
 public:
  // The callback holds a plain pointer to this recorder, so the watch must be stopped or destroyed
  // before the recorder goes.
  EventEmitter emitter() {
    return [this](const std::string&, const Json& payload) {
      const std::lock_guard lock(mutex_);
      for (const Json& item : payload) items_.push_back(item);
      changed_.notify_all();
    };
  }
  // Wakes nobody: both waits look at items only.
  DiagnosticSink diagnostics() {
    return [this](const std::string& line) {
      const std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
  }
  // Waits up to `limit` for an item {path, kind}.
  bool wait_for(const std::string& path, const std::string& kind, std::chrono::seconds limit) {
    // Items are never cleared, so one that arrived before the call is found at once.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      for (const Json& item : items_)
        if (item["path"] == path && item["kind"] == kind) return true;
      return false;
    });
  }
  // Waits until an item with `kind` arrived (or 5 s passed) and a quiet spell after it.
  Json wait_for(const std::string& kind) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [&] {
      for (const Json& item : items_)
        if (item["kind"] == kind) return true;
      return false;
    });
    // Released for the sleep, or the emitter would block on the mutex and late items would miss
    // the result. The list is returned even when the wait timed out, so callers must check it.
    lock.unlock();
    std::this_thread::sleep_for(400ms);
    lock.lock();
    return items_;
  }
  Json items() {
    const std::lock_guard lock(mutex_);
    return items_;
  }
  std::vector<std::string> lines() {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Json items_ = Json::array();
  std::vector<std::string> lines_;
};

TEST(WindowsWatcher, PairsARenameAndReportsWritesInForwardSlashForm) {
  const TempDir dir;
  const std::string root = forward_slashes(narrow(dir.path().native()));
  // Written before the watch starts, so its creation isn't part of the exact list expected below.
  dir.write("a.c4", "x");
  Recorder batches;
  WatcherState state;
  watcher_start(state, root, batches.emitter());
  ASSERT_NE(::MoveFileW((dir.path() / L"a.c4").c_str(), (dir.path() / L"b.c4").c_str()), 0);
  const Json renamed = batches.wait_for("rename");
  // The whole list is compared: the old path, then the new one, and nothing else even after the
  // quiet spell.
  const Json expected = Json::array({{{"path", root + "/a.c4"}, {"kind", "rename"}},
                                     {{"path", root + "/b.c4"}, {"kind", "rename"}}});
  EXPECT_EQ(renamed, expected);

  Recorder more;
  watcher_start(state, root, more.emitter());  // replaces the first notifier
  dir.write("sub/c.c4", "y");
  const Json written = more.wait_for("modify");
  bool saw_c = false;
  // Creating "sub" can be reported as well, so this looks for the file instead of comparing the
  // list.
  for (const Json& item : written) saw_c = saw_c || item["path"] == root + "/sub/c.c4";
  EXPECT_TRUE(saw_c) << written.dump();
  // `more` was declared after `state` and is destroyed before it, so the watch has to end here
  // while its emitter still points to a living recorder.
  watcher_stop(state);
}

TEST(WindowsWatcher, ADeletedFolderIsReportedAsRemoved) {
  const TempDir dir;
  const std::string root = forward_slashes(narrow(dir.path().native()));
  dir.write("plans/a.c4", "x");
  Recorder batches;
  WatcherState state;
  watcher_start(state, root, batches.emitter());
  std::filesystem::remove_all(dir.path() / L"plans");
  const Json removed = batches.wait_for("remove");
  bool saw_folder = false;
  // The file inside may be reported as removed too; what counts is an item for the folder itself.
  for (const Json& item : removed)
    saw_folder = saw_folder || (item["path"] == root + "/plans" && item["kind"] == "remove");
  EXPECT_TRUE(saw_folder) << removed.dump();
  watcher_stop(state);
}

TEST(WindowsWatcher, AFolderThatDoesNotExistIsRefused) {
  const TempDir dir;
  WatcherState state;
  const std::string missing = narrow(dir.path().native()) + "\\missing";
  EXPECT_THROW(watcher_start(state, missing, [](const std::string&, const Json&) {}), WatcherError);
  // Stopping after a refused start, and then once more, must not throw.
  watcher_stop(state);
  watcher_stop(state);
}

TEST(WindowsWatcher, AMoveToAnotherFolderIsOneRename) {
  const TempDir dir;
  const std::string root = forward_slashes(utf8_path(dir.path()));
  Recorder recorder;
  WatcherState state;
  watcher_start(state, root, recorder.emitter(), recorder.diagnostics());
  dir.mkdir("to");
  dir.write("from/x.c4", "x");
  // Waits for the creation to be reported first, so that the move isn't merged with it in one
  // debounce period.
  ASSERT_TRUE(recorder.wait_for(root + "/from/x.c4", "modify", 5s));
  ASSERT_NE(
      ::MoveFileW((dir.path() / L"from" / L"x.c4").c_str(), (dir.path() / L"to" / L"x.c4").c_str()),
      0);
  ASSERT_TRUE(recorder.wait_for(root + "/to/x.c4", "rename", 5s)) << recorder.items().dump();
  std::this_thread::sleep_for(400ms);
  const Json expected = Json::array({{{"path", root + "/from/x.c4"}, {"kind", "rename"}},
                                     {{"path", root + "/to/x.c4"}, {"kind", "rename"}}});
  Json renames = Json::array();
  // The list also holds the "modify" items of the new file and folders; only the renames must
  // match exactly, with no extra one after the wait.
  for (const Json& item : recorder.items()) {
    if (item["kind"] == "rename") renames.push_back(item);
  }
  EXPECT_EQ(renames, expected) << recorder.items().dump();
  watcher_stop(state);
}

// 20,000 files at once overflow the system's change buffer: the changes that were lost come
// as a report of the whole tree, and the watch goes on.
TEST(WindowsWatcher, ABurstOf20000ChangesIsRescannedAndTheWatchGoesOn) {
  const TempDir dir;
  const std::string root = forward_slashes(utf8_path(dir.path()));
  // ORVO_BURST sets another number of files. It must be at least 1: with 0, or text that atoi
  // reads as 0, the name waited for is f-1.c4, which is never created.
  const int kBurst = std::getenv("ORVO_BURST") ? std::atoi(std::getenv("ORVO_BURST")) : 20000;
  Recorder recorder;
  WatcherState state;
  watcher_start(state, root, recorder.emitter(), recorder.diagnostics());
  dir.mkdir("burst");
  ASSERT_TRUE(recorder.wait_for(root + "/burst", "modify", 5s));
  std::string last = root;
  last.append("/burst/f").append(std::to_string(kBurst - 1)).append(".c4");
  for (int i = 0; i < kBurst; ++i) {
    const std::wstring name =
        (dir.path() / L"burst" / (L"f" + std::to_wstring(i) + L".c4")).native();
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW signals failure with INVALID_HANDLE_VALUE, not null; CREATE_NEW also fails if
    // the name exists.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << i;
    ::CloseHandle(file);
  }
  // The last file may arrive by its own record or through a rescan; the test passes either way and
  // doesn't require an overflow.
  EXPECT_TRUE(recorder.wait_for(last, "modify", 60s))
      << recorder.items().size()
      << " items; diagnostics: " << ::testing::PrintToString(recorder.lines());

  dir.write("after.c4", "still watched");
  EXPECT_TRUE(recorder.wait_for(root + "/after.c4", "modify", 10s))
      << "diagnostics: " << ::testing::PrintToString(recorder.lines());
  for (const std::string& line : recorder.lines()) {
    // "lost: " with a colon belongs to the line for a watched folder that was given up. The
    // overflow line says "changes were lost; rescanning" and doesn't match.
    EXPECT_EQ(line.find("lost: "), std::string::npos) << line;
    std::printf("%s\n", line.c_str());  // whether the system's buffer overflowed here
  }
  watcher_stop(state);
}

// A change buffer too small for one burst overflows at once: the folder is watched on and,
// once the burst is over, every entry is reported.
TEST(WindowsWatcher, AnOverflowingChangeBufferBringsARescanNotTheEndOfTheWatch) {
  const TempDir dir;
  const std::string root = forward_slashes(utf8_path(dir.path()));
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> paths;
  std::vector<std::string> errors;
  NotifierHandler handler;
  handler.on_events = [&](const std::vector<ChangeEvent>& events) {
    const std::lock_guard lock(mutex);
    // These events come straight from the notifier, before any payload is built, so the slashes
    // are turned here.
    for (const ChangeEvent& e : events)
      for (const std::string& path : e.paths) paths.push_back(forward_slashes(path));
    changed.notify_all();
  };
  handler.on_errors = [&](const std::vector<std::string>& lines) {
    const std::lock_guard lock(mutex);
    errors.insert(errors.end(), lines.begin(), lines.end());
  };
  const auto seen = [&](const std::string& path) {
    std::unique_lock lock(mutex);
    return changed.wait_for(
        lock, 10s, [&] { return std::find(paths.begin(), paths.end(), path) != paths.end(); });
  };
  // The 64 keeps the change buffer small enough for fifty files to overflow it. Declared after
  // what the callbacks capture by reference, the notifier is destroyed before any of it.
  const std::unique_ptr<Notifier> notifier = make_windows_notifier(200ms, handler, 64);
  notifier->watch(root);
  for (int i = 0; i < 50; ++i)
    dir.write(std::string("f").append(std::to_string(i)).append(".c4"), "x");
  // The first and the last file of the burst: whichever records were lost, the rescan has to
  // supply them.
  EXPECT_TRUE(seen(root + "/f49.c4"));
  EXPECT_TRUE(seen(root + "/f0.c4"));
  dir.write("after.c4", "x");
  EXPECT_TRUE(seen(root + "/after.c4"));
  // Taken only now because seen() locks the same mutex. It is released before the notifier is
  // destroyed, so a callback still waiting for it can finish.
  const std::lock_guard lock(mutex);
  ASSERT_FALSE(errors.empty()) << "the buffer never overflowed";
  for (const std::string& line : errors) {
    EXPECT_NE(line.find("changes were lost; rescanning"), std::string::npos) << line;
    EXPECT_EQ(line.find("lost: "), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace orvo
