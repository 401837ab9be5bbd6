// How a command-line tool that runs until stopped learns that it should stop: SIGINT or
// SIGTERM on Linux, Ctrl+C, Ctrl+Break or the console closing on Windows.
#pragma once

namespace orvo {

class StopRequest {
 public:
  // Starts listening; create it before any thread starts, so that only the waiting thread
  // takes the request.
  StopRequest();
  ~StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Blocks until a stop is requested.
  void wait();
};

}  // namespace orvo
