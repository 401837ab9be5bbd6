// The error of every git command, and the text form of a libgit2 failure.
#pragma once

#include <stdexcept>
#include <string>

namespace orvo {

// A failed libgit2 call: its return code and what the library recorded for it.
struct LibGit2Error {
  int code = 0;   // the call's return value (GIT_ENOTFOUND, GIT_ERROR, ...)
  int klass = 0;  // git_error_t of the recorded error; 0 when none was recorded
  std::string message;

  // "{message}[; class=Name (n)][; code=Name (n)]"
  std::string text() const;
};

// Captures libgit2's last error for a call that returned `code` (< 0).
LibGit2Error last_libgit2_error(int code);

// Name of a libgit2 error class 1..34, or nullptr.
const char* libgit2_class_name(int klass);
// Name of a libgit2 error code that has one, or nullptr (the generic -1 has none).
const char* libgit2_code_name(int code);

class GitError : public std::runtime_error {
 public:
  enum class Kind { Git, Io, NotInRepository, OutsideWorkdir };

  static GitError git(const LibGit2Error& error) {
    return GitError(Kind::Git, "git error: " + error.text(), error.code);
  }
  // Throws the Git error for a libgit2 call that returned `code`.
  [[noreturn]] static void throw_last(int code) { throw git(last_libgit2_error(code)); }
  static GitError io(const std::string& cause) { return GitError(Kind::Io, "io error: " + cause); }
  static GitError not_in_repository(const std::string& path) {
    return GitError(Kind::NotInRepository, "path is not in any git repository: " + path);
  }
  static GitError outside_workdir(const std::string& path) {
    return GitError(Kind::OutsideWorkdir,
                    "path is outside the repository working directory: " + path);
  }

  Kind kind() const { return kind_; }
  // The libgit2 return code of a Git error; 0 for the other kinds.
  int code() const { return code_; }

 private:
  GitError(Kind kind, const std::string& text, int code = 0)
      : std::runtime_error(text), kind_(kind), code_(code) {}

  Kind kind_;
  int code_;
};

}  // namespace orvo
