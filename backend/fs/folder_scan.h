// The workspace tree: sub-folders and .c4 files of a folder, sorted, without hidden entries
// or links, down to a fixed depth.
#pragma once

#include <string>
#include <vector>

namespace orvo {

constexpr int MAX_SCAN_DEPTH = 12;

struct TreeEntry {
  enum class Kind { Directory, File };
  Kind kind = Kind::Directory;
  std::string name;
  std::string relative_path;
  std::string absolute_path;        // files only
  std::vector<TreeEntry> children;  // directories only
};

struct FolderScanResult {
  std::string root;
  TreeEntry tree;
  bool truncated = false;
};

// Throws FsError: NotADirectory for a missing path or one that is not a folder, Io for any
// folder of the tree that cannot be listed (no partial result).
FolderScanResult folder_scan(const std::string& path);

// One entry of a folder listing, typed by the listing itself. Anything that is neither a
// folder nor a link (regular files, devices, pipes) counts as a file.
struct DirEntry {
  enum class Type { Directory, Link, File };
  std::string name;  // raw bytes of the name
  Type type;
};

// Reads a folder's listing in the order the file system delivers it, without "." and "..",
// nothing followed. The type comes from the listing; only when the file system does not say,
// the entry itself is inspected without following it. Returns 0 or the errno of the failure:
// the folder cannot be opened, or an entry cannot be read. With `skip_bad_entries`, an entry
// that cannot be read is left out instead and a read failure ends the listing early.
int list_directory(const std::string& path, bool skip_bad_entries, std::vector<DirEntry>& out);

// Whether `path` names an existing folder, links followed.
bool is_directory(const std::string& path);

// `base` joined with `name` by "/" (no doubled separator after a trailing one).
std::string join_path(const std::string& base, const std::string& name);

}  // namespace orvo
