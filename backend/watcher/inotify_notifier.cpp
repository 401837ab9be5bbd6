// The Linux notifier's system side: inotify with one watch per folder, added as folders appear,
// its events turned into WatchRecords (notifier_policy.h decides what they mean).
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "fs/folder_scan.h"
#include "support/os_error.h"
#include "watcher/notifier_policy.h"

namespace orvo {
namespace {

// Neither attribute nor access events are requested, so no Metadata or Access change comes from
// here. IN_EXCL_UNLINK silences files that are already deleted but still held open.
constexpr std::uint32_t kMask = IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK;
// Reads per turn, so the quiet check still runs during a continuous burst.
constexpr int kReadsPerTurn = 16;

// Strictly below: the separator test keeps "/w/ab" from counting as below "/w/a", and the size
// test makes that index valid.
bool is_below(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         path[dir.size()] == '/';
}

// The kernel names a folder only by watch descriptor, so everything here rests on wd_paths_
// holding each watch's current path. Records are built from it, and folder moves must rewrite it.
class Inotify : public WatchSystem {
 public:
  explicit Inotify(int fd) : fd_(fd) {}
  ~Inotify() override { ::close(fd_); }

  int watch_root(const std::string& root) override {
    if (const int code = add_watch(root, kMask); code != 0) return code;
    // Roots are never dropped from the list, so one that was lost and is watched again must not be
    // entered twice.
    if (std::find(roots_.begin(), roots_.end(), root) == roots_.end()) roots_.push_back(root);
    return 0;
  }

  bool watches_each_folder() const override { return true; }

  int watch_found(const std::string& folder) override {
    // The entry may have been replaced by a link or file since it was seen; these flags then make
    // the call fail with ENOTDIR instead of watching something outside the tree.
    const int code = add_watch(folder, kMask | IN_DONT_FOLLOW | IN_ONLYDIR);
    return code == ENOENT || code == ENOTDIR ? 0 : code;  // vanished meanwhile
  }

  void wait(std::chrono::milliseconds timeout) override {
    // The result is not needed: after a timeout, a signal or new data the turn runs alike, and
    // read() copes with an empty queue.
    pollfd pfd{fd_, POLLIN, 0};
    ::poll(&pfd, 1, static_cast<int>(timeout.count()));
  }

