// `orvo serve` on Windows: the thread's message loop is the shell's thread, the system's
// dialogs are the native dialogs, the browser is the system's default.
#include <objbase.h>
#include <windows.h>
// After windows.h.
#include <shlwapi.h>

#include <iostream>

#include "shell/serve/app_window.h"
#include "shell/serve/serve_host.h"
#include "shell/serve/socket.h"
#include "shell/win/win_host.h"
#include "shell/window_shell.h"
#include "support/wide_text.h"

namespace orvo {
namespace {
// The thread's message loop as the shell's thread for `orvo serve`: a message-only window
// receives the posted tasks.
class MessageLoop {
 public:
  MessageLoop() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> LRESULT {
      if (message == shell::PostedTasks::kMessage) {
        auto* self = reinterpret_cast<MessageLoop*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self) self->tasks_.run();
        return 0;
      }
      return DefWindowProcW(hwnd, message, w, l);
    };
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"orvo.serve";
    RegisterClassExW(&window_class);
    hwnd_ = CreateWindowExW(0, L"orvo.serve", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            window_class.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    thread_ = GetCurrentThreadId();
  }
  void post(std::function<void()> task) { tasks_.post(hwnd_, std::move(task)); }
  void quit() { PostThreadMessageW(thread_, WM_QUIT, 0, 0); }
  void run() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

 private:
  HWND hwnd_;
  DWORD thread_;
  shell::PostedTasks tasks_;
};

class ResourceAssets : public serve::AssetSource {
 public:
  std::optional<std::string> ui_file(const std::string& path) override {
    return shell::ui_resource(path);
  }
  std::string bridge_script() override { return shell::bridge_resource(); }
};

MessageLoop* serving = nullptr;

// The default browser's app window on the address where it offers one (Edge, Chrome, …).
bool open_app_window(const std::string& url) {
  wchar_t executable[MAX_PATH * 4];
  DWORD size = static_cast<DWORD>(std::size(executable));
  if (AssocQueryStringW(ASSOCF_IS_PROTOCOL, ASSOCSTR_EXECUTABLE, L"http", L"open", executable,
                        &size) != S_OK)
    return false;
  const auto command = serve::app_window_command(narrow(executable), url);
  if (!command) return false;
  std::wstring line;
  for (const std::string& arg : *command) append_command_argument(line, wide(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(wide(command->front()).c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

void run_serve(const AppPaths& paths, const CommandTable& commands, const ServeOptions& options) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Everything lives until the process ends: the watcher and the connections may still post.
  auto* loop = new MessageLoop();
  auto* core = new shell::ShellCore({paths, commands, options.launch, shell::HostKind::browser});
  auto* window =
      new serve::BrowserWindow([loop](std::function<void()> task) { loop->post(std::move(task)); });
  auto* dialogs = new shell::Win32Dialogs(nullptr);
  auto* assets = new ResourceAssets();
  auto* page = new serve::SocketPage(*core, *window, *assets, serve::random_token());
  core->attach(*window, *dialogs, *page);
  serve::HttpServer server(options.port, *page);
  page->set_port(server.port());
  const std::string url = page->url();
  std::cout << url << std::endl;
  // The browser's command line is anyone's to read: it gets a launch code, not the token.
  if (options.open_browser && !open_app_window(page->launch_url()) &&
      !dialogs->open_url(page->launch_url()))
    std::cerr << "orvo serve: could not open a browser; open the address above" << std::endl;
  serving = loop;
  SetConsoleCtrlHandler(
      [](DWORD) -> BOOL {
        serving->quit();
        return TRUE;
      },
      TRUE);
  loop->run();
  server.stop();
  core->stop();
}

}  // namespace orvo
