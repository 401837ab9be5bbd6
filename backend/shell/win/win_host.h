// The Win32 host of the shell: a frameless window with the system's resize borders, the
// system's dialogs, and the page in WebView2.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "shell/shell_core.h"

namespace orvo::shell {

// Tasks posted from any thread to a window's thread, run there in the order posted: each post
// sends the window kMessage, whose handler calls run (one message may run several tasks).
class PostedTasks {
 public:
  static constexpr UINT kMessage = WM_APP + 1;
  void post(HWND hwnd, std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    PostMessageW(hwnd, kMessage, 0, 0);
  }
  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

// The main window: undecorated (the page draws its title bar) but with the system's resize
// borders, snapping and shadow; per-monitor DPI aware; hidden until the page shows it.
class Win32Window : public WindowOps {
 public:
  explicit Win32Window(WindowEvents& events);
  ~Win32Window() override;
  HWND hwnd() const { return hwnd_; }
  // The page's host is told the client area's size (content bounds) on every change.
  void on_content_resized(std::function<void(RECT)> callback) {
    content_resized_ = std::move(callback);
  }
  RECT content_bounds() const;
  // Runs the message loop until the window is destroyed.
  void run();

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
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  LRESULT hit_test(LPARAM l) const;
  int border() const;  // the resize border's width, in physical pixels

  WindowEvents& events_;
  HWND hwnd_ = nullptr;
  std::function<void(RECT)> content_resized_;
  bool maximize_on_show_ = false;
  bool was_maximized_ = false;
  PostedTasks tasks_;
};

// The system's folder picker and save dialog (IFileOpenDialog, IFileSaveDialog), links and
// folders handed to the shell, the clipboard. `owner` may be null (`orvo serve`).
class Win32Dialogs : public NativeDialogs {
 public:
  explicit Win32Dialogs(HWND owner) : owner_(owner) {}
  void pick_folder(const std::string& title, DialogDone done) override;
  void save_file(const SaveDialogOptions& options, DialogDone done) override;
  bool open_url(const std::string& url) override;
  void reveal_path(const std::string& path) override;
  void write_clipboard(const std::string& text) override;

 private:
  HWND owner_;
};

// The page's side on WebView2; created by start_webview2 once the runtime answers.
class WebView2Page;

// Where the WebView2 loader was looked for and why the window cannot use it.
struct WebView2Failure {
  std::string reason;
};

// Starts WebView2 in `window` with its profile in `user_data`; calls `ready` with the page
// host, or `failed` when the runtime or its loader is missing (on the window's thread).
void start_webview2(Win32Window& window, ShellCore& core, const std::wstring& user_data,
                    std::function<void(PageHost&)> ready,
                    std::function<void(const WebView2Failure&)> failed);

// The UI compiled into the executable's resources, by path ("/index.html"), the page's
// bridge script, and Microsoft's WebView2Loader.dll where the build carries it.
std::optional<std::string> ui_resource(const std::string& path);
std::string bridge_resource();
std::optional<std::string> loader_resource();

}  // namespace orvo::shell
