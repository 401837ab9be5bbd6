// POSIX: the file commands' system steps.
#include "fs/file_primitives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "fs/file_ops.h"
#include "support/files.h"

namespace orvo {

std::int64_t mtime_ms_of(const struct timespec& mtime) {
  // 128 bits, as seconds times 10^9 leave the 64-bit range after about 292 years. Joining both
  // parts before dividing matters for times before 1970: -1 s and 999'500'000 ns make -500'000 ns
  // and so 0 ms, where converting each part alone would give -1.
  const __int128 nanos = static_cast<__int128>(mtime.tv_sec) * 1'000'000'000 + mtime.tv_nsec;
  return static_cast<std::int64_t>(nanos / 1'000'000);  // division truncates toward zero
}

namespace os {

namespace stdfs = std::filesystem;

bool name_taken(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

int modified_ms(const std::string& path, std::int64_t& mtime_ms) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno;
  mtime_ms = mtime_ms_of(st.st_mtim);
  return 0;
}

std::string read_stamped(const std::string& path, std::int64_t& mtime_ms) {
  struct stat st;
  // The stat is filled by read_file itself, not by a second lookup of the path.
  std::string content = read_file(path, &st);
  mtime_ms = mtime_ms_of(st.st_mtim);
  return content;
}

std::string parent_folder(const std::string& path) {
  return stdfs::path(path).parent_path().string();
}

int create_folders(const std::string& path) {
  std::error_code ec;
  // An existing folder makes this return false without setting an error, so the result is taken
  // from `ec`.
  stdfs::create_directories(path, ec);
  return ec.value();
}

int create_new_file(const std::string& path, bool& taken) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Set only on failure; on success `taken` keeps the caller's value, so callers start it at
    // false.
    taken = errno == EEXIST;
    return errno;
  }
  ::close(fd);
  return 0;
}

int remove_path(const std::string& path) {
  struct stat st;
  // lstat sends a link to a folder to unlink, and reports a missing path as an error, which
  // remove_all would count as success.
  if (::lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0 ? 0 : errno;
  // remove_all removes links inside as links and never follows them.
  std::error_code ec;
  stdfs::remove_all(path, ec);
  return ec.value();
}

int move_path(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace os
}  // namespace orvo
