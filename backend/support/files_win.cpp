// Windows: whole-file reads, and the steps of the writes (files_os.h), with the wide-character
// file APIs.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/files_os.h"
#include "support/files_win.h"
#include "support/os_error.h"
#include "support/wide_text.h"
#include "support/win_handle.h"

namespace orvo {
namespace {

[[noreturn]] void fail(FileError::Step step, const std::string& path, DWORD code) {
  throw FileError(step, path, static_cast<int>(code), os_error_text(static_cast<int>(code)));
}

[[noreturn]] void fail_last(FileError::Step step, const std::string& path) {
  fail(step, path, ::GetLastError());
}

// Opens what `path` names for reading its metadata, links followed; folders too.
WinHandle open_for_metadata(const std::wstring& path) {
  return WinHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// A file another program holds open (an editor, a viewer, a virus scanner) refuses the
// classic replace even when it lets others delete it; the rename with POSIX semantics then
// replaces the name while the open handle keeps the old content. Leaves GetLastError as the
// classic replace set it when this fails too.
// FileRenameInfoEx (Windows 10 1607), which mingw's headers only declare for a version number
// that _WIN32_WINNT never takes.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

bool replace_open_file(const std::wstring& temp, const std::wstring& target) {
  const DWORD refused = ::GetLastError();
  if (refused != ERROR_ACCESS_DENIED && refused != ERROR_SHARING_VIOLATION) return false;
  const WinHandle source(::CreateFileW(temp.c_str(), DELETE | SYNCHRONIZE, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!source.valid()) {
    ::SetLastError(refused);
    return false;
  }
  const std::size_t name_bytes = target.size() * sizeof(wchar_t);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, target.data(), name_bytes);
  const bool ok = ::SetFileInformationByHandle(source.get(), kFileRenameInfoEx, info,
                                               static_cast<DWORD>(buffer.size())) != 0;
  if (!ok) ::SetLastError(refused);
  return ok;
}

// An existing file is replaced with ReplaceFileW, which keeps what belongs to the file rather
// than to its content: its attributes (hidden, not indexed, ...), alternate data streams,
// security descriptor and creation time. A plain rename would give the document the new
// file's, dropping them. False, with the target untouched, when there is no file to replace
// or it cannot be replaced this way (held open, read-only): the rename then does it.
bool replace_keeping_attributes(const std::wstring& temp, const std::wstring& target) {
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return false;
  // Given to the new file first as well, for runtimes whose ReplaceFileW is a plain rename
  // (wine's among them).
  constexpr DWORD kCarried = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if ((attributes & kCarried) != 0) ::SetFileAttributesW(temp.c_str(), attributes & kCarried);
  return ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                        REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                        nullptr) != 0;
}

}  // namespace

bool FileError::missing() const {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}
bool FileError::too_large() const { return code == ERROR_FILE_TOO_LARGE; }

std::int64_t mtime_ms_of(const FILETIME& time) {
  // 100-nanosecond ticks since 1601-01-01; 1970-01-01 is 11644473600 s later.
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - 116444736000000000LL) / 10000;  // division truncates toward zero
}

bool path_exists(const std::string& path) { return open_for_metadata(wide_path(path)).valid(); }

bool last_write_time(const std::string& path, std::int64_t& mtime_ms) {
  const WinHandle file = open_for_metadata(wide_path(path));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file.valid() || ::GetFileInformationByHandle(file.get(), &info) == 0) return false;
  mtime_ms = mtime_ms_of(info.ftLastWriteTime);
  return true;
}

DWORD create_folders(const std::wstring& path) {
  if (::CreateDirectoryW(path.c_str(), nullptr) != 0) return 0;
  DWORD code = ::GetLastError();
  if (code == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
               ? 0
               : code;
  }
  if (code != ERROR_PATH_NOT_FOUND) return code;
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == L'\\') --end;
  const std::size_t cut = path.find_last_of(L'\\', end == 0 ? 0 : end - 1);
  if (cut == std::wstring::npos || cut == 0) return code;
  if (const DWORD parent = create_folders(path.substr(0, cut)); parent != 0) return parent;
  if (::CreateDirectoryW(path.c_str(), nullptr) != 0) return 0;
  code = ::GetLastError();
  return code == ERROR_ALREADY_EXISTS ? 0 : code;
}

