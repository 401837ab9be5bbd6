/*
 * Carries out the file operations with POSIX calls and turns failures into FsError, taking errno
 * or the support functions' FileError as the reason; file_stat returns an empty optional instead.
 * Creating a file or folder and renaming refuse a name that exists() finds taken, and missing
 * parent folders are made on the way. Times leave this code as whole milliseconds through
 * mtime_ms_of.
 */
#include "fs/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "fs/fs_error.h"
#include "support/files.h"
#include "support/utf8.h"

namespace orvo {
namespace {

namespace stdfs = std::filesystem;

// Whether the name is taken, by anything: a link that leads nowhere takes its name too.
bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void create_parent(const std::string& path) {
  const stdfs::path parent = stdfs::path(path).parent_path();
  if (parent.empty()) return;
  std::error_code ec;
  stdfs::create_directories(parent, ec);
  if (ec) throw FsError::io_errno(parent.string(), ec.value());
}

std::int64_t stat_mtime(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw FsError::io_errno(path, errno);
  return mtime_ms_of(st.st_mtim);
}

}  // namespace

std::int64_t mtime_ms_of(const struct timespec& mtime) {
  // Seconds times 10^9 exceeds 64 bits for far-off dates, hence 128. For -1 s plus 999,500,000 ns
  // the sum is -500,000 ns, which gives 0 ms; converting the parts separately would give -1000 +
  // 999 = -1.
  const __int128 nanos = static_cast<__int128>(mtime.tv_sec) * 1'000'000'000 + mtime.tv_nsec;
  return static_cast<std::int64_t>(nanos / 1'000'000);  // division truncates toward zero
}

FileContent file_read(const std::string& path) {
  FileContent result;
  struct stat st;
  try {
    result.content = read_file(path, &st);
  } catch (const FileError& e) {
    throw FsError::io(e);
  }
  if (!is_valid_utf8(result.content)) throw FsError::io(path, "stream did not contain valid UTF-8");
  result.mtime_ms = mtime_ms_of(st.st_mtim);
  return result;
}

std::optional<std::int64_t> file_stat(const std::string& path) {
  struct stat st;
  // Any failure, not just a missing file, gives an empty result. stat follows links, so the time
  // is the target's.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return mtime_ms_of(st.st_mtim);
}

std::int64_t file_write(const std::string& path, std::string_view content) {
  try {
    write_atomically(path, kDocumentTempExtension, content);
  } catch (const FileError& e) {
    throw FsError::io(e);
  }
  // Taken from the path after the write, so it matches what file_stat reports until the file
  // changes again.
  return stat_mtime(path);
}

void file_create(const std::string& path) {
  if (exists(path)) throw FsError::already_exists(path);
  create_parent(path);
  // O_EXCL: neither a file created meanwhile nor a link (even one that leads nowhere) is
  // opened; the new file is made right here or not at all.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == EEXIST) throw FsError::already_exists(path);
  if (fd < 0) throw FsError::io_errno(path, errno);
  ::close(fd);
}

void folder_create(const std::string& path) {
  // create_directories reports no error for a folder that is already there, so this check is what
  // refuses it.
  if (exists(path)) throw FsError::already_exists(path);
  std::error_code ec;
  stdfs::create_directories(path, ec);
  if (ec) throw FsError::io_errno(path, ec.value());
}

void file_write_binary(const std::string& path, const std::vector<std::uint8_t>& data) {
  create_parent(path);
  try {
    write_file(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  } catch (const FileError& e) {
    throw FsError::io(e);
  }
}

void path_delete(const std::string& path) {
  struct stat st;
  // lstat keeps a link to a folder from counting as a folder, so the link itself is unlinked and
  // its target stays.
  if (::lstat(path.c_str(), &st) != 0) throw FsError::io_errno(path, errno);
  if (S_ISDIR(st.st_mode)) {
    // remove_all removes links inside as links and never follows them.
    std::error_code ec;
    stdfs::remove_all(path, ec);
    if (ec) throw FsError::io_errno(path, ec.value());
  } else if (::unlink(path.c_str()) != 0) {
    throw FsError::io_errno(path, errno);
  }
}

void path_rename(const std::string& from, const std::string& to) {
  // rename() silently replaces an existing file, so a taken target is refused first.
  if (exists(to)) throw FsError::already_exists(to);
  create_parent(to);
  // A move to another file system fails with EXDEV; nothing is copied.
  if (::rename(from.c_str(), to.c_str()) != 0) throw FsError::io_errno(from, errno);
}

}  // namespace orvo
