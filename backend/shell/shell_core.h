// The shell every host shares: the page's calls, the command lanes, the dialog queue and
// the event batches. A host owns the window, the dialogs and the page (hosts.h), hands
// ShellCore each message of the page and reports the window's notifications to it.
//
// Threads: everything here runs on the window's thread except `emit`, which any thread may
// call (the watcher's, the lanes'). The shell's own calls answer at once, even while a
// command runs. Backend commands run on the lanes of commands/lane_runner.h: a command waits
// only for those it must (its lane, and for git and scans the file writes before it), so a
// hung git query never holds up a save, while the window keeps painting, moving, resizing
// and answering its own calls. Native dialogs open one at a time in arrival
// order, beside the commands (an autosave is not held up by a Save dialog left open).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/launch_target.h"
#include "app/paths.h"
#include "commands/command_table.h"
#include "commands/lane_runner.h"
#include "shell/hosts.h"
#include "shell/page_protocol.h"
#include "watcher/watcher_state.h"

namespace orvo::shell {

// The window's notifications, in the host's words; ShellCore turns them into the page's
// events.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void window_moved(Point position) = 0;
  virtual void window_resized(Size size) = 0;
  virtual void window_maximized(bool maximized) = 0;
  virtual void window_focused(bool focused) = 0;
  // The system or the page asks to close. Returns true when the page was asked (it saves and
  // then destroys the window), false when there is no page to ask: the host closes at once.
  virtual bool window_close_requested() = 0;
};

struct ShellSetup {
  const AppPaths& paths;
  const CommandTable& commands;
  std::optional<LaunchTarget> launch;
  HostKind host = HostKind::window;  // the calls it refuses: page_protocol.h
};

class ShellCore : public WindowEvents {
 public:
  explicit ShellCore(const ShellSetup& setup);
  ShellCore(const ShellCore&) = delete;
  ShellCore& operator=(const ShellCore&) = delete;
  ~ShellCore() override;

  // Connects the hosts; before any other call. They must outlive the core's use of them.
  void attach(WindowOps& window, NativeDialogs& dialogs, PageHost& page);

  // One message of the page (window's thread).
  void receive(PageMessage message);

  // The page started loading (events wait) or has loaded (events flow).
  void page_loading();
  void page_loaded();

  // Queues an event for the page; any thread. A burst reaches the page as one batch, after
  // the answers and events posted before it.
  void emit(const std::string& name, const Json& payload);

  // Lets a running command finish, for up to LaneRunner::kStopGrace, and drops the ones not
  // started (window's thread, at exit).
  void stop();

  CommandContext& context() { return *context_; }

  // WindowEvents
  void window_moved(Point position) override;
  void window_resized(Size size) override;
  void window_maximized(bool maximized) override;
  void window_focused(bool focused) override;
  bool window_close_requested() override;

 private:
  LaneRunner& runner();
  void open_next_dialog();
  void answer_dialog(CallId id, const std::optional<std::string>& path);
  bool scripted_dialog(const PageMessage& message);
  void flush_events();

  const CommandTable& commands_;
  std::unique_ptr<CommandContext> context_;
  WatcherState watcher_;
  Json launch_target_;
  HostKind host_kind_;
  Json host_;
  WindowOps* window_ = nullptr;
  NativeDialogs* dialogs_ = nullptr;
  PageHost* page_ = nullptr;

  // Main thread only.
  std::map<std::uint64_t, CallId> commands_waiting_;  // by the lanes' ticket
  std::deque<PageMessage> dialogs_waiting_;
  bool dialog_open_ = false;
  // Answers for native dialogs from ORVO_DIALOG_ANSWERS (tests), one per line.
  bool scripted_dialogs_ = false;
  std::deque<std::string> dialog_answers_;

  // Events wait here until the page has loaded; any thread may add to them.
  std::mutex events_mutex_;
  std::vector<std::pair<std::string, std::string>> pending_events_;  // name, payload JSON
  bool flush_scheduled_ = false;
  bool page_loaded_ = false;

  // Last: stopped first, while the fields its commands use still exist.
  std::unique_ptr<LaneRunner> runner_;
};

// The JSON text of an answer's result.
std::string json_text(const Json& value);

}  // namespace orvo::shell
