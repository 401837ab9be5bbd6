// Where the portable program keeps its own files: next to the executable.
#pragma once

#include <filesystem>

namespace orvo {

struct AppPaths {
  std::filesystem::path exe_path;
  std::filesystem::path exe_dir;     // the portable root
  std::filesystem::path config_dir;  // exe_dir/config
  std::filesystem::path state_file;  // config_dir/state.json
  std::filesystem::path logs_dir;    // config_dir/logs
};

// Resolves the paths from the running executable; throws StartupError.
AppPaths resolve_app_paths();
// Creates config_dir and logs_dir with their missing parents; throws StartupError.
void ensure_portable_dirs(const AppPaths& paths);

}  // namespace orvo
