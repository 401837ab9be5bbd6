#include "git/workdir_changes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>

#include "fs/folder_walk.h"
#include "git/handles.h"
#include "support/diagram_file.h"

namespace orvo {

namespace {

using ConfigPtr = GitHandle<git_config, git_config_free>;

constexpr std::uint32_t kModeTypeMask = 0170000;
constexpr std::uint32_t kModeBitsMask = 0777;
constexpr std::uint32_t kRegularMode = 0100644;
constexpr std::uint32_t kExecutableMode = 0100755;
constexpr std::uint32_t kLinkMode = 0120000;

// The deepest untracked folder whose files are listed, in folders below the top: libgit2's own
// status gives up on the whole working tree past this depth.
constexpr std::ptrdiff_t kMaxUntrackedDepth = 100;

// The configuration the comparison depends on.
struct Settings {
  bool trust_mode = true;   // core.filemode
  bool trust_ctime = true;  // core.trustctime
};

// nullopt when the configuration asks for a comparison this file does not make.
std::optional<Settings> read_settings(git_repository* repo) {
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo) < 0) return std::nullopt;
  const ConfigPtr config(raw);
  bool readable = true;
  const auto flag = [&](const char* name, bool fallback) {
    int value = 0;
    const int rc = git_config_get_bool(&value, config.get(), name);
    if (rc == GIT_ENOTFOUND) return fallback;
    if (rc < 0) readable = false;
    return value != 0;
  };
  Settings settings;
  settings.trust_mode = flag("core.filemode", true);
  settings.trust_ctime = flag("core.trustctime", true);
  const bool ignore_case = flag("core.ignorecase", false);
  const bool symlinks = flag("core.symlinks", true);
  git_error_clear();
  if (!readable || ignore_case || !symlinks) return std::nullopt;
  return settings;
}

// The mode libgit2 gives a working tree entry; 0 for a folder or anything but a file or link.
std::uint32_t canonical_mode(mode_t mode) {
  if (S_ISREG(mode)) return (mode & 0100) != 0 ? kExecutableMode : kRegularMode;
  if (S_ISLNK(mode)) return kLinkMode;
  return 0;
}

enum class Verdict { Unmodified, Modified, Typechange, Uncertain };

// libgit2's comparison of an index entry with its file (maybe_modified in its diff), up to the
// point where it would hash the file: that case, and every case where the two builds of
// libgit2 (with and without nanosecond times) could differ, is Uncertain.
Verdict compare(const IndexFile::Entry& entry, const struct stat& st, const Settings& settings,
                const struct stat& index_file) {
  const std::uint32_t old_mode = entry.mode;
  std::uint32_t new_mode = canonical_mode(st.st_mode);
  if (new_mode == 0) return Verdict::Uncertain;
  if (!settings.trust_mode && (new_mode & kModeBitsMask) != (old_mode & kModeBitsMask)) {
    new_mode = (new_mode & ~kModeBitsMask) | (old_mode & kModeBitsMask);
  }
  if ((old_mode & kModeTypeMask) != (new_mode & kModeTypeMask)) return Verdict::Typechange;
  const IndexFile::StatData& old = entry.stat;
  const auto size = static_cast<std::uint32_t>(st.st_size);
  if (old_mode != new_mode || old.size != size) {
    return old.size == 0 && size > 0 ? Verdict::Uncertain : Verdict::Modified;
  }
  const auto u32 = [](auto value) { return static_cast<std::uint32_t>(value); };
  const bool same_mtime = old.mtime_seconds == u32(st.st_mtim.tv_sec) &&
                          old.mtime_nanoseconds == u32(st.st_mtim.tv_nsec);
  const bool same_ctime =
      !settings.trust_ctime || (old.ctime_seconds == u32(st.st_ctim.tv_sec) &&
                                old.ctime_nanoseconds == u32(st.st_ctim.tv_nsec));
  if (!same_mtime || !same_ctime || old.ino != u32(st.st_ino) || old.uid != u32(st.st_uid) ||
      old.gid != u32(st.st_gid)) {
    return Verdict::Uncertain;
  }
  // Written in the second the index was, or later: the index cannot tell a change made just
  // after it recorded the file.
  if (static_cast<std::int32_t>(st.st_mtim.tv_sec) >=
      static_cast<std::int32_t>(index_file.st_mtim.tv_sec)) {
    return Verdict::Uncertain;
  }
  return Verdict::Unmodified;
}

