// The operating system's steps behind the file writes of files.h, one small step each. What is
// written when, and what a failure says (write_atomically and write_file in files_common.cpp),
// is written once over these; the POSIX steps are in files.cpp, the Windows ones in
// files_win.cpp. Codes are the system's own (errno, or a Win32 error code), 0 for success.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::os {

// A file open for writing, closed when dropped.
class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();

  // Writes a part of `bytes` from the start, `written` bytes of it (0 when the system takes
  // none); interrupted writes are repeated.
  int write_some(std::string_view bytes, std::size_t& written);
  // Puts what was written on the disk.
  int flush();
  // Closes now: a failure may mean the data never reached the disk.
  int close();

  // The descriptor or the HANDLE; -1 (which INVALID_HANDLE_VALUE is too) for none.
  std::intptr_t handle = -1;
};

// Creates the file `path` anew, never through a link or over an existing file, with `mode`
// less the umask (POSIX).
int create_new(const std::string& path, mode_t mode, OutFile& out);
// Creates the file `path` or empties it.
int create_or_empty(const std::string& path, OutFile& out);
// Removes whatever holds the name `path` (a file, a link) without following it; none is fine.
// One that another writer holds open cannot be removed on Windows.
int remove_stale(const std::string& path);

// The file a write to `target` replaces: the end of its chain of links, or `target` itself
// when it is no link or a link that leads nowhere.
std::string replaced_file(const std::string& target);

// While it lives, writers of the folder that `path` lies in take turns, in this process or
// another (POSIX: an exclusive lock on the folder; Windows: the temporary file is opened for
// no one else, so a second writer fails on it instead). A folder that cannot be opened is not
// locked: the write then fails on its own with the real cause.
class FolderTurn {
 public:
  explicit FolderTurn(const std::string& path);
  FolderTurn(const FolderTurn&) = delete;
  FolderTurn& operator=(const FolderTurn&) = delete;
  ~FolderTurn();

 private:
  std::intptr_t handle_ = -1;
};

// Gives the new file `out` at `temp` what belongs to the file `file` it is to replace rather
// than to its content, where the system keeps that with the file itself (POSIX: the mode and,
// where permitted, the owner). Nothing when `file` is no regular file.
int keep_file_metadata(OutFile& out, const std::string& temp, const std::string& file);
// Puts `temp` in the place of `file` in one step, so that a reader sees either one whole;
// what the system keeps with the name (Windows: attributes, streams, security) stays.
int replace_file(const std::string& temp, const std::string& file);

}  // namespace orvo::os
