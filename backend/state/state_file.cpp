#include "state/state_file.h"

#include <ostream>
#include <string>
#include <system_error>

#include "state/partial_json.h"
#include "support/files.h"
#include "support/native_path.h"
#include "support/os_error.h"

namespace orvo {
namespace {

[[noreturn]] void fail(const std::string& step, const std::string& cause) {
  throw StateFileError(step + ": " + cause);
}

std::string join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// The copy of a damaged state file is written through "state.json.bad.tmp".
constexpr std::string_view kBadCopyTempExtension = "bad.tmp";

}  // namespace

AppState load_state(const std::filesystem::path& file, std::ostream& warnings) {
  const std::string path = utf8_path(file);
  if (!path_exists(path)) return AppState{};

  const std::string bad = path + ".bad";
  std::string text;
  bool read = false;
  std::string unreadable;  // why the file as a whole cannot be read; "" when it can
  try {
    text = read_file(path);
    read = true;
  } catch (const FileError& e) {
    // A folder in its place is no file a save could replace: nothing to keep.
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) fail("read state file " + path, e.cause);
    unreadable = e.cause;
  }

  // A file cut short, or damaged in any other way (invalid UTF-8 included), keeps what was read
  // before the damage.
  PartialJson partial;
  StateReading reading;
  if (unreadable.empty()) {
    partial = read_partial_json(text);
    if (partial.value && (partial.damage.empty() || !partial.kept.empty())) {
      try {
        reading = app_state_from_file_json(*partial.value);
      } catch (const StateFormatError& e) {
        unreadable = partial.damage.empty() ? e.what() : partial.damage;
      }
    } else {
      unreadable = partial.damage;
    }
  }
  if (unreadable.empty() && partial.damage.empty() && reading.dropped.empty()) {
    return reading.state;
  }

  // Whatever the next save would lose is kept beside the file first: a copy of a file that was
  // read, the file itself (moved) when it could not be.
  std::string kept = "kept it as " + bad;
  try {
    if (read) {
      write_atomically(bad, kBadCopyTempExtension, text, 0644);
    } else {
      std::error_code ec;
      std::filesystem::rename(file, native_path(bad), ec);
      if (ec) fail("read state file " + path, unreadable);
    }
  } catch (const FileError& e) {
    kept = "could not keep a copy as " + bad + ": " + e.cause;
  }
  if (!unreadable.empty()) {
    warnings << "warning: ignoring unreadable state file " << path << ": " << unreadable << "; "
             << kept << std::endl;
  } else {
    std::vector<std::string> said;
    if (!partial.damage.empty()) {
      said.push_back(partial.damage +
                     "; recovered what was read before it: " + join(partial.kept, ", "));
    }
    if (!reading.dropped.empty()) {
      said.push_back("using the defaults for what could not be read (" +
                     join(reading.dropped, "; ") + ")");
    }
    warnings << "warning: state file " << path << ": " << join(said, "; ") << "; " << kept
             << std::endl;
  }
  return reading.state;
}

void save_state(const std::filesystem::path& file, const AppState& state) {
  const std::filesystem::path parent = file.parent_path();
  if (parent.empty()) throw StateFileError("state file has no parent");

  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) fail("ensure parent dir " + utf8_path(parent), os_error_text(ec.value()));

  std::string bytes;
  try {
    bytes = serialize_app_state(state);
  } catch (const StateFormatError& e) {
    fail("serialize state", e.what());
  }
  try {
    write_atomically(utf8_path(file), kStateTempExtension, bytes, 0644);
  } catch (const FileError& e) {
    switch (e.step) {
      case FileError::Step::Read:
      case FileError::Step::Create:
        fail("create temp state " + e.path, e.cause);
      case FileError::Step::Write:
        fail("write temp state " + e.path, e.cause);
      case FileError::Step::Flush:
        fail("fsync temp state " + e.path, e.cause);
      case FileError::Step::Rename:
        fail("rename " + e.temp + " -> " + e.path, e.cause);
    }
    throw;
  }
}

}  // namespace orvo
