/*
 * Derives the portable folder layout from the target of /proc/self/exe and creates its folders in
 * a separate step, so resolving the paths alone writes nothing to disk.
 */
#include "app/paths.h"

#include <system_error>

#include "app/startup_error.h"
#include "support/native_path.h"
#include "support/os_error.h"

namespace orvo {

namespace stdfs = std::filesystem;

AppPaths resolve_app_paths() {
  std::error_code ec;
  const stdfs::path exe = stdfs::read_symlink("/proc/self/exe", ec);
  if (ec)
    throw StartupError("resolve app paths", "resolve current_exe: " + os_error_text(ec.value()));
  // The root directory is its own parent, so has_parent_path alone would accept it.
  if (!exe.has_parent_path() || exe.parent_path() == exe)
    throw StartupError("resolve app paths", "exe has no parent directory");
  AppPaths paths;
  paths.exe_path = exe;
  paths.exe_dir = exe.parent_path();
  paths.config_dir = paths.exe_dir / "config";
  paths.state_file = paths.config_dir / "state.json";
  paths.logs_dir = paths.config_dir / "logs";
  return paths;
}

void ensure_portable_dirs(const AppPaths& paths) {
  for (const stdfs::path& dir : {paths.config_dir, paths.logs_dir}) {
    std::error_code ec;
    // A folder that already exists leaves ec clear, so repeated starts pass.
    stdfs::create_directories(dir, ec);
    if (ec)
      throw StartupError("ensure portable dirs",
                         "create directory " + utf8_path(dir) + ": " + os_error_text(ec.value()));
  }
}

}  // namespace orvo
