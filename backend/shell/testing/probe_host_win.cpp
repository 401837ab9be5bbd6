// The probe's window on Windows: the Win32 host's window, without WebView2 in it.
#include <objbase.h>

#include <chrono>
#include <stdexcept>

#include "shell/testing/probe_host.h"
#include "shell/win/win_host.h"

namespace orvo::shell::testing {

ProbeHost make_probe_host(WindowEvents& events) {
  // The system's dialogs are COM objects of this thread, as in orvo.exe.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  auto window = std::make_unique<Win32Window>(events);
  auto dialogs = std::make_unique<Win32Dialogs>(window->hwnd());
  return {std::move(window), std::move(dialogs),
          [](const std::function<bool()>& done, int limit_ms) {
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
            while (!done()) {
              if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("nothing happened in time");
              MSG message;
              if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
              } else {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
              }
            }
          }};
}

}  // namespace orvo::shell::testing