bool is_dot_git(std::string_view name) {
  if (name.size() != 4 || name[0] != '.') return false;
  const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  return lower(name[1]) == 'g' && lower(name[2]) == 'i' && lower(name[3]) == 't';
}

enum class EntryType { Folder, File, Other };  // File: a regular file or a link

// The entries of a folder with their types, "." and ".." and ".git" left out; false when the
// folder cannot be listed. `each(name, type, folder_fd)` gets every entry; `name` views the
// entry's NUL-terminated name.
template <typename Each>
bool for_each_entry(const std::string& path, Each&& each) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return false;
  bool ok = true;
  while (ok) {
    errno = 0;
    const dirent* ent = ::readdir(dir);
    if (ent == nullptr) {
      ok = errno == 0;
      break;
    }
    const std::string_view name = ent->d_name;
    if (name == "." || name == ".." || is_dot_git(name)) continue;
    EntryType type = ent->d_type == DT_DIR                            ? EntryType::Folder
                     : ent->d_type == DT_REG || ent->d_type == DT_LNK ? EntryType::File
                                                                      : EntryType::Other;
    if (ent->d_type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(::dirfd(dir), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        ok = false;
        break;
      }
      type = S_ISDIR(st.st_mode)                          ? EntryType::Folder
             : S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? EntryType::File
                                                          : EntryType::Other;
    }
    ok = each(name, type, ::dirfd(dir));
  }
  ::closedir(dir);
  return ok;
}

// Untracked diagram files, as libgit2's status lists them: one by one inside untracked folders,
// ignored ones left out.
class UntrackedFiles {
 public:
  UntrackedFiles(git_repository* repo, const std::string& workdir, std::vector<StatusChange>& out)
      : repo_(repo), workdir_(workdir), out_(out) {}

  // A diagram file the index lacks (`relative` to the working tree); false when its ignore
  // rules cannot be read.
  bool file(const std::string& relative) {
    int ignored = 0;
    if (git_ignore_path_is_ignored(&ignored, repo_, relative.c_str()) < 0) return false;
    if (ignored == 0) out_.push_back({relative, GIT_STATUS_WT_NEW});
    return true;
  }

  // A folder the index lacks ("name/"): unless ignored or another repository, each diagram
  // file in it and its sub-folders is untracked. A folder nested deeper than libgit2 would
  // list, or whose path is too long to open, costs only its own marks: its files are left
  // out, every other file keeps its status (and the ignore rules, read again for each level,
  // are never read for thousands of levels).
  bool folder(const std::string& relative) {
    if (std::count(relative.begin(), relative.end(), '/') > kMaxUntrackedDepth) return true;
    int ignored = 0;
    if (git_ignore_path_is_ignored(&ignored, repo_, relative.c_str()) < 0) return false;
    if (ignored != 0) return true;
    const std::string path = workdir_ + relative;
    struct stat st;
    if (::lstat((path + ".git").c_str(), &st) == 0) return true;  // listed as the folder alone
    std::vector<std::string> files;
    std::vector<std::string> folders;
    const bool listed =
        for_each_entry(path, [&](std::string_view name, EntryType type, int /*folder_fd*/) {
          if (type == EntryType::Folder) folders.push_back(relative + std::string(name) + "/");
          if (type == EntryType::File && is_diagram_file(name)) {
            files.push_back(relative + std::string(name));
          }
          return true;
        });
    if (!listed) return errno == ENAMETOOLONG;
    for (const std::string& name : files) {
      if (!file(name)) return false;
    }
    for (const std::string& name : folders) {
      if (!folder(name)) return false;
    }
    return true;
  }

 private:
  git_repository* repo_;
  const std::string& workdir_;
  std::vector<StatusChange>& out_;
};

// What the walk finds in one folder of the working tree that the index knows.
struct Findings {
  std::string relative;   // "" for the top, else "folder/sub/"
  std::size_t first = 0;  // the index entries under `relative`: [first, last)
  std::size_t last = 0;
  bool give_up = false;                  // left to libgit2
  std::vector<StatusChange> changes;     // tracked files modified or of another type
  std::vector<std::string> new_files;    // diagram files the index lacks; ignore rules to apply
  std::vector<std::string> new_folders;  // folders the index lacks ("name/")
};

