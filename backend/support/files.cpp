#include "support/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "support/os_error.h"

namespace orvo {
namespace {

// Closes a descriptor on every path out of a scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

[[noreturn]] void fail(FileError::Step step, const std::string& path, int code) {
  throw FileError(step, path, code, os_error_text(code));
}

[[noreturn]] void fail_read(const std::string& path, int code) {
  fail(FileError::Step::Read, path, code);
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes every byte, repeating partial writes and retrying interrupted ones.
void write_all(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(FileError::Step::Write, path, errno);
    }
    if (n == 0) throw FileError(FileError::Step::Write, path, 0, "failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The file a write to `target` replaces: the end of its chain of links, or `target` itself
// when it is no link or a link that leads nowhere.
std::string replaced_file(const std::string& target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  char* resolved = ::realpath(target.c_str(), nullptr);
  if (resolved == nullptr) return target;
  std::string out(resolved);
  ::free(resolved);
  return out;
}

std::string parent_folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Holds an exclusive lock on a folder while it lives, so that writers of that folder, in this
// process or another, take turns. A folder that cannot be opened is not locked: the write then
// fails on its own with the real cause.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_.get() < 0) return;
    while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }

 private:
  Descriptor fd_;  // closing it releases the lock
};

// The new file takes over the owner and the mode of the one it replaces. A change of owner is
// only open to a privileged process (or a group change to a member): failing it is no error.
void keep_owner_and_mode(int fd, const struct stat& old, const std::string& temp) {
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, -1, old.st_gid);
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) fail(FileError::Step::Create, temp, errno);
}

}  // namespace

bool FileError::missing() const { return code == ENOENT; }
bool FileError::too_large() const { return code == EFBIG; }

bool path_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

void read_file_into(std::string& out, const std::string& path, struct stat* opened,
                    std::uint64_t limit) {
  out.clear();
  // Non-blocking, so that opening a pipe returns at once instead of waiting for a writer.
  const Descriptor fd(open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) fail_read(path, errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail_read(path, errno);
  if (S_ISDIR(st.st_mode)) fail_read(path, EISDIR);
  if (!S_ISREG(st.st_mode)) throw FileError(FileError::Step::Read, path, 0, "not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > limit) fail_read(path, EFBIG);

  try {
    // One byte more than the size, so that the end is seen without growing the buffer.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
      if (got == out.size()) {  // the file grew while being read
        if (got > limit) fail_read(path, EFBIG);
        out.resize(std::min<std::uint64_t>(limit + 1, got + got / 2 + 4096));
      }
      const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail_read(path, errno);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got > limit) fail_read(path, EFBIG);
    out.resize(got);
  } catch (const std::bad_alloc&) {
    out = std::string();
    fail_read(path, ENOMEM);
  }
  if (opened != nullptr) *opened = st;
}

void write_atomically(const std::string& target, std::string_view temp_extension,
                      std::string_view bytes, mode_t new_file_mode) {
  const std::string file = replaced_file(target);
  const std::string temp = temp_sibling(file, temp_extension);
  const FolderLock lock(parent_folder(temp));

  // Whatever holds the temporary name now (a file left by a crash, or a link planted to
  // redirect the write) is removed, never written through.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) fail(FileError::Step::Create, temp, errno);
  Descriptor fd(open_retrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              new_file_mode));
  if (fd.get() < 0) fail(FileError::Step::Create, temp, errno);

  struct stat old;
  if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    keep_owner_and_mode(fd.get(), old, temp);
  write_all(fd.get(), bytes, temp);
  if (::fsync(fd.get()) != 0) fail(FileError::Step::Flush, temp, errno);
  if (::close(fd.release()) != 0) fail(FileError::Step::Flush, temp, errno);
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    FileError error(FileError::Step::Rename, target, errno, os_error_text(errno));
    error.temp = temp;
    throw error;
  }
}

void write_file(const std::string& path, std::string_view bytes) {
  const Descriptor fd(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) fail(FileError::Step::Create, path, errno);
  write_all(fd.get(), bytes, path);
}

}  // namespace orvo
