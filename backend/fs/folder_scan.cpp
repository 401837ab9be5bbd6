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

std::string child_rel(const std::string& rel, const std::string& display) {
  return forward_slashes(rel.empty() ? display : rel + "/" + display);
}

// A folder's tree entries, built by the walk's workers: its sub-folders (their children still
// to fill) and then its .c4 files, each sorted, without hidden entries and links; or the errno
// of the failed listing.
struct ScanListing {
  std::string relative;  // the folder's display relative path, "" for the root
  int error = 0;
  std::vector<TreeEntry> entries;
};

using ScanWalk = FolderWalk<ScanListing>;

// Runs on the walk's workers: lists and sorts one folder, builds its entries and names the
// sub-folders to list, so that the walk itself only puts the entries together.
void list_for_scan(ScanWalk::Folder& folder, const std::string& root_display) {
  std::vector<DirEntry> listing;
  ScanListing& out = folder.payload;
  out.error = list_directory(folder.path, false, listing);
  if (out.error != 0) return;
  std::vector<ScanEntry> found;
  found.reserve(listing.size());
  for (DirEntry& e : listing) {
    // Dropping these before sorting keeps the relative order of the rest.
    if (e.name[0] == '.' || e.type == DirEntry::Type::Link) continue;
    const bool is_dir = e.type == DirEntry::Type::Directory;
    if (!is_dir && !is_diagram_file(e.name)) continue;
    std::string display = utf8_lossy(e.name);
    std::string key = unicode_lower(display);
    found.push_back(ScanEntry{std::move(key), std::move(e.name), std::move(display), is_dir});
  }
  std::vector<std::size_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return found[a].key < found[b].key; });

  const bool descend = folder.depth < MAX_SCAN_DEPTH;  // deeper sub-folders are shown empty
  out.entries.reserve(found.size());
  for (const std::size_t i : order) {
    ScanEntry& e = found[i];
    if (!e.is_dir) continue;
    TreeEntry d;
    d.kind = TreeEntry::Kind::Directory;
    d.relative_path = child_rel(out.relative, e.display);
    if (descend) {
      folder.descend_into(join_path(folder.path, e.raw));
      folder.children.back()->payload.relative = d.relative_path;
    }
    d.name = std::move(e.display);
    out.entries.push_back(std::move(d));
  }
  for (const std::size_t i : order) {
    ScanEntry& e = found[i];
    if (e.is_dir) continue;
    TreeEntry f;
    f.kind = TreeEntry::Kind::File;
    f.name = e.display.substr(0, e.display.size() - 3);
    f.relative_path = child_rel(out.relative, e.display);
    f.absolute_path = join_path(root_display, f.relative_path);
    out.entries.push_back(std::move(f));
  }
}

class Scanner {
 public:
  explicit Scanner(const std::string& root)
      : root_display_(forward_slashes(utf8_lossy(root))),
        walk_(root, [this](ScanWalk::Folder& folder) { list_for_scan(folder, root_display_); }) {}

  bool truncated = false;

  std::vector<TreeEntry> scan_root() { return scan_dir(walk_.root()); }

 private:
  // Takes a folder's entries from the walk and fills its sub-folders' children, depth first.
  std::vector<TreeEntry> scan_dir(ScanWalk::Folder& folder) {
    ScanListing& listing = walk_.ready(folder).payload;
    if (listing.error != 0) throw FsError::io_errno(folder.path, listing.error);
    std::size_t next_child = 0;
    for (TreeEntry& e : listing.entries) {
      if (e.kind != TreeEntry::Kind::Directory) break;  // the sub-folders come first
      if (folder.depth + 1 > MAX_SCAN_DEPTH) {
        truncated = true;  // listed, its contents not read
      } else {
        e.children = scan_dir(*folder.children[next_child++]);
      }
    }
    return std::move(listing.entries);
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
