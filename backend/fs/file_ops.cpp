// The file commands, over the system's steps of fs/file_primitives.h.
#include "fs/file_ops.h"

#include "fs/file_primitives.h"
#include "fs/fs_error.h"
#include "support/files.h"
#include "support/utf8.h"

namespace orvo {
namespace {

// A bare name such as "a.c4" has the parent "" and needs no folder. A failure names the parent,
// not the path the caller passed.
void create_parent(const std::string& path) {
  const std::string parent = os::parent_folder(path);
  if (parent.empty()) return;
  if (const int code = os::create_folders(parent); code != 0) throw FsError::io_errno(parent, code);
}

}  // namespace

FileContent file_read(const std::string& path) {
  FileContent result;
  try {
    result.content = os::read_stamped(path, result.mtime_ms);
  } catch (const FileError& e) {
    throw FsError::io(e);
  }
  if (!is_valid_utf8(result.content)) throw FsError::io(path, "stream did not contain valid UTF-8");
  return result;
}

// Any failure gives nullopt, a denied lookup as much as a missing file; nothing is thrown for it
// here.
std::optional<std::int64_t> file_stat(const std::string& path) {
  std::int64_t mtime_ms = 0;
  if (os::modified_ms(path, mtime_ms) != 0) return std::nullopt;
  return mtime_ms;
}

std::int64_t file_write(const std::string& path, std::string_view content) {
  try {
    write_atomically(path, kDocumentTempExtension, content);
  } catch (const FileError& e) {
    throw FsError::io(e);
  }
  // The time is read back by path after the replacement, so an error thrown from here on means the
  // new content is already in place.
  std::int64_t mtime_ms = 0;
  if (const int code = os::modified_ms(path, mtime_ms); code != 0)
    throw FsError::io_errno(path, code);
  return mtime_ms;
}

// The name is checked before create_parent so that a refused call leaves no new folders behind.
// `taken` then covers a name that appeared after that check, and is tested before `code`, which is
// nonzero in that case too.
void file_create(const std::string& path) {
  if (os::name_taken(path)) throw FsError::already_exists(path);
  create_parent(path);
  bool taken = false;
  const int code = os::create_new_file(path, taken);
  if (taken) throw FsError::already_exists(path);
  if (code != 0) throw FsError::io_errno(path, code);
}

// create_folders accepts an existing folder, so this check is what turns one into an error.
void folder_create(const std::string& path) {
  if (os::name_taken(path)) throw FsError::already_exists(path);
  if (const int code = os::create_folders(path); code != 0) throw FsError::io_errno(path, code);
}

// Unlike file_write, this creates missing parent folders and writes through write_file, without
// the temporary sibling.
void file_write_binary(const std::string& path, const std::vector<std::uint8_t>& data) {
  create_parent(path);
  try {
    write_file(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  } catch (const FileError& e) {
    throw FsError::io(e);
  }
}

void path_delete(const std::string& path) {
  if (const int code = os::remove_path(path); code != 0) throw FsError::io_errno(path, code);
}

// The check comes first because the POSIX move replaces an existing file without a word. A failed
// move names `from`, even when the cause lies with `to`.
void path_rename(const std::string& from, const std::string& to) {
  if (os::name_taken(to)) throw FsError::already_exists(to);
  create_parent(to);
  if (const int code = os::move_path(from, to); code != 0) throw FsError::io_errno(from, code);
}

}  // namespace orvo
