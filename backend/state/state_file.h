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

// A missing file gives the defaults. A damaged one loses only what is damaged: every field
// that reads well is kept (app_state_from_file_json), the rest take their defaults. A file cut
// short or broken in the middle keeps what was read before the break (read_partial_json: whole
// members, whole tabs); a number too large for a double is a bad value of its field alone. A
// file of which nothing can be read (not an object, nothing before the damage, no regular
// file, no access) gives the defaults. Either way, before the next save replaces it, it is kept
// beside as "state.json.bad" (a copy, or the file itself moved when it could not be read; one
// copy, replacing an older one) and one warning line on `warnings` says what was recovered,
// what fell back and where the copy is. Throws StateFileError when a folder takes the file's
// place, or an unreadable file cannot be moved.
AppState load_state(const std::filesystem::path& file, std::ostream& warnings);

// Writes `file` through its sibling "*.json.tmp" with a flush to disk and a rename, so the old
// file stays whole until the new one replaces it (support/files.h: never through a planted
// link, concurrent saves take turns). Throws StateFileError.
void save_state(const std::filesystem::path& file, const AppState& state);

}  // namespace orvo
