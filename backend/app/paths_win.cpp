// Windows: the portable folders next to orvo.exe, from GetModuleFileNameW.
#include <windows.h>

#include <string>

#include "app/paths.h"
#include "app/startup_error.h"
#include "support/os_error.h"
#include "support/wide_text.h"

namespace orvo {

namespace stdfs = std::filesystem;

// The length of the executable's path is not known beforehand, so the buffer grows until the whole
// name fits; the other paths are then derived from it.
AppPaths resolve_app_paths() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0)
      throw StartupError(
          "resolve app paths",
          "resolve current_exe: " + os_error_text(static_cast<int>(::GetLastError())));
    // A cut-off name returns the full buffer size, so only a smaller n proves a complete one. n
    // leaves out the terminator, and the resize drops the unused tail.
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);  // cut off: try again with more room
  }
  const stdfs::path exe(buffer);
  if (!exe.has_parent_path() || exe.parent_path() == exe || !exe.has_relative_path())
    throw StartupError("resolve app paths", "exe has no parent directory");
  AppPaths paths;
  paths.exe_path = exe;
  paths.exe_dir = exe.parent_path();
  paths.config_dir = paths.exe_dir / L"config";
  paths.state_file = paths.config_dir / L"state.json";
  paths.logs_dir = paths.config_dir / L"logs";
  return paths;
}

void ensure_portable_dirs(const AppPaths& paths) {
  // CreateDirectoryW makes one level at a time, so config_dir must come before logs_dir, which
  // lies inside it.
  for (const stdfs::path& dir : {paths.config_dir, paths.logs_dir}) {
    const std::wstring native = wide_path(narrow(dir.native()));
    if (::CreateDirectoryW(native.c_str(), nullptr) != 0) continue;
    // Saved at once, since the attribute query may overwrite the thread's last error.
    const DWORD code = ::GetLastError();
    // The already-exists code also comes back when a plain file has the name, so the directory
    // attribute decides.
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (code == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      continue;
    throw StartupError("ensure portable dirs", "create directory " + narrow(dir.native()) + ": " +
                                                   os_error_text(static_cast<int>(code)));
  }
}

}  // namespace orvo
