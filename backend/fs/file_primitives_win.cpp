// Windows: the file commands' system steps with the wide-character file APIs, so that any
// Unicode name and any length works.
#include <windows.h>

#include "fs/file_primitives.h"
#include "support/files.h"
#include "support/files_win.h"
#include "support/native_path.h"
#include "support/wide_text.h"

namespace orvo::os {
namespace {

int code_of(DWORD code) { return static_cast<int>(code); }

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

bool name_taken(const std::string& path) {
  return ::GetFileAttributesW(wide_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int modified_ms(const std::string& path, std::int64_t& mtime_ms) {
  return last_write_time(path, mtime_ms) ? 0 : code_of(::GetLastError());
}

std::string read_stamped(const std::string& path, std::int64_t& mtime_ms) {
  return read_file_stamped(path, mtime_ms);
}

std::string parent_folder(const std::string& path) {
  return utf8_path(native_path(path).parent_path());
}

int create_folders(const std::string& path) {
  return code_of(orvo::create_folders(wide_path(path)));
}

int create_new_file(const std::string& path, bool& taken) {
  const HANDLE file = ::CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    return code_of(code);
  }
  ::CloseHandle(file);
  return 0;
}

int remove_path(const std::string& path) {
  const std::wstring native = wide_path(path);
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return code_of(::GetLastError());
  const bool is_dir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool is_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // A link to a folder is removed as a folder entry, never followed.
  return code_of(is_dir && !is_link ? remove_tree(native, attributes)
                                    : remove_entry(native, is_dir, attributes));
}

int move_path(const std::string& from, const std::string& to) {
  // No MOVEFILE_COPY_ALLOWED: a move to another volume fails instead of copying.
  return ::MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(), 0) != 0
             ? 0
             : code_of(::GetLastError());
}

}  // namespace orvo::os
