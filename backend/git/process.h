// Running a program as a child process and collecting everything it prints.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

struct ProcessOptions {
  // Working directory of the child. On Windows one of MAX_PATH characters or more is not
  // used (the child starts in the system folder): name it in the arguments too (git's -C).
  std::string cwd;
  std::vector<std::string> env_set;   // "NAME=value" entries added to (or replacing in) ours
  std::chrono::milliseconds timeout;  // after this the child's process group is killed
};

struct ProcessResult {
  int exit_status = -1;  // the exit code, or -1 when killed by a signal
  bool timed_out = false;
  std::string out;  // raw bytes of standard output
  std::string err;  // raw bytes of standard error
};

// Starts `program` (found by find_program, no shell) with `args` after it, standard input at
// end of input, in a new session (no controlling terminal, so nothing can prompt there), and
// reads both output streams to the end while waiting for it to exit.
// Throws GitError Io when the program is not found (program_not_found_text) or cannot be
// started.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options);

// The executable file `program` names, looked up in the folders of `search_path` (PATH's
// form) that are absolute: an empty entry, "." or any relative folder would mean the current
// folder, which is the workspace when git runs, where a planted `git` would then be run. A
// name with a folder in it is taken as it is. nullopt when no folder holds it.
// (POSIX: entries separated by ":"; the Windows build has its own lookup, with ".exe".)
std::optional<std::string> find_on_path(const std::string& program, std::string_view search_path);

// find_on_path with this process's PATH, looked up once per program and PATH value. Throws
// GitError Io with program_not_found_text when no folder holds it.
std::string find_program(const std::string& program);

// What a failed lookup says: "git was not found in any absolute folder of PATH".
inline std::string program_not_found_text(const std::string& program) {
  return program + " was not found in any absolute folder of PATH";
}

}  // namespace orvo
