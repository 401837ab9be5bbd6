// Shared state of the GTK window shell, private to backend/shell.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/lane_runner.h"
#include "watcher/watcher_state.h"

namespace orvo::shell {

// One call from the page waiting for its turn.
struct PendingCall {
  std::string command;
  Json args;
  WebKitScriptMessageReply* reply;  // owned reference
  JSCContext* js_context;           // owned reference; replies are built in it
};

// Answers a call and drops its references.
void answer_value(PendingCall& call, const Json& value);
void answer_json_text(PendingCall& call, const std::string& json);
void answer_error(PendingCall& call, const std::string& text);

struct Shell {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  const CommandTable* commands = nullptr;
  CommandContext* context = nullptr;

  // Backend commands run on the lanes of commands/command_lanes.h, off the window's thread;
  // `waiting` holds the calls not answered yet, by ticket. Main thread only, like everything
  // here but the event fields.
  std::unique_ptr<LaneRunner> runner;
  std::map<std::uint64_t, PendingCall> waiting;

  // Native dialogs open one at a time in arrival order, beside the commands (why: the
  // dialogs section of shell_calls.cpp).
  std::deque<PendingCall> dialogs;
  bool dialog_open = false;

  // What `app.launchTarget` answers: {folder, file} from the command line, or null.
  Json launch_target;

  // Events wait here until the page has loaded; any thread may add to it.
  std::mutex events_mutex;
  std::vector<std::pair<std::string, std::string>> pending_events;  // name, payload JSON
  bool flush_scheduled = false;
  bool page_loaded = false;

  // The last button press on the view, for window drags.
  GdkEvent* last_press = nullptr;
  // Answers for native dialogs from ORVO_DIALOG_ANSWERS (tests), one per line.
  bool scripted_dialogs = false;
  std::deque<std::string> dialog_answers;
};

// Queues an event for the page; safe from any thread.
void emit_event(Shell& shell, const std::string& name, const Json& payload);
// Delivers queued events if the page is ready (main thread).
void flush_events(Shell& shell);

// Answers one call of the page: one of the shell's own at once, or a command of the table
// in its turn on the worker.
void enqueue_call(Shell& shell, PendingCall call);

// Runs or queues one of the shell's own calls (window, dialogs, links, the launch target)
// on the main thread. Returns false, leaving `call` untouched, when the call is not one.
bool run_shell_call(Shell& shell, PendingCall& call);

// The app:// scheme that serves the embedded UI.
void register_app_scheme(WebKitWebContext* context);

// Opens http, https, mailto and tel links with the system; refuses other schemes.
bool open_external_url(const std::string& url);

}  // namespace orvo::shell
