/*
 * Answers which diagrams a workspace folder holds by merging two sources: the disk below `root_`
 * and the open paths handed to `setOpen`. `hasDiagram` asks the disk on each call, while
 * `diagrams` keeps the result of `listDisk` until `listed_` is cleared. Both work with paths
 * relative to the root, the form `relativePath` produces.
 */
#include "lsp/workspace_files.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "fs/folder_scan.h"
#include "support/diagram_file.h"
#include "support/files.h"
#include "support/native_path.h"

namespace orvo {

namespace {

namespace fs = std::filesystem;

// The absolute, lexically folded form of a path, with "/" separators.
std::string absoluteText(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(native_path(path), ec);
  if (ec) p = native_path(path);
  // Trailing slashes go, so that "/work/app/" and "/work/app" compare equal, but "/" and "C:/"
  // keep theirs because it is part of the root's name.
  std::string out = generic_utf8_path(p.lexically_normal());
  while (out.size() > 1 && out.back() == '/' && out[out.size() - 2] != ':') out.pop_back();
  return out;
}

}  // namespace

WorkspaceFiles::WorkspaceFiles(std::string root) : root_(absoluteText(root)) {}

void WorkspaceFiles::setOpen(std::vector<std::string> paths) {
  // `hasDiagram` searches this list by bisection, which needs it sorted.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  open_ = std::move(paths);
}

bool WorkspaceFiles::hasDiagram(std::string_view path) const {
  if (!is_diagram_file(path)) return false;
  if (std::binary_search(open_.begin(), open_.end(), path)) return true;
  const std::string full = join_path(root_, std::string(path));
  return path_exists(full) && !is_directory(full);
}

std::vector<std::string> WorkspaceFiles::diagrams() const {
  if (!listed_) listDisk();
  std::vector<std::string> out = diagrams_;
  for (const std::string& path : open_)
    if (is_diagram_file(path) &&
        std::find(diagrams_.begin(), diagrams_.end(), path) == diagrams_.end())
      out.push_back(path);
  return out;
}

void WorkspaceFiles::listDisk() const {
  diagrams_.clear();
  try {
    const FolderScanResult scan = folder_scan(root_);
    const std::function<void(const TreeEntry&)> collect = [&](const TreeEntry& entry) {
      if (entry.kind == TreeEntry::Kind::File) diagrams_.push_back(entry.relative_path);
      for (const TreeEntry& child : entry.children) collect(child);
    };
    collect(scan.tree);
  } catch (const std::exception&) {
    diagrams_.clear();
  }
  // Set after a failed scan too, so an unreadable tree is not scanned again on every call.
  listed_ = true;
}

std::optional<std::string> WorkspaceFiles::relativePath(const std::string& path) const {
  const std::string full = absoluteText(path);
  // The slash keeps siblings out: with root "/work/app", "/work/app2/x.c4" is outside, while
  // "/work/app/sub/x.c4" gives "sub/x.c4".
  const std::string prefix = root_.ends_with('/') ? root_ : root_ + "/";
  if (full == root_) return std::string();
  if (!full.starts_with(prefix)) return std::nullopt;
  return full.substr(prefix.size());
}

}  // namespace orvo
