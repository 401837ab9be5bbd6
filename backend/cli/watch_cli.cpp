#include "cli/watch_cli.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>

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

  // Block the stop signals before the notifier's thread starts, so it inherits the mask and
  // only this thread takes them, in sigwait.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  WatcherState state;
  try {
    watcher_start(state, folder, [](const std::string&, const Json& payload) {
      const std::string line = payload.dump();
      std::fprintf(stdout, "%s\n", line.c_str());
      std::fflush(stdout);
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    pthread_sigmask(SIG_UNBLOCK, &stop_signals, nullptr);
    return 1;
  }

  int signal = 0;
  sigwait(&stop_signals, &signal);
  watcher_stop(state);
  return 0;
}

}  // namespace orvo
