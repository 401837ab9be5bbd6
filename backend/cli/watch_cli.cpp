/*
 * Watches one folder from the command line, printing each event's payload to stdout until a stop
 * is requested, and returns 2 for wrong usage, 1 when starting throws and 0 after a requested
 * stop.
 */
#include "cli/watch_cli.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>

#include "cli/stop_request.h"
#include "watcher/watcher.h"
#include "watcher/watcher_state.h"

namespace orvo {

int run_watch_cli(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: orvo watch FOLDER\n");
    return 2;
  }
  std::string folder = args[0];
  std::replace(folder.begin(), folder.end(), '\\', '/');

  // Must stay ahead of watcher_start: StopRequest has to exist before any thread starts.
  StopRequest stop;
  WatcherState state;
  try {
    watcher_start(state, folder, [](const std::string&, const Json& payload) {
      const std::string line = payload.dump();
      std::fprintf(stdout, "%s\n", line.c_str());
      std::fflush(stdout);
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  stop.wait();
  watcher_stop(state);
  return 0;
}

}  // namespace orvo
