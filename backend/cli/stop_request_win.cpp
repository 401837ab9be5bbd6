// Windows: the console's control events (Ctrl+C, Ctrl+Break, the console closing).
#include <windows.h>

#include "cli/stop_request.h"

namespace orvo {
namespace {

HANDLE stop_event = nullptr;

BOOL WINAPI on_console_event(DWORD) {
  ::SetEvent(stop_event);
  return TRUE;
}

}  // namespace

StopRequest::StopRequest() {
  stop_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

StopRequest::~StopRequest() {
  ::SetConsoleCtrlHandler(on_console_event, FALSE);
  ::CloseHandle(stop_event);
  stop_event = nullptr;
}

void StopRequest::wait() { ::WaitForSingleObject(stop_event, INFINITE); }

}  // namespace orvo
