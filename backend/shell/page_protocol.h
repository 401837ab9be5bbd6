// The protocol between the page and the shell, written down once: the shell's own calls
// with their arguments and results, and the events. Backend commands (the command table) are
// the other calls the page makes; every host carries both over its own transport.
//
// The messages, on every transport:
//   page -> shell   {"id": N, "cmd": NAME, "args": {...} | null, "bytes": BASE64?}
//                   `bytes`, when present, becomes the argument `data` as binary (an export's
//                   bytes; a JSON list of numbers would be many times larger)
//   shell -> page   {"id": N, "ok": RESULT} | {"id": N, "error": TEXT}
//                   {"events": [[NAME, PAYLOAD], ...]}   in the order they were emitted
// A host whose channel answers a message by itself (WebKitGTK's replies) may leave out the
// ids and the answer envelope.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/args.h"
#include "shell/hosts.h"

namespace orvo::shell {

// The JSON form of an argument, a result or an event payload.
enum class Shape {
  none,  // null
  boolean,
  integer,
  number,
  text,
  path,           // an absolute path, "/" or "\\" as separators
  size,           // {width, height}, integers
  position,       // {x, y}, integers
  monitors,       // [{name, position, size, scaleFactor}]
  path_or_null,   // a chosen path, or null when cancelled
  launch_target,  // {folder, file | null} or null
  host,           // {kind: "window" | "browser", nativeDialogs: boolean}
  save_options,   // {title?, defaultPath?, filters?: [{name, extensions: [text]}]}
  fs_changes,     // [{path, kind}]
};

struct ArgumentSpec {
  const char* key;
  Shape shape;
  bool optional = false;
};

// What one call needs from the hosts.
struct CallScope {
  WindowOps& window;
  NativeDialogs& dialogs;
  const Json& launch_target;
  const Json& host;  // what `app.host` answers
};

// Answers at once on the window's thread; throws CommandError to refuse.
using ImmediateCall = std::function<Json(CallScope&, const Args&)>;
// A native dialog: reads (and refuses) its arguments at once, then returns what opens it;
// dialogs open one at a time, `done` when one closes.
using DialogOpener = std::function<void(DialogDone done)>;
using DialogCall = std::function<DialogOpener(CallScope&, const Args&)>;

// What a call needs of its host beyond the page: a host without it refuses the call.
enum class Need {
  nothing,
  placement,  // the window's real size and place on the screen
  desktop,    // the system's dialogs, handlers and clipboard (a display)
};

struct PageCallSpec {
  const char* name;
  std::vector<ArgumentSpec> arguments;
  Shape result;
  std::variant<ImmediateCall, DialogCall> run;
  Need needs = Need::nothing;
};

// The hosts the page runs on. A host refuses each call it has no means for, before anything
// runs, with the one text declared for what it lacks (the page reads `app.host` and does not
// ask for them there); every other call answers with its result's shape on every host.
enum class HostKind {
  window,            // the IDE's own window (GTK, Win32)
  browser,           // `orvo serve` on a desktop: the browser sizes and places its window
  headless_browser,  // `orvo serve` without a display: neither placement nor a desktop
};

struct HostProfile {
  HostKind kind;
  const char* name;  // what `app.host` answers as its `kind`
  std::vector<Need> lacks;
};
const HostProfile& host_profile(HostKind kind);
// What `app.host` answers: {kind, nativeDialogs}.
Json host_json(HostKind kind);
// The text `host` refuses `call` with, or nothing when it runs the call.
std::optional<std::string> refusal(HostKind host, const PageCallSpec& call);

// The shell's own calls, by name order of their groups: window.*, dialog.*, shell.*,
// clipboard.*, app.*, console.*.
const std::vector<PageCallSpec>& page_calls();
const PageCallSpec* find_page_call(const std::string& name);

struct EventSpec {
  const char* name;
  Shape payload;
};

// The events the page may receive. The window's notifications are emitted by ShellCore's
// WindowEvents; "workspace:fs-change" by the watcher.
const std::vector<EventSpec>& page_events();

namespace event {
inline constexpr const char* moved = "window:moved";
inline constexpr const char* resized = "window:resized";
inline constexpr const char* maximized = "window:maximized";
inline constexpr const char* focus = "window:focus";
inline constexpr const char* close_requested = "window:close-requested";
}  // namespace event

// Whether `value` has the JSON form `shape` (the tests check every answer with it).
bool shape_matches(Shape shape, const Json& value);

Json size_json(Size size);
Json position_json(Point position);

// The schemes a link may be handed to the system with.
bool is_external_url(const std::string& url);
// The URL with every byte that may not stand in a URL as it is (spaces, quotes, controls,
// non-ASCII) percent-encoded, so the system reads it as one URL and never as a command line
// or a file name.
std::string encode_url(const std::string& url);

}  // namespace orvo::shell
