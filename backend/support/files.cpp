/*
 * Reads whole regular files into memory and supplies the POSIX steps from which a file replacement
 * is built. Reading throws FileError, whereas the functions in os return 0 or an errno value and
 * leave the wording to their caller. An OutFile owns its descriptor from creation until close or
 * destruction. For a replacement the order matters: remove_stale has to precede create_new, which
 * refuses an existing name, and flush has to precede replace_file, or the new name could refer to
 * bytes not yet on disk.
 */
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

#include "support/files_os.h"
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

// "/a/b.json" gives "/a", "/b.json" gives "/", and a bare "b.json" gives ".", so the result can
// always be opened as a folder.
std::string parent_folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool FileError::missing() const { return code == ENOENT; }
bool FileError::too_large() const { return code == EFBIG; }

// False for any failure of stat, so a dangling link or a folder that may not be searched also
// counts as absent.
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
  // The checks go through the descriptor, not the path, so they concern the very file that is read
  // even if the name is replaced meanwhile.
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
        // A 100-byte file starts with 101 bytes of room; if all are filled, the buffer grows to
        // 101 + 50 + 4096 = 4247. The cap of limit + 1 leaves at least one free byte, so a read of
        // 0 means the end and an excess byte is noticed.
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
    // Assigning a new string gives the storage back, which clear() need not do, before the error's
    // own strings are built.
    out = std::string();
    fail_read(path, ENOMEM);
  }
  if (opened != nullptr) *opened = st;
}

namespace os {

OutFile::~OutFile() {
  if (handle >= 0) ::close(static_cast<int>(handle));
}

// May write fewer bytes than given; the caller continues from `written`, which is set only on
// success.
int OutFile::write_some(std::string_view bytes, std::size_t& written) {
  ssize_t n;
  do {
    n = ::write(static_cast<int>(handle), bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  written = static_cast<std::size_t>(n);
  return 0;
}

int OutFile::flush() { return ::fsync(static_cast<int>(handle)) == 0 ? 0 : errno; }

int OutFile::close() {
  // The handle is reset before the result is known, so the destructor cannot close the same number
  // again after a failure.
  return ::close(static_cast<int>(std::exchange(handle, -1))) == 0 ? 0 : errno;
}

int create_new(const std::string& path, mode_t mode, OutFile& out) {
  out.handle =
      open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  return out.handle < 0 ? errno : 0;
}

int create_or_empty(const std::string& path, OutFile& out) {
  out.handle = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return out.handle < 0 ? errno : 0;
}

int remove_stale(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

std::string replaced_file(const std::string& target) {
  struct stat st;
  // Renaming onto a link would replace the link itself, hence the resolved path.
  if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  char* resolved = ::realpath(target.c_str(), nullptr);
  if (resolved == nullptr) return target;
  std::string out(resolved);
  ::free(resolved);
  return out;
}

FolderTurn::FolderTurn(const std::string& path)
    : handle_(open_retrying(parent_folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (handle_ < 0) return;
  while (::flock(static_cast<int>(handle_), LOCK_EX) != 0 && errno == EINTR) {
  }
}

FolderTurn::~FolderTurn() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // releases the lock
}

// A change of owner is only open to a privileged process (or a group change to a member):
// failing it is no error.
int keep_file_metadata(OutFile& out, const std::string&, const std::string& file) {
  struct stat old;
  if (::stat(file.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return 0;
  const int fd = static_cast<int>(out.handle);
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    // When changing both is refused, the group alone is tried; -1 leaves the owner as it is.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, -1, old.st_gid);
  }
  // Comes after fchown, which can clear the set-user-ID and set-group-ID bits. The mask drops the
  // file type: 0100644 becomes 0644.
  return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

int replace_file(const std::string& temp, const std::string& file) {
  return ::rename(temp.c_str(), file.c_str()) == 0 ? 0 : errno;
}

}  // namespace os
}  // namespace orvo
