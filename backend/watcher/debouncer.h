// Collects raw change notifications per path and hands them over, reduced, once a path has
// been quiet for the timeout. Platform independent; driven by a notifier's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "watcher/notifier.h"

namespace orvo {

struct RawChange {
  enum class Kind { Create, Modify, Metadata, Access, Remove, RenameFrom, RenameTo };
  Kind kind;
  std::string path;
  std::uint32_t cookie = 0;  // pairs the two halves of a rename
};

class Debouncer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Debouncer(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  void add(const RawChange& change, Clock::time_point now);
  // Events of every path without a notification for the timeout, in the order they happened.
  std::vector<ChangeEvent> take_quiet(Clock::time_point now);
  // Everything pending, in order, quiet or not.
  std::vector<ChangeEvent> take_all();
  // Forgets the first halves of renames that found no second half in the call before this
  // one (moved out of the tree); they stay pending as one-path renames. Returns their paths.
  std::vector<std::string> expire_unpaired();
  std::size_t pending() const { return pending_; }

 private:
  struct Pending {
    std::uint64_t seq;
    ChangeEvent event;
    std::uint32_t cookie;  // non-zero only for an unpaired first half
  };
  struct Queue {
    std::vector<Pending> events;
    Clock::time_point last;
  };
  struct Unpaired {
    std::string path;
    bool aged = false;
  };

  void push(Queue& q, ChangeKind kind, std::vector<std::string> paths, std::uint64_t seq,
            std::uint32_t cookie = 0);
  std::vector<ChangeEvent> take(bool all, Clock::time_point now);

  std::chrono::milliseconds timeout_;
  std::unordered_map<std::string, Queue> queues_;
  std::unordered_map<std::uint32_t, Unpaired> unpaired_;
  std::uint64_t seq_ = 0;
  std::size_t pending_ = 0;
};

}  // namespace orvo
