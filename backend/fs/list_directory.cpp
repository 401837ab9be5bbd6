// Folder listings with readdir, the entry types from the listing itself.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "fs/folder_scan.h"

namespace orvo {

// A failed stat of whatever cause, such as a missing path or a folder above it that may not be
// searched, counts as no folder.
bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int list_directory(const std::string& path, bool skip_bad_entries, std::vector<DirEntry>& out) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return errno;
  int failure = 0;
  while (true) {
    // A null from readdir means either the end or a failure, and only errno tells them apart. It
    // is cleared on each turn because the end of the listing leaves it unchanged.
    errno = 0;
    const dirent* ent = ::readdir(dir);
    if (ent == nullptr) {
      if (errno != 0 && !skip_bad_entries) failure = errno;
      break;
    }
    const char* name = ent->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    DirEntry::Type type = DirEntry::Type::File;
    switch (ent->d_type) {
      case DT_DIR:
        type = DirEntry::Type::Directory;
        break;
      case DT_LNK:
        type = DirEntry::Type::Link;
        break;
      case DT_UNKNOWN: {
        struct stat st;
        // The name is resolved against the open folder, so no joined path is needed. Without
        // AT_SYMLINK_NOFOLLOW a link would report its target's type and the S_ISLNK case could not
        // match.
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          if (skip_bad_entries) continue;
          failure = errno;
          break;
        }
        type = S_ISDIR(st.st_mode)   ? DirEntry::Type::Directory
               : S_ISLNK(st.st_mode) ? DirEntry::Type::Link
                                     : DirEntry::Type::File;
        break;
      }
      default:
        type = DirEntry::Type::File;
    }
    // The break in the failed inspection above leaves only the switch, so the loop has to be ended
    // here, before an entry without a known type is added.
    if (failure != 0) break;
    out.push_back(DirEntry{name, type});
  }
  ::closedir(dir);
  return failure;
}

}  // namespace orvo
