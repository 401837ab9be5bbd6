/*
 * Joins a command-line path to the base folder, normalises it as text, and lets one status query
 * decide whether it opens as a folder, as a file with its parent folder, or not at all.
 */
#include "app/launch_target.h"

#include <system_error>

#include "support/native_path.h"
#include "support/os_error.h"

namespace orvo {

namespace stdfs = std::filesystem;

LaunchTarget resolve_launch_target(const std::string& argument, const stdfs::path& base) {
  if (argument.empty()) throw LaunchTargetError("cannot open an empty path");
  stdfs::path path = native_path(argument);
  if (path.is_relative()) path = base / path;
  std::string text = generic_utf8_path(path.lexically_normal());
  while (text.size() > 1 && text.back() == '/') text.pop_back();

  std::error_code ec;
  const stdfs::file_status status = stdfs::status(native_path(text), ec);
  // Comes before the ec test because a missing path can set ec too, and would then get the general
  // message.
  if (status.type() == stdfs::file_type::not_found)
    throw LaunchTargetError("cannot open " + text + ": no such file or folder");
  if (ec) throw LaunchTargetError("cannot open " + text + ": " + os_error_text(ec.value()));
  if (stdfs::is_directory(status)) return {text, std::nullopt};
  if (!stdfs::is_regular_file(status))
    throw LaunchTargetError("cannot open " + text + ": not a folder or a file");
  const size_t slash = text.find_last_of('/');
  // For "/a.c4" the slash is at 0 and substr would give an empty folder, hence "/"; "/w/a.c4"
  // gives "/w".
  return {slash == 0 ? "/" : text.substr(0, slash), text};
}

}  // namespace orvo
