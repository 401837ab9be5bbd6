// What the file helpers share on every platform: the temporary sibling, and the writes over
// the system's steps of files_os.h.
#include <cstddef>
#include <utility>

#include "support/files.h"
#include "support/files_os.h"
#include "support/os_error.h"

namespace orvo {
namespace {

// The longest file name the file systems in use take, in bytes (NAME_MAX on Linux; NTFS counts
// UTF-16 units, of which a name of 255 UTF-8 bytes never has more).
constexpr std::size_t kNameMax = 255;

#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

[[noreturn]] void fail(FileError::Step step, const std::string& path, int code) {
  throw FileError(step, path, code, os_error_text(code));
}

// Writes every byte, repeating partial writes; a write that makes no progress is an error of
// its own.
void write_all(os::OutFile& out, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    if (const int code = out.write_some(bytes, written); code != 0)
      fail(FileError::Step::Write, path, code);
    if (written == 0)
      throw FileError(FileError::Step::Write, path, 0, "failed to write whole buffer");
    bytes.remove_prefix(written);
  }
}

}  // namespace

FileError::FileError(Step step_, std::string path_, int code_, std::string cause_)
    : std::runtime_error(path_ + ": " + cause_),
      step(step_),
      path(std::move(path_)),
      code(code_),
      cause(std::move(cause_)) {}

std::string read_file(const std::string& path, struct stat* opened, std::uint64_t limit) {
  std::string out;
  read_file_into(out, path, opened, limit);
  return out;
}

std::string temp_sibling(std::string_view path, std::string_view extension) {
  const std::size_t slash = path.find_last_of(kSeparators);
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  // The extension starts after the name's last dot, unless that dot begins the name.
  const bool has_extension = dot != std::string_view::npos && dot > name_start;
  std::string_view stem = path.substr(name_start, (has_extension ? dot : path.size()) - name_start);
  const std::size_t room = kNameMax - 1 - extension.size();
  if (stem.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem = stem.substr(0, cut);
  }
  std::string out(path.substr(0, name_start));
  out += stem;
  out += '.';
  out += extension;
  return out;
}

void write_atomically(const std::string& target, std::string_view temp_extension,
                      std::string_view bytes, mode_t new_file_mode) {
  const std::string file = os::replaced_file(target);
  const std::string temp = temp_sibling(file, temp_extension);
  const os::FolderTurn turn(temp);

  // Whatever holds the temporary name now (a file left by a crash, or a link planted to
  // redirect the write) is removed, never written through; one that another writer holds
  // open cannot be removed, and that write fails here instead of sharing the file.
  if (const int code = os::remove_stale(temp); code != 0) fail(FileError::Step::Create, temp, code);
  os::OutFile out;
  if (const int code = os::create_new(temp, new_file_mode, out); code != 0)
    fail(FileError::Step::Create, temp, code);
  if (const int code = os::keep_file_metadata(out, temp, file); code != 0)
    fail(FileError::Step::Create, temp, code);
  write_all(out, bytes, temp);
  if (const int code = out.flush(); code != 0) fail(FileError::Step::Flush, temp, code);
  if (const int code = out.close(); code != 0) fail(FileError::Step::Flush, temp, code);
  if (const int code = os::replace_file(temp, file); code != 0) {
    FileError error(FileError::Step::Rename, target, code, os_error_text(code));
    error.temp = temp;
    throw error;
  }
}

void write_file(const std::string& path, std::string_view bytes) {
  os::OutFile out;
  if (const int code = os::create_or_empty(path, out); code != 0)
    fail(FileError::Step::Create, path, code);
  write_all(out, bytes, path);
}

}  // namespace orvo
