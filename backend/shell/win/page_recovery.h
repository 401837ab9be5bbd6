// What the window does when a process of its web view fails. The first failure recovers: the
// page loads again, or the browser starts again when its own process is gone. Another failure
// before the recovered page has loaded and run for a minute gives up: the user is told, and
// orvo opens in the user's browser instead, as without the runtime. A helper process that the
// web view starts again by itself (GPU, utilities, a frame's) and a page that stops answering
// for a while (it may be busy drawing a large model) change nothing.
#pragma once

#include <chrono>
#include <optional>

namespace orvo::shell {

enum class ViewFailure { browser_exited, page_exited, page_unresponsive, helper_exited };
enum class Recovery { none, reload, restart_browser, give_up };

class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kSettled{60};

  Recovery failed(ViewFailure failure, Clock::time_point now) {
    if (failure == ViewFailure::page_unresponsive || failure == ViewFailure::helper_exited)
      return Recovery::none;
    const bool settled = loaded_ && now - *loaded_ >= kSettled;
    if (recovered_ && !settled) return Recovery::give_up;
    recovered_ = true;
    loaded_.reset();
    return failure == ViewFailure::browser_exited ? Recovery::restart_browser : Recovery::reload;
  }
  // The page has finished loading.
  void loaded(Clock::time_point now) { loaded_ = now; }

 private:
  bool recovered_ = false;  // a recovery has run
  std::optional<Clock::time_point> loaded_;
};

}  // namespace orvo::shell
