// What the file helpers share on every platform.
#include <cstddef>
#include <utility>

#include "support/files.h"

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

}  // namespace orvo
