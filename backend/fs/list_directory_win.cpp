// Windows: folder listings with FindFirstFileExW, the entry types from the listing itself.
// Links are symbolic links and junctions: every reparse point whose tag is a name surrogate.
#include <windows.h>

#include "fs/folder_scan.h"
#include "support/wide_text.h"

namespace orvo {

bool is_directory(const std::string& path) {
  const std::wstring native = wide_path(path);
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A link: what it leads to decides.
  const HANDLE target = ::CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = ::GetFileInformationByHandle(target, &info) != 0;
  ::CloseHandle(target);
  return ok && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int list_directory(const std::string& path, bool skip_bad_entries, std::vector<DirEntry>& out) {
  (void)skip_bad_entries;  // a listing here has no entries that fail on their own
  std::wstring pattern = wide_path(path);
  if (!pattern.ends_with(L'\\')) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(code);  // an empty drive root
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    DirEntry::Type type = DirEntry::Type::File;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        IsReparseTagNameSurrogate(found.dwReserved0)) {
      type = DirEntry::Type::Link;
    } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      type = DirEntry::Type::Directory;
    }
    out.push_back(DirEntry{narrow(name), type});
  } while (::FindNextFileW(find, &found) != 0);
  const DWORD code = ::GetLastError();
  ::FindClose(find);
  return code == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(code);
}

}  // namespace orvo
