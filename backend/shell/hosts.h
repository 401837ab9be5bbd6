// What the portable shell needs from a platform: the window, the system's dialogs and
// handlers, and the page. A host (GTK + WebKitGTK, Win32 + WebView2, the browser of `orvo
// serve`, the tests' fakes) implements these three; everything else lives in ShellCore.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace orvo::shell {

// Physical pixels.
struct Size {
  int width = 0;
  int height = 0;
};
struct Point {
  int x = 0;
  int y = 0;
};
struct Monitor {
  std::string name;
  Point position;
  Size size;
  double scale_factor = 1;
};

// The main window. Every function runs on the window's thread, except `post`.
class WindowOps {
 public:
  virtual ~WindowOps() = default;

  // Runs `task` on the window's thread after the tasks posted before it; callable from any
  // thread, never runs `task` inside the call.
  virtual void post(std::function<void()> task) = 0;

  virtual void show() = 0;
  virtual void destroy() = 0;  // ends the event loop
  virtual void close() = 0;    // a close request, as the system's close button makes one
  virtual void minimize() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual bool is_maximized() = 0;
  virtual bool is_visible() = 0;
  virtual void set_size(Size size) = 0;
  virtual void set_position(Point position) = 0;
  virtual Size outer_size() = 0;
  virtual Point outer_position() = 0;
  virtual double scale_factor() = 0;
  virtual std::vector<Monitor> monitors() = 0;
  // Starts moving the window with the pointer, from the press that began the drag.
  virtual void start_drag() = 0;
};

// What a native save dialog is asked to show.
struct SaveDialogOptions {
  struct Filter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
  };
  std::string title;
  std::string default_path;  // a file name, or a path whose folder the dialog opens in
  std::vector<Filter> filters;
};

// The chosen path, or nothing when the dialog was cancelled.
using DialogDone = std::function<void(std::optional<std::string> path)>;

// The system's dialogs and handlers. Window's thread; `done` is called there, later or at once.
class NativeDialogs {
 public:
  virtual ~NativeDialogs() = default;
  virtual void pick_folder(const std::string& title, DialogDone done) = 0;
  virtual void save_file(const SaveDialogOptions& options, DialogDone done) = 0;
  // Hands a URL of an allowed scheme to the system's handler; false when it could not.
  virtual bool open_url(const std::string& url) = 0;
  // Shows the folder holding `path` in the file manager; throws with the system's reason.
  virtual void reveal_path(const std::string& path) = 0;
  virtual void write_clipboard(const std::string& text) = 0;  // throws with the reason
};

// A call waiting for its answer is known to the page host by this number.
using CallId = std::uint64_t;

// One message from the page: a call by name with its arguments. Binary arguments (an
// export's bytes) arrive already decoded as the JSON binary `args.data`.
struct PageMessage {
  CallId id = 0;
  std::string name;
  Json args;  // an object or null
};

// The result as JSON text, or the one text the call rejected with.
struct Answer {
  bool ok = false;
  std::string text;
};

// The web page. Window's thread.
class PageHost {
 public:
  virtual ~PageHost() = default;
  virtual void answer(CallId id, const Answer& answer) = 0;
  // Delivers a batch of events: the JSON text of a list of [name, payload] pairs.
  virtual void deliver_events(const std::string& batch) = 0;
};

}  // namespace orvo::shell
