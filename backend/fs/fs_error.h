// The error of the file commands, the folder scan and the search.
#pragma once

#include <stdexcept>
#include <string>

#include "support/files.h"
#include "support/os_error.h"

namespace orvo {

class FsError : public std::runtime_error {
 public:
  enum class Kind { NotADirectory, AlreadyExists, Io };

  static FsError not_a_directory(const std::string& path) {
    return FsError(Kind::NotADirectory, "path is not a directory: " + path);
  }
  static FsError already_exists(const std::string& path) {
    return FsError(Kind::AlreadyExists, "file already exists: " + path);
  }
  static FsError io(const std::string& path, const std::string& cause) {
    return FsError(Kind::Io, "io error reading " + path + ": " + cause);
  }
  static FsError io_errno(const std::string& path, int code) {
    return io(path, os_error_text(code));
  }
  // A failure of the shared file helpers, naming the path they name.
  static FsError io(const FileError& e) { return io(e.path, e.cause); }

  Kind kind() const { return kind_; }

 private:
  FsError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind_;
};

}  // namespace orvo
