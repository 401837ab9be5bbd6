// The error of the file commands, the folder scan and the search.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace orvo {

// "{message} (os error {code})" for an errno value.
inline std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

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

  Kind kind() const { return kind_; }

 private:
  FsError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind_;
};

}  // namespace orvo
