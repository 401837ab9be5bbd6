// The one slot for the active notifier, shared by watcher_start and watcher_stop.
#pragma once

#include <memory>
#include <mutex>

#include "watcher/notifier.h"

namespace orvo {

class WatcherState {
 public:
  // Runs `f` with the slot (a std::unique_ptr<Notifier>&) while holding the lock.
  template <typename F>
  decltype(auto) with_slot(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(notifier_);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<Notifier> notifier_;
};

}  // namespace orvo
