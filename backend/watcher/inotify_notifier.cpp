// The Linux notifier: inotify with one watch per folder, added as folders appear.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "fs/folder_scan.h"
#include "support/os_error.h"
#include "watcher/debouncer.h"
#include "watcher/notifier.h"

namespace orvo {
namespace {

constexpr std::uint32_t kMask = IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK;
// Beyond this many pending events everything is handed over at once, so a long burst cannot
// grow the queue without bound.
constexpr std::size_t kMaxPending = 65536;
// Reads per loop turn, so the quiet check still runs during a continuous burst.
constexpr int kReadsPerTurn = 16;

struct Shared {
  Shared(int fd, std::chrono::milliseconds debounce, NotifierHandler handler)
      : fd(fd), interval(debounce / 4), handler(std::move(handler)), debouncer(debounce) {}
  ~Shared() { ::close(fd); }

  const int fd;
  const std::chrono::milliseconds interval;
  const NotifierHandler handler;
  std::atomic<bool> stop{false};

  std::mutex mutex;  // guards the watch tables: watch() runs on the caller's thread
  std::unordered_map<int, std::string> wd_paths;
  std::vector<std::string> roots;

  // Only touched by the notifier's thread.
  Debouncer debouncer;
  std::unordered_map<std::uint32_t, std::string> moved_dirs;  // cookie -> old folder path
  std::unordered_map<std::uint32_t, bool> moved_dirs_aged;
  std::vector<std::string> errors;
  std::vector<std::string> lost_roots;  // watched folders deleted or moved away

  // Watches `dir` and every folder below it. With `report`, every entry found is recorded as
  // created: a new folder may have been filled before its watch existed. Returns 0 or errno for
  // `dir` itself; failures below it go to `errors`.
  int add_tree(const std::string& dir, bool report, bool is_root) {
    std::uint32_t mask = kMask | (is_root ? 0 : IN_DONT_FOLLOW | IN_ONLYDIR);
    const int wd = ::inotify_add_watch(fd, dir.c_str(), mask);
    if (wd < 0) return errno;
    wd_paths[wd] = dir;
    std::vector<DirEntry> entries;
    struct stat st;
    if (is_root && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return 0;
    if (list_directory(dir, true, entries) != 0) return 0;  // vanished meanwhile
    for (const DirEntry& e : entries) {
      const std::string path = join_path(dir, e.name);
      if (report) debouncer.add(RawChange{RawChange::Kind::Create, path}, Debouncer::Clock::now());
      if (e.type != DirEntry::Type::Directory) continue;
      const int err = add_tree(path, report, false);
      if (err != 0 && err != ENOENT && err != ENOTDIR) {
        errors.push_back("watch(" + path + ") failed: " + os_error_text(err));
      }
    }
    return 0;
  }

  bool is_root(const std::string& path) const {
    for (const std::string& r : roots) {
      if (r == path) return true;
    }
    return false;
  }

  void forget_tree(const std::string& dir) {
    for (auto it = wd_paths.begin(); it != wd_paths.end();) {
      const std::string& p = it->second;
      if (p == dir ||
          (p.size() > dir.size() && p.compare(0, dir.size(), dir) == 0 && p[dir.size()] == '/')) {
        ::inotify_rm_watch(fd, it->first);
        it = wd_paths.erase(it);
      } else {
        ++it;
      }
    }
  }

  void rename_tree(const std::string& from, const std::string& to) {
    for (auto& [wd, p] : wd_paths) {
      if (p == from) {
        p = to;
      } else if (p.size() > from.size() && p.compare(0, from.size(), from) == 0 &&
                 p[from.size()] == '/') {
        p = to + p.substr(from.size());
      }
    }
  }

  void handle(const inotify_event& ev) {
    const auto now = Debouncer::Clock::now();
    if (ev.mask & IN_Q_OVERFLOW) {
      // Events were lost: report every entry of the tree so no changed path goes unnamed.
      for (const std::string& root : roots) {
        errors.push_back("change queue overflowed, events were lost; reporting all of " + root);
        add_tree(root, true, true);
      }
      return;
    }
    const auto found = wd_paths.find(ev.wd);
    if (found == wd_paths.end()) return;
    const std::string dir = found->second;
    if (ev.mask & IN_IGNORED) {
      wd_paths.erase(found);
      return;
    }
    if (ev.mask & IN_UNMOUNT) {
      errors.push_back("file system of " + dir + " was unmounted");
      return;
    }
    if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
      // Other folders are reported by their parent's watch.
      if (is_root(dir)) lose_root(dir, (ev.mask & IN_DELETE_SELF) != 0, now);
      return;
    }
    const std::string path = ev.len > 0 ? join_path(dir, ev.name) : dir;
    const bool is_dir = (ev.mask & IN_ISDIR) != 0;
    if (ev.mask & IN_CREATE) {
      debouncer.add(RawChange{RawChange::Kind::Create, path}, now);
      if (is_dir) add_new_dir(path);
    } else if (ev.mask & IN_MODIFY) {
      debouncer.add(RawChange{RawChange::Kind::Modify, path}, now);
    } else if (ev.mask & IN_DELETE) {
      debouncer.add(RawChange{RawChange::Kind::Remove, path}, now);
    } else if (ev.mask & IN_MOVED_FROM) {
      debouncer.add(RawChange{RawChange::Kind::RenameFrom, path, ev.cookie}, now);
      if (is_dir) {
        moved_dirs[ev.cookie] = path;
        moved_dirs_aged[ev.cookie] = false;
      }
    } else if (ev.mask & IN_MOVED_TO) {
      debouncer.add(RawChange{RawChange::Kind::RenameTo, path, ev.cookie}, now);
      if (is_dir) {
        const auto moved = moved_dirs.find(ev.cookie);
        if (moved != moved_dirs.end()) {
          rename_tree(moved->second, path);
          moved_dirs_aged.erase(ev.cookie);
          moved_dirs.erase(moved);
        } else {
          add_new_dir(path);  // moved in from outside
        }
      }
    }
  }

