// Windows: `orvo watch` runs until Ctrl+C or Ctrl+Break (or the console closes).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "cli/watch_cli.h"
#include "watcher/watcher.h"
#include "watcher/watcher_state.h"

namespace orvo {
namespace {

HANDLE stop_event = nullptr;

// Runs on a thread that Windows creates for the event, so it only signals and leaves watcher_stop
// to the waiting thread.
BOOL WINAPI on_console_event(DWORD) {
  ::SetEvent(stop_event);
  return TRUE;
}

}  // namespace

int run_watch_cli(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: orvo watch FOLDER\n");
    return 2;
  }
  std::string folder = args[0];
  std::replace(folder.begin(), folder.end(), '\\', '/');

  // Created before the handler is registered, because the handler signals it. Manual reset keeps
  // it signalled, so a Ctrl+C pressed during watcher_start makes the later wait return at once.
  stop_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
  WatcherState state;
  try {
    watcher_start(state, folder, [](const std::string&, const Json& payload) {
      const std::string line = payload.dump();
      std::fprintf(stdout, "%s\n", line.c_str());
      // Without the flush, output to a pipe would sit in the stdio buffer.
      std::fflush(stdout);
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  ::WaitForSingleObject(stop_event, INFINITE);
  watcher_stop(state);
  return 0;
}

}  // namespace orvo
