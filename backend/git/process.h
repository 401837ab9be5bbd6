// Running a program as a child process and collecting everything it prints.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace orvo {

struct ProcessOptions {
  std::string cwd;                    // working directory of the child
  std::vector<std::string> env_set;   // "NAME=value" entries added to (or replacing in) ours
  std::chrono::milliseconds timeout;  // after this the child's process group is killed
};

struct ProcessResult {
  int exit_status = -1;  // the exit code, or -1 when killed by a signal
  bool timed_out = false;
  std::string out;  // raw bytes of standard output
  std::string err;  // raw bytes of standard error
};

// Starts `program` (looked up on the search path, no shell) with `args` after it, standard
// input at end of input, in a new session (no controlling terminal, so nothing can prompt
// there), and reads both output streams to the end while waiting for it to exit.
// Throws GitError Io when the program cannot be started.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options);

}  // namespace orvo