  void read(std::vector<WatchRecord>& out) override {
    for (int i = 0; i < kReadsPerTurn; ++i) {
      const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
      if (n <= 0) break;  // EAGAIN: drained
      for (ssize_t off = 0; off < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buffer_ + off);
        handle(*ev, out);
        // `len` counts the name's padding too, so this lands on the next header: a 16-byte header
        // with `len` 16 advances 32 bytes.
        off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
  }

  // Folders moved out of the tree: their watches would report under stale paths.
  void end_turn() override {
    // The second half of a move may only arrive with the next turn's read. An entry is therefore
    // marked at the end of its first turn and dropped at the end of the second.
    for (auto it = moved_dirs_aged_.begin(); it != moved_dirs_aged_.end();) {
      if (it->second) {
        forget_tree(moved_dirs_[it->first]);
        moved_dirs_.erase(it->first);
        it = moved_dirs_aged_.erase(it);
      } else {
        it->second = true;
        ++it;
      }
    }
  }

 private:
  int add_watch(const std::string& dir, std::uint32_t mask) {
    const int wd = ::inotify_add_watch(fd_, dir.c_str(), mask);
    if (wd < 0) return errno;
    // Adding a folder that is already watched returns its existing descriptor, so this then
    // replaces the path.
    wd_paths_[wd] = dir;
    return 0;
  }

  void forget_tree(const std::string& dir) {
    for (auto it = wd_paths_.begin(); it != wd_paths_.end();) {
      if (it->second == dir || is_below(it->second, dir)) {
        ::inotify_rm_watch(fd_, it->first);
        // Events still queued for the removed watch, its IN_IGNORED included, no longer find a
        // path and are skipped by handle().
        it = wd_paths_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Watches follow the folder itself through a move, so only paths change: from "/w/a" to "/w/b",
  // "/w/a/x" becomes "/w/b" + "/x".
  void rename_tree(const std::string& from, const std::string& to) {
    for (auto& [wd, p] : wd_paths_) {
      if (p == from) {
        p = to;
      } else if (is_below(p, from)) {
        p = to + p.substr(from.size());
      }
    }
  }

  // A folder that appeared: watched, and what it holds reported, as it may have been filled
  // before its watch existed.
  void add_new_dir(const std::string& path, std::vector<WatchRecord>& out) {
    // Watching comes before listing: an entry created in between may be reported twice, but in the
    // reverse order it could be missed.
    if (const int code = watch_found(path); code != 0) {
      out.push_back(WatchRecord::about(WatchRecord::Kind::WatchFailed, path, code));
      return;
    }
    walk_tree(*this, path, true, out);
  }

  void handle(const inotify_event& ev, std::vector<WatchRecord>& out) {
    using Kind = RawChange::Kind;
    // Must precede the lookup, as an overflow event carries descriptor -1, which belongs to no
    // folder.
    if (ev.mask & IN_Q_OVERFLOW) {
      for (const std::string& root : roots_)
        out.push_back(WatchRecord::about(WatchRecord::Kind::ChangesLost, root));
      return;
    }
    const auto found = wd_paths_.find(ev.wd);
    if (found == wd_paths_.end()) return;
    // A copy, because forget_tree() below erases the entry it comes from.
    const std::string dir = found->second;
    if (ev.mask & IN_IGNORED) {
      wd_paths_.erase(found);
      return;
    }
    if (ev.mask & IN_UNMOUNT) {
      out.push_back(WatchRecord::about(WatchRecord::Kind::Unmounted, dir));
      return;
    }
    if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
      // Other folders are reported by their parent's watch.
      if (std::find(roots_.begin(), roots_.end(), dir) == roots_.end()) return;
      if (ev.mask & IN_DELETE_SELF) {
        out.push_back(WatchRecord::about(WatchRecord::Kind::RootRemoved, dir));
      } else {
        // Watches that moved away with it would report changes under paths that no longer exist.
        forget_tree(dir);
        out.push_back(WatchRecord::about(WatchRecord::Kind::RootMovedAway, dir));
      }
      return;
    }
    const std::string path = ev.len > 0 ? join_path(dir, ev.name) : dir;
    const bool is_dir = (ev.mask & IN_ISDIR) != 0;
    if (ev.mask & IN_CREATE) {
      out.push_back(WatchRecord::changed({Kind::Create, path}));
      if (is_dir) add_new_dir(path, out);
    } else if (ev.mask & IN_MODIFY) {
      out.push_back(WatchRecord::changed({Kind::Modify, path}));
    } else if (ev.mask & IN_DELETE) {
      out.push_back(WatchRecord::changed({Kind::Remove, path}));
    } else if (ev.mask & IN_MOVED_FROM) {
      out.push_back(WatchRecord::changed({Kind::RenameFrom, path, ev.cookie}));
      if (is_dir) {
        moved_dirs_[ev.cookie] = path;
        moved_dirs_aged_[ev.cookie] = false;
      }
    } else if (ev.mask & IN_MOVED_TO) {
      out.push_back(WatchRecord::changed({Kind::RenameTo, path, ev.cookie}));
      if (is_dir) {
        const auto moved = moved_dirs_.find(ev.cookie);
        if (moved != moved_dirs_.end()) {
          rename_tree(moved->second, path);
          moved_dirs_aged_.erase(ev.cookie);
          // Erased last, since rename_tree() reads the old path from this entry.
          moved_dirs_.erase(moved);
        } else {
          add_new_dir(path, out);  // moved in from outside
        }
      }
    }
  }

  const int fd_;
  std::unordered_map<int, std::string> wd_paths_;
  std::vector<std::string> roots_;
  std::unordered_map<std::uint32_t, std::string> moved_dirs_;  // cookie -> old folder path
  std::unordered_map<std::uint32_t, bool> moved_dirs_aged_;
  // Aligned because read() casts positions in it to inotify_event.
  alignas(inotify_event) char buffer_[64 * 1024];
};

}  // namespace

std::unique_ptr<Notifier> make_notifier(std::chrono::milliseconds debounce,
                                        NotifierHandler handler) {
  // Non-blocking, since read() drains the queue under the notifier's lock and must stop at EAGAIN.
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) throw NotifierError(os_error_text(errno));
  return make_system_notifier(debounce, std::move(handler), std::make_unique<Inotify>(fd));
}

}  // namespace orvo
