// The working tree walk that answers a status in place of libgit2's, checked against libgit2's
// own status of the same repository, change by change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "git/discovery.h"
#include "git/status.h"
#include "git/workdir_changes.h"
#include "support/diagram_file.h"
#include "support/git_repo.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using testing::GitRepo;

using Changes = std::vector<std::string>;  // "path bits"

// Turns each change into its path, a space and the status bits in decimal, such as "a.c4 256" for
// a modified file. The order of the input is kept, so comparing two results also compares the
// order of the changes.
Changes describe(const std::vector<StatusChange>& changes) {
  Changes out;
  for (const StatusChange& change : changes) {
    out.push_back(change.path + " " + std::to_string(change.bits));
  }
  return out;
}

// Without GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS, libgit2 would report a new folder as one entry,
// "fresh/", and the diagrams inside it would never reach the is_diagram_file filter.
constexpr unsigned int kFlags = GIT_STATUS_OPT_INCLUDE_UNTRACKED |
                                GIT_STATUS_OPT_EXCLUDE_SUBMODULES |
                                GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;

// libgit2's whole status, its diagram files only, without refreshing the index.
Changes libgit2_changes(git_repository* repo) {
  git_status_options options;
  git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
  options.flags = kFlags;
  git_status_list* raw = nullptr;
  EXPECT_EQ(git_status_list_new(&raw, repo, &options), 0);
  // The list is owned from here on, so it is freed on return; status_entry_path's result is used
  // only while it lives.
  const StatusListPtr list(raw);
  std::vector<StatusChange> changes;
  for (std::size_t i = 0; i < git_status_list_entrycount(list.get()); ++i) {
    const git_status_entry* entry = git_status_byindex(list.get(), i);
    const char* path = status_entry_path(entry);
    if (path != nullptr && is_diagram_file(path)) changes.push_back({path, entry->status});
  }
  return describe(changes);
}

// The walk's answer, or nullopt when it leaves the status to libgit2.
std::optional<Changes> walk_changes(git_repository* repo, const GitRepo& r) {
  const fs::path index_path = r.dir() / ".git" / "index";
  const std::string bytes = testing::read_file(index_path);
  const std::optional<IndexFile> index = read_index_file(bytes);
  EXPECT_TRUE(index.has_value());
  struct stat index_file;
  EXPECT_EQ(::stat(index_path.c_str(), &index_file), 0);
  // The index file's own stat goes in beside its parsed entries, because the walk has to tell
  // whether a file is as new as the index.
  const std::optional<std::vector<StatusChange>> changes =
      workdir_diagram_changes(repo, r.path() + "/", *index, index_file);
  if (!changes) return std::nullopt;
  return describe(*changes);
}

