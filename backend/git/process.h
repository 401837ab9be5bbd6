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

// Starts `program` (found by find_program, no shell) with `args` after it, our environment
// with PATH cut down by child_search_path, standard input at end of input, in a new
// session (no controlling terminal, so nothing can prompt there), and reads both output
// streams to the end while waiting for it to exit. Throws GitError Io when the program is not
// found (program_not_found_text) or cannot be started.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options);

// The folders of `search_path` (PATH's form: entries separated by ":", on Windows by ";") that
// are absolute, in order: an empty entry, "." or any relative folder would mean the current
// folder, which is the workspace when git runs, where a planted `git` (or an `ssh` that git
// runs) would then be run. On Windows a folder is absolute with a drive and its root ("C:\")
// or as a share ("\\server\share"), and quotes in an entry are dropped. The rule both for
// finding a program and for the PATH a child gets.
std::vector<std::string> absolute_folders(std::string_view search_path);

// The PATH a child gets in place of `search_path`: its absolute_folders alone, since git hands
// PATH on to the programs it runs itself (ssh, a credential helper, a hook's shell). nullopt when
// none is left: the child then gets no PATH, since an empty one would mean the current folder
// again (without one, the system's own is used).
std::optional<std::string> child_search_path(std::string_view search_path);

// The executable file `program` names, looked up in the absolute_folders of `search_path`. A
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