namespace {

void read_into(std::string& out, const std::string& path, std::uint64_t limit, FILETIME* written) {
  out.clear();
  // Sharing everything, so that a file another program holds open can still be read.
  const WinHandle file(::CreateFileW(wide_path(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) fail_last(FileError::Step::Read, path);
  // Pipes and devices are refused at once, so that reading one never blocks.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK)
    throw FileError(FileError::Step::Read, path, 0, "not a regular file");
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(file.get(), &info) == 0) fail_last(FileError::Step::Read, path);
  const std::uint64_t size =
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) fail(FileError::Step::Read, path, ERROR_FILE_TOO_LARGE);
  try {
    out.resize(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    for (;;) {
      if (got == out.size()) {  // the file grew while being read
        if (got > limit) fail(FileError::Step::Read, path, ERROR_FILE_TOO_LARGE);
        out.resize(std::min<std::uint64_t>(limit + 1, got + got / 2 + 4096));
      }
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - got, 1u << 30));
      DWORD n = 0;
      if (::ReadFile(file.get(), out.data() + got, chunk, &n, nullptr) == 0)
        fail_last(FileError::Step::Read, path);
      if (n == 0) break;
      got += n;
    }
    if (got > limit) fail(FileError::Step::Read, path, ERROR_FILE_TOO_LARGE);
    out.resize(got);
  } catch (const std::bad_alloc&) {
    out = std::string();
    fail(FileError::Step::Read, path, ERROR_NOT_ENOUGH_MEMORY);
  }
  if (written != nullptr) *written = info.ftLastWriteTime;
}

}  // namespace

void read_file_into(std::string& out, const std::string& path, struct stat* opened,
                    std::uint64_t limit) {
  FILETIME written;
  read_into(out, path, limit, &written);
  if (opened != nullptr) {
    *opened = {};
    opened->st_mode = S_IFREG;
    opened->st_size = static_cast<decltype(opened->st_size)>(out.size());
    opened->st_mtime = static_cast<decltype(opened->st_mtime)>(mtime_ms_of(written) / 1000);
  }
}

std::string read_file_stamped(const std::string& path, std::int64_t& mtime_ms) {
  std::string out;
  FILETIME written;
  read_into(out, path, kMaxReadBytes, &written);
  mtime_ms = mtime_ms_of(written);
  return out;
}

namespace os {

OutFile::~OutFile() {
  if (handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

int OutFile::write_some(std::string_view bytes, std::size_t& written) {
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
  DWORD n = 0;
  if (::WriteFile(reinterpret_cast<HANDLE>(handle), bytes.data(), chunk, &n, nullptr) == 0)
    return static_cast<int>(::GetLastError());
  written = n;
  return 0;
}

int OutFile::flush() {
  return ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0
             ? 0
             : static_cast<int>(::GetLastError());
}

int OutFile::close() {
  const auto file = reinterpret_cast<HANDLE>(std::exchange(handle, -1));
  return ::CloseHandle(file) != 0 ? 0 : static_cast<int>(::GetLastError());
}

namespace {

int open_for_writing(const std::string& path, DWORD share, DWORD disposition, OutFile& out) {
  const HANDLE file = ::CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, share, nullptr,
                                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
  out.handle = reinterpret_cast<std::intptr_t>(file);
  return 0;
}

}  // namespace

// CREATE_NEW opens neither an existing file nor a link; shared with no one, so that a second
// writer cannot remove or open it meanwhile.
int create_new(const std::string& path, mode_t, OutFile& out) {
  return open_for_writing(path, 0, CREATE_NEW, out);
}

int create_or_empty(const std::string& path, OutFile& out) {
  return open_for_writing(path, FILE_SHARE_READ, CREATE_ALWAYS, out);
}

int remove_stale(const std::string& path) {
  if (::DeleteFileW(wide_path(path).c_str()) != 0) return 0;
  const DWORD code = ::GetLastError();
  return code == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(code);
}

std::string replaced_file(const std::string& target) {
  const std::wstring path = wide_path(target);
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return target;
  const WinHandle file = open_for_metadata(path);
  if (!file.valid()) return target;
  std::wstring final(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(file.get(), final.data(), static_cast<DWORD>(final.size()),
                                        FILE_NAME_NORMALIZED);
  if (n >= final.size()) {
    final.resize(n + 1);
    n = ::GetFinalPathNameByHandleW(file.get(), final.data(), static_cast<DWORD>(final.size()),
                                    FILE_NAME_NORMALIZED);
  }
  if (n == 0 || n >= final.size()) return target;
  final.resize(n);
  // Without the "\\?\" prefix the system adds, as a user would write the path.
  if (final.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + narrow(final.substr(8));
  if (final.starts_with(L"\\\\?\\")) return narrow(final.substr(4));
  return narrow(final);
}

FolderTurn::FolderTurn(const std::string&) {}
FolderTurn::~FolderTurn() = default;

// What Windows keeps with the file is carried over by replace_file.
int keep_file_metadata(OutFile&, const std::string&, const std::string&) { return 0; }

int replace_file(const std::string& temp, const std::string& file) {
  const std::wstring wide_temp = wide_path(temp);
  const std::wstring wide_file = wide_path(file);
  if (replace_keeping_attributes(wide_temp, wide_file) ||
      ::MoveFileExW(wide_temp.c_str(), wide_file.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
      replace_open_file(wide_temp, wide_file))
    return 0;
  return static_cast<int>(::GetLastError());
}

}  // namespace os
}  // namespace orvo