// Sets every file of the working tree a minute back and lets git record that, so that no file
// is as new as the index: what a repository looks like some time after its last commit.
void settle(const GitRepo& r) {
  const struct timeval past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
  for (auto it = fs::recursive_directory_iterator(r.dir()); it != fs::end(it); ++it) {
    // Git's own folder keeps its times and is not entered; only the working tree is set back.
    // Links get their own time changed through lutimes, not that of their target.
    if (it->path().filename() == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    ::lutimes(it->path().c_str(), past);
  }
  // Stores the new times in the index. Without this, each file's time would differ from its entry
  // and, as in TouchedOnlyNeedsTheContent, the walk would give no answer even for a clean tree.
  r.git({"update-index", "-q", "--refresh"});
}

// One edit to a settled repository and the status it must lead to. The expected list is checked
// against libgit2 even where the walk is to give no answer.
struct WalkCase {
  const char* name;
  std::function<void(const GitRepo&)> change;
  bool walk_answers;  // else the walk leaves the status to libgit2
  Changes expected;   // libgit2's answer, which the walk's must equal
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

// These four strings must stay above kWalkCases: variables at namespace scope are initialized in
// the order of their definition, and the table builds its expected lines from them.
const std::string kModified = std::to_string(GIT_STATUS_WT_MODIFIED);
const std::string kNew = std::to_string(GIT_STATUS_WT_NEW);
const std::string kDeleted = std::to_string(GIT_STATUS_WT_DELETED);
const std::string kTypechange = std::to_string(GIT_STATUS_WT_TYPECHANGE);

const WalkCase kWalkCases[] = {
    {"Clean", [](const GitRepo&) {}, true, {}},
    {"LongerOrShorter",
     [](const GitRepo& r) {
       // The size alone proves the change: a.c4 grows from 2 bytes to 14, and d.c4 shrinks from 2
       // to 1.
       r.write("a.c4", "a longer text\n");
       r.write("sub/deeper/d.c4", "\n");
     },
     true,
     {"a.c4 " + kModified, "sub/deeper/d.c4 " + kModified}},
    {"SameSizeNeedsTheContent",
     [](const GitRepo& r) { r.write("a.c4", "A\n"); },
     false,
     {"a.c4 " + kModified}},
    {"TouchedOnlyNeedsTheContent",
     [](const GitRepo& r) { ::utimes(r.path("b.c4").c_str(), nullptr); },
     false,
     {}},
    {"DeletedFileAndFolder",
     [](const GitRepo& r) {
       fs::remove(r.dir() / "b.c4");
       // Each tracked file below the removed folder is reported by itself, not the folder.
       fs::remove_all(r.dir() / "sub");
     },
     true,
     {"b.c4 " + kDeleted, "sub/c.c4 " + kDeleted, "sub/deeper/d.c4 " + kDeleted}},
    {"UntrackedEverywhereInPathOrder",
     [](const GitRepo& r) {
       // The order is by the bytes of the whole path: '-' is 0x2D and '/' is 0x2F, so a-b.c4 comes
       // before a/x.c4. Comparing folder names alone would put "a" first.
       r.write("a-b.c4", "x\n");
       r.write("a/x.c4", "x\n");
       r.write("sub/new.c4", "x\n");
       r.write("fresh/deep/er/x.c4", "x\n");
       r.write("fresh/notes.txt", "x\n");
       r.write(".hidden.c4", "x\n");
     },
     true,
     {".hidden.c4 " + kNew, "a-b.c4 " + kNew, "a/x.c4 " + kNew, "fresh/deep/er/x.c4 " + kNew,
      "sub/new.c4 " + kNew}},
    {"IgnoreRules",
     [](const GitRepo& r) {
       r.write(".gitignore", "*.tmp.c4\nbuild/\nout/*\n!out/keep.c4\n");
       // Holds only below sub, so sub/local.c4 is ignored while local.c4 at the root is listed.
       r.write("sub/.gitignore", "local.c4\n");
       r.write("x.tmp.c4", "x\n");
       r.write("build/a.c4", "x\n");
       r.write("build/deep/b.c4", "x\n");
       r.write("out/drop.c4", "x\n");
       r.write("out/keep.c4", "x\n");
       r.write("sub/local.c4", "x\n");
       r.write("local.c4", "x\n");
       r.write("fresh/x.tmp.c4", "x\n");
     },
     true,
     {"local.c4 " + kNew, "out/keep.c4 " + kNew}},
    {"TrackedFileInIgnoredFolderStaysTracked",
     [](const GitRepo& r) {
       // Ignore rules bear on untracked files only: c.c4 is in the index and still reported, while
       // other.c4 is hidden.
       r.write(".gitignore", "sub/\n");
       r.write("sub/c.c4", "changed size\n");
       r.write("sub/other.c4", "x\n");
     },
     true,
     {"sub/c.c4 " + kModified}},
    {"OtherRepositoriesAndDotGitAreSkipped",
     [](const GitRepo& r) {
       testing::git_ok(r.dir(), {"init", "-q", "nested"});
       r.write("nested/inner.c4", "x\n");
       // The name .git is matched in any letter case and at any depth.
       r.write(".GIT/x.c4", "x\n");
       r.write("sub/.git/y.c4", "x\n");
     },
     true,
     {}},
    {"ExecutableBit",
     [](const GitRepo& r) {
       fs::permissions(r.dir() / "a.c4", fs::perms::owner_exec, fs::perm_options::add);
     },
     true,
     {"a.c4 " + kModified}},
    {"ExecutableBitWithoutFileMode",
     [](const GitRepo& r) {
       // With core.filemode off the same change of mode counts as nothing, so the expected list is
       // empty.
       r.git({"config", "core.filemode", "false"});
       fs::permissions(r.dir() / "a.c4", fs::perms::owner_exec, fs::perm_options::add);
     },
     false,  // the change of mode also changed the file's ctime
     {}},
    {"FileBecameLinkAndLinkChanged",
     [](const GitRepo& r) {
       fs::remove(r.dir() / "a.c4");
       fs::create_symlink("b.c4", r.dir() / "a.c4");
       fs::remove(r.dir() / "link.c4");
       // A link's content is the text of its target, so its size goes from 4 bytes ("a.c4") to 8
       // ("sub/c.c4").
       fs::create_symlink("sub/c.c4", r.dir() / "link.c4");
       // A link to a folder is listed as one new entry and not followed.
       fs::create_symlink("sub", r.dir() / "dirlink.c4");
     },
     true,
     {"a.c4 " + kTypechange, "dirlink.c4 " + kNew, "link.c4 " + kModified}},
    {"PipesAreNotFiles",
     [](const GitRepo& r) {
       fs::remove(r.dir() / "b.c4");
       // Git does not track pipes, so one that takes the name of a tracked file leaves that file
       // deleted.
       ASSERT_EQ(::mkfifo(r.path("b.c4").c_str(), 0644), 0);
       ASSERT_EQ(::mkfifo(r.path("pipe.c4").c_str(), 0644), 0);
     },
     true,
     {"b.c4 " + kDeleted}},
    {"FileBecameFolder",
     [](const GitRepo& r) {
       fs::remove(r.dir() / "b.c4");
       r.write("b.c4/x.c4", "x\n");
     },
     false,
     {"b.c4 " + kDeleted, "b.c4/x.c4 " + kNew}},
    {"FolderBecameFile",
     [](const GitRepo& r) {
       fs::remove_all(r.dir() / "sub");
       // The new file is no diagram, so only the two deletions are listed.
       r.write("sub", "x\n");
     },
     false,
     {"sub/c.c4 " + kDeleted, "sub/deeper/d.c4 " + kDeleted}},
    {"AssumeUnchanged",
     [](const GitRepo& r) {
       // The flag is on a file that is no diagram, yet it is enough to leave the whole status to
       // libgit2.
       r.git({"update-index", "--assume-unchanged", "notes.txt"});
     },
     false,
     {}},
    {"IgnoreCase",
     [](const GitRepo& r) {
       r.git({"config", "core.ignorecase", "true"});
     },
     false,
     {}},
};

class GitWorkdirWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(GitWorkdirWalk, AnswersAsLibgit2OrLeavesItToIt) {
  GitRepo r;
  r.commit_files({{"a.c4", "a\n"},
                  {"b.c4", "b\n"},
                  {"notes.txt", "n\n"},
                  {"sub/c.c4", "c\n"},
                  {"sub/deeper/d.c4", "d\n"}});
  fs::create_symlink("a.c4", r.dir() / "link.c4");
  r.git({"add", "link.c4"});
  r.git({"commit", "-q", "-m", "link"});
  // Comes after the last commit and before the case's edit, so that the edit is the only
  // difference from the index.
  settle(r);
  GetParam().change(r);

  // Opened after the edit, so that settings a case writes with git config are in place.
  Discovery found = discover_repository(r.path());
  ASSERT_FALSE(found.error.has_value());
  const std::optional<Changes> walked = walk_changes(found.repo.get(), r);
  const Changes reference = libgit2_changes(found.repo.get());
  EXPECT_EQ(reference, GetParam().expected);
  EXPECT_EQ(walked.has_value(), GetParam().walk_answers);
  if (walked) {
    EXPECT_EQ(*walked, reference);
  }

  // The status the commands use gives libgit2's list either way.
  git_status_options options;
  git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
  // This check runs last because GIT_STATUS_OPT_UPDATE_INDEX lets libgit2 rewrite the index, which
  // would change what the walk compares against.
  options.flags = kFlags | GIT_STATUS_OPT_UPDATE_INDEX;
  std::vector<StatusChange> listed;
  ASSERT_EQ(diagram_changes(listed, found.repo.get(), options), 0);
  EXPECT_EQ(describe(listed), reference);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GitWorkdirWalk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files written in the second the index was written could change unseen by their status data:
// the walk leaves them to libgit2, which reads them.
TEST(GitWorkdirWalk, FilesAsNewAsTheIndexAreLeftToLibgit2) {
  GitRepo r;
  r.commit_files({{"a.c4", "a\n"}});
  settle(r);
  struct stat index_file;
  ASSERT_EQ(::stat((r.dir() / ".git" / "index").c_str(), &index_file), 0);
  const struct timeval same_second[2] = {{index_file.st_mtim.tv_sec, 0},
                                         {index_file.st_mtim.tv_sec, 0}};
  ASSERT_EQ(::utimes(r.path("a.c4").c_str(), same_second), 0);
  r.git({"update-index", "-q", "--refresh"});  // records the new time; the index stays as old
  // The refresh may have written the index in a later second; this puts it back, so that a.c4 and
  // the index carry the same time.
  ASSERT_EQ(::utimes((r.dir() / ".git" / "index").c_str(), same_second), 0);

  Discovery found = discover_repository(r.path());
  ASSERT_FALSE(found.error.has_value());
  EXPECT_FALSE(walk_changes(found.repo.get(), r).has_value());
}

}  // namespace
}  // namespace orvo
