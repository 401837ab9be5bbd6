// Windows: the file operations with the wide-character file APIs, so that any Unicode name
// works. Errors carry the system's own codes and messages.
#include <windows.h>

#include <filesystem>

#include "fs/file_ops.h"
#include "fs/fs_error.h"
#include "support/files.h"
#include "support/files_win.h"
#include "support/native_path.h"
#include "support/utf8.h"
#include "support/wide_text.h"

namespace orvo {
namespace {

namespace stdfs = std::filesystem;

[[noreturn]] void fail(const std::string& path, DWORD code) {
  throw FsError::io_errno(path, static_cast<int>(code));
}

// Whether the name is taken, by anything: a link that leads nowhere takes its name too.
bool exists(const std::string& path) {
  return ::GetFileAttributesW(wide_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void create_parent(const std::string& path) {
  const std::string parent = utf8_path(native_path(path).parent_path());
  if (parent.empty()) return;
  if (const DWORD code = create_folders(wide_path(parent)); code != 0) fail(parent, code);
}

// Removes one entry (a file, a link, an empty folder). A read-only one loses that attribute
// first, as git makes every object file read-only and a user's delete removes them all the
// same; should the removal still fail, the attribute is put back.
DWORD remove_entry(const std::wstring& path, bool is_dir, DWORD attributes) {
  const auto remove = [&] {
    return (is_dir ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str())) != 0;
  };
  if (remove()) return 0;
  DWORD code = ::GetLastError();
  if (code != ERROR_ACCESS_DENIED || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return code;
  constexpr DWORD kNotSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY |
                                 FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_SPARSE_FILE |
                                 FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED;
  const DWORD writable = attributes & ~kNotSettable;
  if (::SetFileAttributesW(path.c_str(), writable == 0 ? FILE_ATTRIBUTE_NORMAL : writable) == 0)
    return code;
  if (remove()) return 0;
  code = ::GetLastError();
  ::SetFileAttributesW(path.c_str(), attributes & ~(kNotSettable & ~FILE_ATTRIBUTE_READONLY));
  return code;
}

// Deletes a folder with everything inside; links and junctions inside are removed as links,
// never followed.
DWORD remove_tree(const std::wstring& folder, DWORD attributes) {
  WIN32_FIND_DATAW found;
  const HANDLE find = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return ::GetLastError();
  DWORD code = 0;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring child = folder + L"\\" + name;
    const bool is_dir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool is_link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    code = is_dir && !is_link ? remove_tree(child, found.dwFileAttributes)
                              : remove_entry(child, is_dir, found.dwFileAttributes);
  } while (code == 0 && ::FindNextFileW(find, &found) != 0);
  if (code == 0 && ::GetLastError() != ERROR_NO_MORE_FILES) code = ::GetLastError();
  ::FindClose(find);
  if (code != 0) return code;
  return remove_entry(folder, true, attributes);
}

}  // namespace

FileContent file_read(const std::string& path) {
  FileContent result;
  try {
    result.content = read_file_stamped(path, result.mtime_ms);
  } catch (const FileError& e) {
    throw FsError::io(e);
  }
  if (!is_valid_utf8(result.content)) throw FsError::io(path, "stream did not contain valid UTF-8");
  return result;
}

std::optional<std::int64_t> file_stat(const std::string& path) {
  std::int64_t mtime_ms;
  if (!last_write_time(path, mtime_ms)) return std::nullopt;
  return mtime_ms;
}

std::int64_t file_write(const std::string& path, std::string_view content) {
  try {
    write_atomically(path, kDocumentTempExtension, content);
  } catch (const FileError& e) {
    throw FsError::io(e);
  }
  std::int64_t mtime_ms;
  if (!last_write_time(path, mtime_ms)) fail(path, ::GetLastError());
  return mtime_ms;
}

void file_create(const std::string& path) {
  if (exists(path)) throw FsError::already_exists(path);
  create_parent(path);
  // CREATE_NEW: neither a file created meanwhile nor a link is opened; the new file is made
  // right here or not at all.
  const HANDLE file = ::CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
      throw FsError::already_exists(path);
    fail(path, code);
  }
  ::CloseHandle(file);
}

void folder_create(const std::string& path) {
  if (exists(path)) throw FsError::already_exists(path);
  if (const DWORD code = create_folders(wide_path(path)); code != 0) fail(path, code);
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
  const std::wstring native = wide_path(path);
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) fail(path, ::GetLastError());
  const bool is_dir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool is_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // A link to a folder is removed as a folder entry, never followed.
  const DWORD code = is_dir && !is_link ? remove_tree(native, attributes)
                                        : remove_entry(native, is_dir, attributes);
  if (code != 0) fail(path, code);
}

void path_rename(const std::string& from, const std::string& to) {
  if (exists(to)) throw FsError::already_exists(to);
  create_parent(to);
  // No MOVEFILE_COPY_ALLOWED: a move to another volume fails instead of copying.
  if (::MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(), 0) == 0)
    fail(from, ::GetLastError());
}

}  // namespace orvo
