/*
 * Loads and saves AppState, turning lower-level errors into StateFileError messages that begin
 * with the failed step. Loading keeps two kinds of trouble apart: a file that cannot be read as
 * text throws, while text that does not form a valid state costs a warning and yields the
 * defaults.
 */
#include "state/state_file.h"

#include <ostream>
#include <string>
#include <system_error>

#include "support/files.h"
#include "support/os_error.h"
#include "support/utf8.h"

namespace orvo {
namespace {

[[noreturn]] void fail(const std::string& step, const std::string& cause) {
  throw StateFileError(step + ": " + cause);
}

// nlohmann prefixes its messages with an exception id that says nothing to a reader.
std::string parser_message(const std::exception& e) {
  // Turns `[json.exception.parse_error.101] parse error at` into `parse error at`; a message
  // without the prefix is kept whole.
  std::string msg = e.what();
  if (msg.rfind("[json.exception.", 0) == 0) {
    const std::size_t close = msg.find("] ");
    if (close != std::string::npos) msg.erase(0, close + 2);
  }
  return msg;
}

}  // namespace

AppState load_state(const std::filesystem::path& file, std::ostream& warnings) {
  if (!path_exists(file.string())) return AppState{};

  const std::string step = "read state file " + file.string();
  std::string text;
  try {
    text = read_file(file.string());
  } catch (const FileError& e) {
    fail(step, e.cause);
  }
  if (!is_valid_utf8(text)) fail(step, "stream did not contain valid UTF-8");

  try {
    return app_state_from_json(nlohmann::json::parse(text));
  } catch (const nlohmann::json::exception& e) {
    warnings << "warning: ignoring unreadable state file " << file.string() << ": "
             << parser_message(e) << std::endl;
  } catch (const StateFormatError& e) {
    warnings << "warning: ignoring unreadable state file " << file.string() << ": " << e.what()
             << std::endl;
  }
  return AppState{};
}

void save_state(const std::filesystem::path& file, const AppState& state) {
  const std::filesystem::path parent = file.parent_path();
  // A bare file name has an empty parent and is refused before the disk is touched.
  if (parent.empty()) throw StateFileError("state file has no parent");

  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) fail("ensure parent dir " + parent.string(), os_error_text(ec.value()));

  // Serialized in full before the file is written, so a bad string or number leaves the old state
  // in place.
  std::string bytes;
  try {
    bytes = serialize_app_state(state);
  } catch (const StateFormatError& e) {
    fail("serialize state", e.what());
  }
  try {
    write_atomically(file.string(), kStateTempExtension, bytes, 0644);
  } catch (const FileError& e) {
    // For Create, Write and Flush e.path is the temporary file; for Rename it is the target, and
    // e.temp holds the temporary name. fail never returns, so no case runs into the next.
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
