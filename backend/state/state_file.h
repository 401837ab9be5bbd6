// Loading and atomically saving the state file.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <stdexcept>

#include "state/app_state.h"

namespace orvo {

// A step message followed by its causes, joined with ": ".
struct StateFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A missing file gives the defaults; a damaged one gives the defaults and a warning line on
// `warnings`. Throws StateFileError when the file exists but cannot be read as UTF-8 text,
// at once when it is no regular file (a pipe would otherwise block the start).
AppState load_state(const std::filesystem::path& file, std::ostream& warnings);

// Writes `file` through its sibling "*.json.tmp" with a flush to disk and a rename, so the old
// file stays whole until the new one replaces it (support/files.h: never through a planted
// link, concurrent saves take turns). Throws StateFileError.
void save_state(const std::filesystem::path& file, const AppState& state);

}  // namespace orvo
