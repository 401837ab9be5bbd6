// The window on Win32 + WebView2. Without the WebView2 runtime (or its loader) the user is
// told where to get it and the IDE opens in the browser instead (`orvo serve`).
#include <objbase.h>
#include <windows.h>

#include <cstdlib>
#include <iostream>

#include "shell/win/win_host.h"
#include "shell/window_shell.h"
#include "support/wide_text.h"

namespace orvo {
namespace {
constexpr const char* kRuntimeDownload = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

// Tells the user, on standard error and (unless a test answers the dialogs) in a message box.
void explain_fallback(const shell::WebView2Failure& failure) {
  const std::string text = "orvo draws its window with the Microsoft Edge WebView2 Runtime, but " +
                           failure.reason +
                           ".\n\nThe runtime is free from Microsoft: " + kRuntimeDownload +
                           "\n\norvo now opens in your web browser instead.";
  std::cerr << "orvo: " << text << std::endl;
  if (!std::getenv("ORVO_DIALOG_ANSWERS"))
    MessageBoxW(nullptr, wide(text).c_str(), L"orvo", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void run_window_shell(const AppPaths& paths, const CommandTable& commands,
                      const ShellOptions& options) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // The shell lives until the process ends: the watcher thread may still emit into it.
  auto* core = new shell::ShellCore({paths, commands, options.launch});
  auto* window = new shell::Win32Window(*core);
  auto* dialogs = new shell::Win32Dialogs(window->hwnd());
  std::optional<shell::WebView2Failure> failure;
  shell::start_webview2(
      *window, *core, paths.config_dir.wstring() + L"\\WebView2",
      [core, window, dialogs](shell::PageHost& page) { core->attach(*window, *dialogs, page); },
      [&failure, window](const shell::WebView2Failure& why) {
        failure = why;
        window->destroy();
      });
  window->run();
  core->stop();
  if (!failure) return;
  explain_fallback(*failure);
  run_serve(paths, commands, {options.launch, 0, true});
}

}  // namespace orvo
