#include "fs/folder_scan.h"

#include <algorithm>
#include <cerrno>

#include "fs/folder_walk.h"
#include "fs/fs_error.h"
#include "search/unicode_text.h"
#include "support/diagram_file.h"

namespace orvo {

std::string join_path(const std::string& base, const std::string& name) {
  if (!base.empty() && base.back() == '/') return base + name;
  return base + "/" + name;
}

namespace {

struct ScanEntry {
  std::string key;  // lower-cased display name, the sort key
  std::string raw;
  std::string display;
  bool is_dir;
};

// A folder's listing without hidden entries, links and files other than .c4, sorted; or the
// errno of the failed listing.
struct ScanListing {
  int error = 0;
  std::vector<ScanEntry> entries;
};

using ScanWalk = FolderWalk<ScanListing>;

// Runs on the walk's workers: lists and sorts one folder, and names the sub-folders to list.
void list_for_scan(ScanWalk::Folder& folder) {
  std::vector<DirEntry> listing;
  ScanListing& out = folder.payload;
  out.error = list_directory(folder.path, false, listing);
  if (out.error != 0) return;
  out.entries.reserve(listing.size());
  for (DirEntry& e : listing) {
    // Dropping these before sorting keeps the relative order of the rest.
    if (e.name[0] == '.' || e.type == DirEntry::Type::Link) continue;
    const bool is_dir = e.type == DirEntry::Type::Directory;
    if (!is_dir && !is_diagram_file(e.name)) continue;
    std::string display = utf8_lossy(e.name);
    std::string key = unicode_lower(display);
    out.entries.push_back(ScanEntry{std::move(key), std::move(e.name), std::move(display), is_dir});
  }
  std::stable_sort(out.entries.begin(), out.entries.end(),
                   [](const ScanEntry& a, const ScanEntry& b) { return a.key < b.key; });
  if (folder.depth >= MAX_SCAN_DEPTH) return;  // the sub-folders are shown without contents
  for (const ScanEntry& e : out.entries) {
    if (e.is_dir) folder.descend_into(join_path(folder.path, e.raw));
  }
}

class Scanner {
 public:
  explicit Scanner(const std::string& root)
      : root_display_(forward_slashes(utf8_lossy(root))), walk_(root, list_for_scan) {}

  bool truncated = false;

  std::vector<TreeEntry> scan_root() { return scan_dir(walk_.root(), ""); }

 private:
  // `rel` is the folder's display relative path ("" for the root).
  std::vector<TreeEntry> scan_dir(ScanWalk::Folder& folder, const std::string& rel) {
    const ScanListing& listing = walk_.ready(folder).payload;
    if (listing.error != 0) throw FsError::io_errno(folder.path, listing.error);

    std::vector<TreeEntry> result;
    result.reserve(listing.entries.size());
    std::size_t next_child = 0;
    for (const ScanEntry& e : listing.entries) {
      if (!e.is_dir) continue;
      TreeEntry d;
      d.kind = TreeEntry::Kind::Directory;
      d.relative_path = child_rel(rel, e.display);
      if (folder.depth + 1 > MAX_SCAN_DEPTH) {
        truncated = true;  // listed, its contents not read
      } else {
        d.children = scan_dir(*folder.children[next_child++], d.relative_path);
      }
      d.name = e.display;
      result.push_back(std::move(d));
    }
    for (const ScanEntry& e : listing.entries) {
      if (e.is_dir) continue;
      TreeEntry f;
      f.kind = TreeEntry::Kind::File;
      f.name = e.display.substr(0, e.display.size() - 3);
      f.relative_path = child_rel(rel, e.display);
      f.absolute_path = join_path(root_display_, f.relative_path);
      result.push_back(std::move(f));
    }
    return result;
  }

  static std::string child_rel(const std::string& rel, const std::string& display) {
    return forward_slashes(rel.empty() ? display : rel + "/" + display);
  }

  std::string root_display_;
  ScanWalk walk_;
};

// The last component of the path, or the whole path when it has none ("/", "..").
std::string root_name(const std::string& path) {
  std::string p = forward_slashes(path);
  // Trailing separators and "." components do not count.
  while (true) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.size() >= 2 && p.compare(p.size() - 2, 2, "/.") == 0) {
      p.resize(p.size() - 2);
      if (p.empty()) p.assign(1, '/');
      continue;
    }
    break;
  }
  const std::size_t slash = p.rfind('/');
  std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return forward_slashes(utf8_lossy(path));
  return utf8_lossy(last);
}

}  // namespace

FolderScanResult folder_scan(const std::string& path) {
  if (!is_directory(path)) {
    throw FsError::not_a_directory(forward_slashes(utf8_lossy(path)));
  }
  FolderScanResult result;
  result.root = forward_slashes(utf8_lossy(path));
  result.tree.kind = TreeEntry::Kind::Directory;
  result.tree.name = root_name(path);
  Scanner scanner(path);
  result.tree.children = scanner.scan_root();
  result.truncated = scanner.truncated;
  return result;
}

}  // namespace orvo
