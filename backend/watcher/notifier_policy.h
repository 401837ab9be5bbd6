// What every notifier does alike, whatever the system below it reports: the debouncing and the
// hand-over of batches, what lost changes mean (a rescan once the burst is over), what becomes
// of a watched folder that is lost (reported removed, watched again once a folder is back at
// its path, with what it came back with), and what each of these says on the error stream.
// The system's side (inotify_notifier.cpp, notifier_win.cpp) only keeps its watches and turns
// what the system reports into WatchRecords.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "watcher/debouncer.h"
#include "watcher/notifier.h"

namespace orvo {

// One thing a system's notifier reported, in neutral terms.
struct WatchRecord {
  enum class Kind {
    Change,          // `change` happened
    ChangesLost,     // the system dropped changes below the watched folder `path` (a burst)
    RootRemoved,     // the watched folder `path` was deleted
    RootMovedAway,   // the watched folder `path` was moved elsewhere
    RootUnreadable,  // the watched folder `path` can be read no more, for the reason `code`
    Unmounted,       // the file system of the folder `path` went away
    WatchFailed,     // the folder `path` could not be watched, for the reason `code`
  };

  static WatchRecord changed(RawChange change) { return {Kind::Change, std::move(change), {}, 0}; }
  static WatchRecord about(Kind kind, std::string path, int code = 0) {
    return {kind, {}, std::move(path), code};
  }

  Kind kind;
  RawChange change;
  std::string path;
  int code = 0;  // the system's own (errno, or a Win32 error code)
};

// The system's side of a notifier. Every call but wait() runs under the notifier's lock, so
// never two at once.
class WatchSystem {
 public:
  virtual ~WatchSystem() = default;
  // Starts watching the folder `root` itself and, where the system watches trees whole,
  // everything below it. Returns 0 or the system's code.
  virtual int watch_root(const std::string& root) = 0;
  // Whether each folder below a root needs a watch of its own (watch_found).
  virtual bool watches_each_folder() const = 0;
  // Watches a folder found below a root. Returns 0, also for one that vanished meanwhile, or
  // the system's code.
  virtual int watch_found(const std::string&) { return 0; }
  // Waits up to `timeout` for the system to report something; without the lock.
  virtual void wait(std::chrono::milliseconds timeout) = 0;
  // Appends what the system reported since the last read, in order.
  virtual void read(std::vector<WatchRecord>& out) = 0;
  // Runs once per turn, after the records of the turn were taken.
  virtual void end_turn() {}
};

// Goes through the tree below `dir` (not `dir` itself): with `report`, every entry as
// created (a folder may have been filled before its watch existed, or changes of it lost),
// and every folder handed to system.watch_found before it is listed, where the system needs
// that; a folder that cannot be watched is left out, with a WatchFailed record.
void walk_tree(WatchSystem& system, const std::string& dir, bool report,
               std::vector<WatchRecord>& out);

// A notifier over `system`: its thread waits on the system every `debounce` / 4 and hands over
// the paths that have been quiet for `debounce`.
std::unique_ptr<Notifier> make_system_notifier(std::chrono::milliseconds debounce,
                                               NotifierHandler handler,
                                               std::unique_ptr<WatchSystem> system);

}  // namespace orvo
