// The GTK 3 + WebKitGTK 4.1 host of the shell: the window, the dialogs and the web view.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <string>

#include "shell/shell_core.h"

namespace orvo::shell {

// The undecorated main window, hidden until the page shows it. Reports its notifications to
// `events`; its content is whatever widget the host puts in.
class GtkWindowOps : public WindowOps {
 public:
  explicit GtkWindowOps(WindowEvents& events);
  GtkWindow* window() const { return window_; }
  // Remembers the last button press on `widget`, for window drags.
  void track_presses(GtkWidget* widget);

  void post(std::function<void()> task) override;
  void show() override;
  void destroy() override;
  void close() override;
  void minimize() override;
  void maximize() override;
  void unmaximize() override;
  bool is_maximized() override;
  bool is_visible() override;
  void set_size(Size size) override;
  void set_position(Point position) override;
  Size outer_size() override;
  Point outer_position() override;
  double scale_factor() override;
  std::vector<Monitor> monitors() override;
  void start_drag() override;

 private:
  int scale() const;

  WindowEvents& events_;
  GtkWindow* window_;
  GdkEvent* last_press_ = nullptr;
};

// GTK's native file choosers (the portal's where there is one) and the system's handlers.
// `parent` may be null (`orvo serve` has no window).
class GtkDialogs : public NativeDialogs {
 public:
  explicit GtkDialogs(GtkWindow* parent) : parent_(parent) {}
  void pick_folder(const std::string& title, DialogDone done) override;
  void save_file(const SaveDialogOptions& options, DialogDone done) override;
  bool open_url(const std::string& url) override;
  void reveal_path(const std::string& path) override;
  void write_clipboard(const std::string& text) override;

 private:
  GtkWindow* parent_;
};

struct WebKitOptions {
  bool automation = false;  // let WebKitWebDriver drive the view (end-to-end tests)
  bool software = false;    // draw without GL (no GPU, or asked for)
};

// The web view showing the embedded UI at app://main/, with the page's side of the bridge
// (page/bridge.js) injected. Replies use WebKit's own message replies.
class WebKitPage : public PageHost {
 public:
  // Starts loading the page at once: the web process starts while the window is built.
  WebKitPage(ShellCore& core, const WebKitOptions& options);
  WebKitWebView* view() const { return view_; }
  // Puts the view in the window.
  void place_in(GtkWindowOps& window);

  void answer(CallId id, const Answer& answer) override;
  void deliver_events(const std::string& batch) override;

 private:
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  struct Reply {
    WebKitScriptMessageReply* reply;  // owned reference
    JSCContext* context;              // owned reference; replies are built in it
  };

  ShellCore& core_;
  WebKitWebView* view_ = nullptr;
  std::map<CallId, Reply> replies_;
  CallId next_id_ = 1;
};

// Serves the UI compiled into the module (GResource /orvo/ui) at app://main/.
void register_app_scheme(WebKitWebContext* context);

// The embedded resource at `path` as text; throws when it is missing.
std::string load_resource_text(const char* path);

}  // namespace orvo::shell
