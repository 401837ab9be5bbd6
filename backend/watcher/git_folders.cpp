#include "watcher/git_folders.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "support/native_path.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;

// The first line of a small file, without its line ending; nullopt when it cannot be read.
std::optional<std::string> first_line(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// `path` made absolute against `base` when relative, resolved as far as it exists.
fs::path resolved(const fs::path& base, const fs::path& path) {
  std::error_code ec;
  const fs::path full = path.is_absolute() ? path : base / path;
  fs::path real = fs::weakly_canonical(full, ec);
  if (ec) real = full.lexically_normal();
  // A trailing separator leaves an empty last element, which would end a prefix test early.
  if (!real.has_filename() && real.has_parent_path() && real != real.root_path()) {
    real = real.parent_path();
  }
  return real;
}

bool at_or_below(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

// The git folder of the working tree at or above `dir`: its ".git" folder, or the folder a
// ".git" file names ("gitdir: …"). nullopt outside a repository.
std::optional<fs::path> find_git_folder(fs::path dir) {
  for (;;) {
    const fs::path dot_git = dir / ".git";
    std::error_code ec;
    const fs::file_status st = fs::status(dot_git, ec);
    if (fs::is_directory(st)) return dot_git;
    if (fs::is_regular_file(st)) {
      constexpr std::string_view kPrefix = "gitdir: ";
      const std::optional<std::string> line = first_line(dot_git);
      // git refuses a ".git" file of any other form, and so stops looking.
      if (!line || line->compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
      return resolved(dir, native_path(std::string_view(*line).substr(kPrefix.size())));
    }
    if (!dir.has_parent_path() || dir.parent_path() == dir) return std::nullopt;
    dir = dir.parent_path();
  }
}

}  // namespace

std::vector<std::string> outside_git_folders(const std::string& root) {
  const fs::path base = resolved(fs::path(), native_path(root));
  const std::optional<fs::path> git_folder = find_git_folder(base);
  if (!git_folder) return {};
  fs::path common = *git_folder;
  if (const std::optional<std::string> line = first_line(*git_folder / "commondir")) {
    if (!line->empty()) common = resolved(*git_folder, native_path(*line));
  }
  std::vector<std::string> folders;
  for (const fs::path& folder : {common, *git_folder}) {
    if (at_or_below(folder, base)) continue;
    const std::string text = generic_utf8_path(folder);
    if (folders.empty() || folders.front() != text) folders.push_back(text);
  }
  return folders;
}

}  // namespace orvo