using Walk = FolderWalk<Findings>;

class WorkdirComparison {
 public:
  WorkdirComparison(git_repository* repo, const std::string& workdir, const IndexFile& index,
                    const struct stat& index_file, const Settings& settings)
      : repo_(repo),
        workdir_(workdir),
        entries_(index.entries),
        index_file_(index_file),
        settings_(settings),
        seen_(entries_.size(), 0) {}

  std::optional<std::vector<StatusChange>> run() {
    Findings top;
    top.last = entries_.size();
    Walk walk(
        workdir_, [this](Walk::Folder& folder) { visit(folder); }, std::move(top));
    if (!take(walk, walk.root())) return std::nullopt;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (seen_[i] == 0 && is_diagram_file(entries_[i].path)) {
        out_.push_back({std::string(entries_[i].path), GIT_STATUS_WT_DELETED});
      }
    }
    std::sort(out_.begin(), out_.end(),
              [](const StatusChange& a, const StatusChange& b) { return a.path < b.path; });
    return std::move(out_);
  }

 private:
  // The entries in [first, last) whose paths begin with `prefix`.
  std::pair<std::size_t, std::size_t> under(std::size_t first, std::size_t last,
                                            std::string_view prefix) const {
    const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(last);
    const auto from =
        std::lower_bound(begin, end, prefix,
                         [](const IndexFile::Entry& e, std::string_view p) { return e.path < p; });
    const auto to = std::partition_point(
        from, end, [&](const IndexFile::Entry& e) { return e.path.starts_with(prefix); });
    return {static_cast<std::size_t>(from - entries_.begin()),
            static_cast<std::size_t>(to - entries_.begin())};
  }

  // On a walk thread: lists one folder the index knows and compares its tracked diagram files.
  void visit(Walk::Folder& folder) {
    Findings& found = folder.payload;
    std::string path;
    const bool listed =
        for_each_entry(folder.path, [&](std::string_view name, EntryType type, int folder_fd) {
          path.assign(found.relative).append(name);
          const auto [exact_from, exact_to] = under(found.first, found.last, path);
          const bool tracked = exact_from < exact_to && entries_[exact_from].path == path;
          path.push_back('/');
          const auto [inside_from, inside_to] = under(exact_from, found.last, path);
          path.pop_back();
          const bool tracked_inside = inside_from < inside_to;
          switch (type) {
            case EntryType::Folder:
              if (tracked) return false;  // a tracked file became a folder
              if (tracked_inside) {
                folder.descend_into(folder.path + std::string(name) + "/");
                Findings& child = folder.children.back()->payload;
                child.relative = path + "/";
                child.first = inside_from;
                child.last = inside_to;
              } else {
                found.new_folders.push_back(path + "/");
              }
              return true;
            case EntryType::File:
              if (tracked_inside) return false;  // a tracked folder became a file
              if (!is_diagram_file(path)) return true;
              if (!tracked) {
                found.new_files.push_back(path);
                return true;
              }
              seen_[exact_from] = 1;
              return compare_file(entries_[exact_from], name, folder_fd, found);
            case EntryType::Other:
              return true;  // libgit2 passes over pipes, sockets and devices
          }
          return true;
        });
    if (!listed) found.give_up = true;
  }

  bool compare_file(const IndexFile::Entry& entry, std::string_view name, int folder_fd,
                    Findings& found) const {
    struct stat st;
    if (::fstatat(folder_fd, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {  // NUL-terminated
      return false;
    }
    switch (compare(entry, st, settings_, index_file_)) {
      case Verdict::Unmodified:
        return true;
      case Verdict::Modified:
        found.changes.push_back({std::string(entry.path), GIT_STATUS_WT_MODIFIED});
        return true;
      case Verdict::Typechange:
        found.changes.push_back({std::string(entry.path), GIT_STATUS_WT_TYPECHANGE});
        return true;
      case Verdict::Uncertain:
        return false;
    }
    return false;
  }

  // On the calling thread, depth first: takes the findings of a folder and of its sub-folders.
  bool take(Walk& walk, Walk::Folder& folder) {
    Findings& found = walk.ready(folder).payload;
    if (found.give_up) return false;
    for (StatusChange& change : found.changes) out_.push_back(std::move(change));
    UntrackedFiles untracked(repo_, workdir_, out_);
    for (const std::string& file : found.new_files) {
      if (!untracked.file(file)) return false;
    }
    for (const std::string& sub : found.new_folders) {
      if (!untracked.folder(sub)) return false;
    }
    for (auto& child : folder.children) {
      if (!take(walk, *child)) return false;
    }
    return true;
  }

  git_repository* repo_;
  const std::string& workdir_;
  const std::vector<IndexFile::Entry>& entries_;
  const struct stat& index_file_;
  Settings settings_;
  std::vector<unsigned char> seen_;  // per entry: its file was found (set by one walk thread)
  std::vector<StatusChange> out_;
};

// Entries of files and links only, none marked assume-unchanged, in the index's sorted order
// (which the walk's lookups rely on).
bool comparable(const IndexFile& index) {
  const std::vector<IndexFile::Entry>& entries = index.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IndexFile::Entry& e = entries[i];
    if (e.assume_unchanged ||
        (e.mode != kRegularMode && e.mode != kExecutableMode && e.mode != kLinkMode) ||
        (i > 0 && !(entries[i - 1].path < e.path))) {
      return false;
    }
  }
  return true;
}

