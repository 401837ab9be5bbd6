// The one rule for which folders of PATH count, on every platform: for finding git and for
// the PATH git's children get.
#include <string>
#include <string_view>
#include <vector>

#include "git/process.h"

namespace orvo {
namespace {

#ifdef _WIN32
constexpr char kListSeparator = ';';

// A drive with its root ("C:\", "C:/") or a share ("\\server\share", "\\?\C:\").
bool is_absolute(std::string_view folder) {
  const bool drive =
      folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/');
  return drive || folder.starts_with("\\\\");
}
#else
constexpr char kListSeparator = ':';

bool is_absolute(std::string_view folder) { return folder.starts_with('/'); }
#endif

}  // namespace

std::vector<std::string> absolute_folders(std::string_view search_path) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start <= search_path.size()) {
    std::size_t end = search_path.find(kListSeparator, start);
    if (end == std::string_view::npos) end = search_path.size();
    std::string folder(search_path.substr(start, end - start));
    start = end + 1;
#ifdef _WIN32
    // Windows takes quotes in an entry ("C:\Program Files\Git\cmd" in quotes) as no part of it.
    std::erase(folder, '"');
#endif
    if (is_absolute(folder)) folders.push_back(std::move(folder));
  }
  return folders;
}

std::optional<std::string> child_search_path(std::string_view search_path) {
  std::string folders;
  for (const std::string& folder : absolute_folders(search_path)) {
    if (!folders.empty()) folders += kListSeparator;
    folders += folder;
  }
  if (folders.empty()) return std::nullopt;
  return folders;
}

}  // namespace orvo
