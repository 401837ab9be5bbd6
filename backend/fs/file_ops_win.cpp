// Windows: the file operations with the wide-character file APIs, so that any Unicode name
// works. Errors carry the system's own codes and messages.
#include <windows.h>

#include <filesystem>

#include "fs/file_ops.h"
#include "fs/fs_error.h"
#include "support/files.h"
#include "support/files_win.h"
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
  const std::string parent = narrow(stdfs::path(wide(path)).parent_path().native());
  if (parent.empty()) return;
  if (const DWORD code = create_folders(wide_path(parent)); code != 0) fail(parent, code);
}

// Deletes a folder with everything inside; links and junctions inside are removed as links,
// never followed.
DWORD remove_tree(const std::wstring& folder) {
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
    if (is_dir && !is_link) {
      code = remove_tree(child);
    } else if (is_dir ? ::RemoveDirectoryW(child.c_str()) == 0
                      : ::DeleteFileW(child.c_str()) == 0) {
      code = ::GetLastError();
    }
  } while (code == 0 && ::FindNextFileW(find, &found) != 0);
  if (code == 0 && ::GetLastError() != ERROR_NO_MORE_FILES) code = ::GetLastError();
  ::FindClose(find);
  if (code != 0) return code;
  return ::RemoveDirectoryW(folder.c_str()) != 0 ? 0 : ::GetLastError();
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
  DWORD code = 0;
  if (is_dir && !is_link) {
    code = remove_tree(native);
  } else if (is_dir ? ::RemoveDirectoryW(native.c_str()) == 0
                    : ::DeleteFileW(native.c_str()) == 0) {
    code = ::GetLastError();  // a link to a folder is removed as a folder entry, never followed
  }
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