// The untracked diagram files of the folders that hold tracked entries, walked against
// libgit2's index (any index: conflicts, intent-to-add and all).
class UntrackedWalk {
 public:
  UntrackedWalk(git_repository* repo, const std::string& workdir, git_index* index,
                std::vector<StatusChange>& out)
      : workdir_(workdir), index_(index), untracked_(repo, workdir, out) {}

  // A folder ("" for the top, else "name/") that holds tracked entries.
  bool folder(const std::string& relative) {
    if (std::count(relative.begin(), relative.end(), '/') > kMaxUntrackedDepth) return true;
    std::vector<std::string> files;
    std::vector<std::string> tracked_folders;
    std::vector<std::string> untracked_folders;
    const bool listed = for_each_entry(
        workdir_ + relative, [&](std::string_view name, EntryType type, int /*folder_fd*/) {
          std::string path = relative + std::string(name);
          std::size_t at = 0;
          if (git_index_find(&at, index_, path.c_str()) == 0)
            return true;  // tracked (or a gitlink)
          if (type == EntryType::Folder) {
            path += '/';
            const bool holds_tracked = git_index_find_prefix(&at, index_, path.c_str()) == 0;
            (holds_tracked ? tracked_folders : untracked_folders).push_back(std::move(path));
          } else if (type == EntryType::File && is_diagram_file(path)) {
            files.push_back(std::move(path));
          }
          return true;
        });
    git_error_clear();
    if (!listed) return relative.empty() ? false : errno == ENAMETOOLONG;
    for (const std::string& name : files) {
      if (!untracked_.file(name)) return false;
    }
    for (const std::string& name : untracked_folders) {
      if (!untracked_.folder(name)) return false;
    }
    for (const std::string& name : tracked_folders) {
      if (!folder(name)) return false;
    }
    return true;
  }

 private:
  const std::string& workdir_;
  git_index* index_;
  UntrackedFiles untracked_;
};

}  // namespace

std::optional<std::vector<StatusChange>> untracked_diagram_files(git_repository* repo,
                                                                 const std::string& workdir,
                                                                 git_index* index) {
  if (workdir.empty() || workdir.back() != '/') return std::nullopt;
  std::vector<StatusChange> out;
  if (!UntrackedWalk(repo, workdir, index, out).folder("")) return std::nullopt;
  std::sort(out.begin(), out.end(),
            [](const StatusChange& a, const StatusChange& b) { return a.path < b.path; });
  return out;
}

std::optional<std::vector<StatusChange>> workdir_diagram_changes(git_repository* repo,
                                                                 const std::string& workdir,
                                                                 const IndexFile& index,
                                                                 const struct stat& index_file) {
  if (workdir.empty() || workdir.back() != '/' || !comparable(index)) return std::nullopt;
  const std::optional<Settings> settings = read_settings(repo);
  if (!settings) return std::nullopt;
  return WorkdirComparison(repo, workdir, index, index_file, *settings).run();
}

}  // namespace orvo
