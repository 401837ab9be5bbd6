#include "cli/stop_request.h"

#include <pthread.h>
#include <signal.h>

namespace orvo {
namespace {

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

// The stop signals are blocked before other threads start, so they inherit the mask and only
// the waiting thread takes them, in sigwait.
StopRequest::StopRequest() {
  const sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The signals stay blocked until the tool exits: a second Ctrl+C while it stops changes nothing.
StopRequest::~StopRequest() = default;

void StopRequest::wait() {
  const sigset_t set = stop_signals();
  int signal = 0;
  sigwait(&set, &signal);
}

}  // namespace orvo
