#include "watcher/notifier_policy.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "fs/folder_scan.h"
#include "support/os_error.h"

namespace orvo {
namespace {

using Clock = Debouncer::Clock;

// Beyond this many pending events everything is handed over at once, so a long burst cannot
// grow the queue without bound.
constexpr std::size_t kMaxPending = 65536;

struct Shared {
  Shared(std::chrono::milliseconds debounce, NotifierHandler handler,
         std::unique_ptr<WatchSystem> system)
      : interval(debounce / 4),
        handler(std::move(handler)),
        system(std::move(system)),
        debouncer(debounce) {}

  const std::chrono::milliseconds interval;
  const NotifierHandler handler;
  std::atomic<bool> stop{false};

  // Guards everything below: watch() runs on the caller's thread.
  std::mutex mutex;
  const std::unique_ptr<WatchSystem> system;
  Debouncer debouncer;
  std::vector<std::string> lost_roots;  // watched folders gone, until a folder is back
  // When the system last dropped changes below a root, while its rescan is due.
  std::map<std::string, Clock::time_point> lost_changes;
  std::vector<std::string> errors;
  Clock::time_point last_check = Clock::now();

  void take(const std::vector<WatchRecord>& records, Clock::time_point now) {
    for (const WatchRecord& r : records) take(r, now);
  }

  void take(const WatchRecord& r, Clock::time_point now) {
    switch (r.kind) {
      case WatchRecord::Kind::Change:
        debouncer.add(r.change, now);
        return;
      case WatchRecord::Kind::ChangesLost:
        // The root is watched on; one report for a whole burst, however often it overflowed.
        if (is_lost(r.path)) return;
        if (!lost_changes.contains(r.path))
          errors.push_back("change queue overflowed, changes were lost; rescanning " + r.path);
        lost_changes[r.path] = now;
        return;
      case WatchRecord::Kind::RootRemoved:
        lose_root(r.path, "watched folder removed: " + r.path, now);
        return;
      case WatchRecord::Kind::RootMovedAway:
        lose_root(r.path, "watched folder moved away: " + r.path, now);
        return;
      case WatchRecord::Kind::RootUnreadable:
        lose_root(r.path, "watched folder lost: " + r.path + ": " + os_error_text(r.code), now);
        return;
      case WatchRecord::Kind::Unmounted:
        errors.push_back("file system of " + r.path + " was unmounted");
        return;
      case WatchRecord::Kind::WatchFailed:
        errors.push_back("watch(" + r.path + ") failed: " + os_error_text(r.code));
        return;
    }
  }

  bool is_lost(const std::string& root) const {
    return std::find(lost_roots.begin(), lost_roots.end(), root) != lost_roots.end();
  }

  // The receiver hears of a lost root as its removal; it is watched again once a folder is
  // back at its path.
  void lose_root(const std::string& root, std::string message, Clock::time_point now) {
    errors.push_back(std::move(message));
    debouncer.add(RawChange{RawChange::Kind::Remove, root}, now);
    lost_changes.erase(root);
    if (!is_lost(root)) lost_roots.push_back(root);
  }

  // Every entry below `root` reported as created, so that the receiver rescans.
  void report_tree(const std::string& root, Clock::time_point now) {
    std::vector<WatchRecord> found;
    walk_tree(*system, root, true, found);
    take(found, now);
  }

  // Once the burst has calmed down for a check interval, lost changes bring a rescan.
  void rescan_when_calm(Clock::time_point now) {
    for (auto it = lost_changes.begin(); it != lost_changes.end();) {
      if (now - it->second < interval) {
        ++it;
        continue;
      }
      const std::string root = it->first;
      it = lost_changes.erase(it);
      report_tree(root, now);
    }
  }

  // A lost root that is a folder again is watched again and reported as created, along with
  // everything already in it.
  void find_lost_roots(Clock::time_point now) {
    for (auto it = lost_roots.begin(); it != lost_roots.end();) {
      if (!is_directory(*it) || system->watch_root(*it) != 0) {
        ++it;
        continue;
      }
      const std::string root = *it;
      it = lost_roots.erase(it);
      debouncer.add(RawChange{RawChange::Kind::Create, root}, now);
      report_tree(root, now);
    }
  }

  // One turn after the wait: the system's records, the rescans due, the batch to hand over.
  void turn(std::vector<std::string>& errors_out, std::vector<ChangeEvent>& events_out) {
    std::vector<WatchRecord> records;
    system->read(records);
    take(records, Clock::now());
    system->end_turn();
    debouncer.expire_unpaired();
    const auto now = Clock::now();
    rescan_when_calm(now);
    find_lost_roots(now);
    errors_out.swap(errors);
    if (debouncer.pending() > kMaxPending) {
      events_out = debouncer.take_all();
    } else if (now - last_check >= interval) {
      last_check = now;
      events_out = debouncer.take_quiet(now);
    }
  }
};

void run(std::shared_ptr<Shared> s) {
  while (!s->stop.load()) {
    s->system->wait(s->interval);
    std::vector<std::string> errors;
    std::vector<ChangeEvent> events;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->turn(errors, events);
    }
    if (s->stop.load()) break;
    if (!errors.empty() && s->handler.on_errors) s->handler.on_errors(errors);
    if (!events.empty() && s->handler.on_events) s->handler.on_events(events);
  }
}

class SystemNotifier : public Notifier {
 public:
  explicit SystemNotifier(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
    std::thread(run, shared_).detach();
  }
  ~SystemNotifier() override { shared_->stop.store(true); }

  void watch(const std::string& path) override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (const int code = shared_->system->watch_root(path); code != 0)
      throw NotifierError(os_error_text(code));
    std::vector<WatchRecord> found;
    walk_tree(*shared_->system, path, false, found);
    shared_->take(found, Clock::now());
  }

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace

void walk_tree(WatchSystem& system, const std::string& dir, bool report,
               std::vector<WatchRecord>& out) {
  if (!report && !system.watches_each_folder()) return;
  std::vector<DirEntry> entries;
  if (list_directory(dir, true, entries) != 0) return;  // vanished meanwhile
  for (const DirEntry& e : entries) {
    const std::string path = join_path(dir, e.name);
    if (report) out.push_back(WatchRecord::changed({RawChange::Kind::Create, path}));
    if (e.type != DirEntry::Type::Directory) continue;
    if (system.watches_each_folder()) {
      if (const int code = system.watch_found(path); code != 0) {
        out.push_back(WatchRecord::about(WatchRecord::Kind::WatchFailed, path, code));
        continue;
      }
    }
    walk_tree(system, path, report, out);
  }
}

std::unique_ptr<Notifier> make_system_notifier(std::chrono::milliseconds debounce,
                                               NotifierHandler handler,
                                               std::unique_ptr<WatchSystem> system) {
  return std::make_unique<SystemNotifier>(
      std::make_shared<Shared>(debounce, std::move(handler), std::move(system)));
}

}  // namespace orvo