  // The watched folder itself is gone: the receiver hears of it as the removal of the root,
  // and the folder is watched again once something is back at its path.
  void lose_root(const std::string& root, bool deleted, Debouncer::Clock::time_point now) {
    errors.push_back(std::string("watched folder ") + (deleted ? "removed: " : "moved away: ") +
                     root);
    debouncer.add(RawChange{RawChange::Kind::Remove, root}, now);
    // Watches that moved away with it would report changes under paths that no longer exist.
    if (!deleted) forget_tree(root);
    if (std::find(lost_roots.begin(), lost_roots.end(), root) == lost_roots.end())
      lost_roots.push_back(root);
  }

  // A lost root that is a folder again is watched again and reported as created, along with
  // everything already in it.
  void find_lost_roots() {
    for (auto it = lost_roots.begin(); it != lost_roots.end();) {
      struct stat st;
      if (::stat(it->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || add_tree(*it, true, true) != 0) {
        ++it;
        continue;
      }
      debouncer.add(RawChange{RawChange::Kind::Create, *it}, Debouncer::Clock::now());
      it = lost_roots.erase(it);
    }
  }

  void add_new_dir(const std::string& path) {
    const int err = add_tree(path, true, false);
    if (err != 0 && err != ENOENT && err != ENOTDIR) {
      errors.push_back("watch(" + path + ") failed: " + os_error_text(err));
    }
  }

  // Folders moved out of the tree: their watches would report under stale paths.
  void expire_moves() {
    for (auto it = moved_dirs_aged.begin(); it != moved_dirs_aged.end();) {
      if (it->second) {
        forget_tree(moved_dirs[it->first]);
        moved_dirs.erase(it->first);
        it = moved_dirs_aged.erase(it);
      } else {
        it->second = true;
        ++it;
      }
    }
    debouncer.expire_unpaired();
  }
};

void run(std::shared_ptr<Shared> s) {
  alignas(inotify_event) char buf[64 * 1024];
  auto last_check = Debouncer::Clock::now();
  const int poll_ms = static_cast<int>(s->interval.count());
  while (!s->stop.load()) {
    pollfd pfd{s->fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, poll_ms);
    if (ready > 0) {
      std::lock_guard<std::mutex> lock(s->mutex);
      for (int i = 0; i < kReadsPerTurn && !s->stop.load(); ++i) {
        const ssize_t n = ::read(s->fd, buf, sizeof buf);
        if (n <= 0) break;  // EAGAIN: drained
        for (ssize_t off = 0; off < n;) {
          const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
          s->handle(*ev);
          off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
      }
      s->expire_moves();
      s->find_lost_roots();
    } else {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->expire_moves();
      s->find_lost_roots();
    }

    std::vector<std::string> errors;
    std::vector<ChangeEvent> events;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      errors.swap(s->errors);
      const auto now = Debouncer::Clock::now();
      if (s->debouncer.pending() > kMaxPending) {
        events = s->debouncer.take_all();
      } else if (now - last_check >= s->interval) {
        last_check = now;
        events = s->debouncer.take_quiet(now);
      }
    }
    if (s->stop.load()) break;
    if (!errors.empty() && s->handler.on_errors) s->handler.on_errors(errors);
    if (!events.empty() && s->handler.on_events) s->handler.on_events(events);
  }
}

class InotifyNotifier : public Notifier {
 public:
  explicit InotifyNotifier(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
    std::thread(run, shared_).detach();
  }
  ~InotifyNotifier() override { shared_->stop.store(true); }

  void watch(const std::string& path) override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    const int err = shared_->add_tree(path, false, true);
    if (err != 0) throw NotifierError(os_error_text(err));
    shared_->roots.push_back(path);
  }

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace

std::unique_ptr<Notifier> make_notifier(std::chrono::milliseconds debounce,
                                        NotifierHandler handler) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) throw NotifierError(os_error_text(errno));
  return std::make_unique<InotifyNotifier>(
      std::make_shared<Shared>(fd, debounce, std::move(handler)));
}

}  // namespace orvo
