// git_status against real repositories made with the git program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "git/discovery.h"
#include "git/git_error.h"
#include "git/status.h"
#include "support/git_repo.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using testing::GitRepo;
using testing::GitTempDir;

using StatusMap = std::map<std::string, std::string>;  // relative path -> word

// Changes real repositories with the git program and reads the result at three levels. statuses_of
// turns the output of git_status into a map from relative path to word. describe_list writes out
// raw status lists, so that the one from new_status_list can be compared with libgit2's own. The
// last group parses .git/index with read_index_file and asks index_holds_tree whether those
// entries equal a given tree. Tests that call libgit2 directly run ensure_libgit2 first.
StatusMap statuses_of(const GitRepo& repo, const std::string& query) {
  StatusMap out;
  const std::string prefix = repo.path() + "/";
  for (const GitStatusEntry& entry : git_status(query)) {
    // With position 0, rfind can match at the start alone, so this is a prefix test.
    EXPECT_EQ(entry.path.rfind(prefix, 0), 0u) << entry.path << " is not under " << prefix;
    // A second entry for the same path would overwrite the first, and the map sorts its keys, so
    // neither duplicates nor order show up here.
    out[entry.path.substr(prefix.size())] = status_word(entry.status);
  }
  return out;
}

// One change on top of a fixed first commit, with the words it should lead to. Paths that are
// missing from expected must not be reported.
struct StatusCase {
  const char* name;
  std::function<void(const GitRepo&)> change;
  StatusMap expected;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class GitStatusWords : public ::testing::TestWithParam<StatusCase> {};

TEST_P(GitStatusWords, ReportsOneWordPerChangedDiagram) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}, {"b.c4", "b\n"}, {"notes.txt", "n\n"}, {"sub/c.c4", "c\n"}});
  GetParam().change(repo);
  EXPECT_EQ(statuses_of(repo, repo.path()), GetParam().expected);
}

// The rows start from committed a.c4, b.c4, notes.txt and sub/c.c4. They feed two tests: one
// compares with expected, the other ignores it and compares two lists. The names end up in the
// test names, so they must be unique and alphanumeric.
const StatusCase kStatusCases[] = {
    {"Clean", [](const GitRepo&) {}, {}},
    {"ModifiedInWorkdir",
     [](const GitRepo& r) { r.write("a.c4", "a2\n"); },
     {{"a.c4", "modified"}}},
    {"ModifiedAndStaged",
     [](const GitRepo& r) {
       // After the add, the working file equals the index and the difference lies between HEAD and
       // the index; the word is the same as for an unstaged edit.
       r.write("sub/c.c4", "c2\n");
       r.git({"add", "sub/c.c4"});
     },
     {{"sub/c.c4", "modified"}}},
    {"AddedThenEditedStaysAdded",
     [](const GitRepo& r) {
       // The entry is new against HEAD and also edited against the index. Both bits are set, and
       // added wins over modified.
       r.write("new.c4", "one\n");
       r.git({"add", "new.c4"});
       r.write("new.c4", "two\n");
     },
     {{"new.c4", "added"}}},
    {"UntrackedInsideUntrackedFolder",
     [](const GitRepo& r) { r.write("fresh/deep/x.c4", "x\n"); },
     {{"fresh/deep/x.c4", "untracked"}}},
    {"DeletedInWorkdir",
     [](const GitRepo& r) { fs::remove(r.dir() / "b.c4"); },
     {{"b.c4", "deleted"}}},
    {"DeletedAndStaged",
     [](const GitRepo& r) {
       r.git({"rm", "-q", "b.c4"});
     },
     {{"b.c4", "deleted"}}},
    {"MovedShowsDeletedAndAdded",
     [](const GitRepo& r) {
       // A staged move is not joined into a rename: the old path and the new one get a word each.
       r.git({"mv", "a.c4", "moved.c4"});
     },
     {{"a.c4", "deleted"}, {"moved.c4", "added"}}},
    {"FileReplacedByLink",
     [](const GitRepo& r) {
       // The file has to go first, since create_symlink fails on an existing path. Git then sees a
       // link where it recorded a regular file.
       fs::remove(r.dir() / "a.c4");
       fs::create_symlink("b.c4", r.dir() / "a.c4");
     },
     {{"a.c4", "typechange"}}},
    {"OtherExtensionsAreSkipped",
     [](const GitRepo& r) {
       // None of these counts: the extension is matched with its case and to the end of the name,
       // and a file called just c4 has no extension.
       r.write("notes.txt", "changed\n");
       r.write("Upper.C4", "x\n");
       r.write("near.c4x", "x\n");
       r.write("c4", "x\n");
     },
     {}},
    {"IgnoredFilesAreSkipped",
     [](const GitRepo& r) {
       // One pattern names the diagram itself, the other the folder around it; both must keep an
       // untracked file out of the result.
       r.commit_files({{".gitignore", "ignored.c4\nbuild/\n"}});
       r.write("ignored.c4", "x\n");
       r.write("build/out.c4", "x\n");
     },
     {}},
    {"NamesThatAreNotUtf8AreSkipped", [](const GitRepo& r) { r.write("bad\xff.c4", "x\n"); }, {}},
};

// One status list entry as libgit2 gives it: both paths of both sides, and the bits.
std::string describe(const git_status_entry* entry) {
  // For a.c4 edited but not staged this gives "256 - a.c4>a.c4": the working-tree-modified bit, no
  // difference between HEAD and index, then the old and new path on the working-tree side.
  std::string out = std::to_string(entry->status);
  for (const git_diff_delta* delta : {entry->head_to_index, entry->index_to_workdir}) {
    out += delta == nullptr ? " -"
                            : std::string(" ") + delta->old_file.path + ">" + delta->new_file.path;
  }
  return out;
}

// Returns the status list as text: with whole set it comes from libgit2's own function, otherwise
// from new_status_list.
std::vector<std::string> describe_list(const GitRepo& repo, bool whole) {
  ensure_libgit2();
  Discovery found = discover_repository(repo.path());
  EXPECT_FALSE(found.error.has_value());
  git_status_options options;
  git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
  // Both ways get the same flags, so a difference between the lists cannot come from the options.
  options.flags = 0x2019;
  git_status_list* raw = nullptr;
  const int rc = whole ? git_status_list_new(&raw, found.repo.get(), &options)
                       : new_status_list(&raw, found.repo.get(), options);
  EXPECT_EQ(rc, 0);
  // Takes ownership of the raw list. It is declared after found, so it is freed before the
  // repository it was made from.
  const StatusListPtr list(raw);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < git_status_list_entrycount(list.get()); ++i) {
    // The entry belongs to the list, so it is turned into text while the list is alive.
    out.push_back(describe(git_status_byindex(list.get(), i)));
  }
  return out;
}

// Whether the index file's tree cache records a valid tree for the whole index.
bool index_tree_cached(const GitRepo& repo) {
  const std::optional<IndexFile> index =
      read_index_file(testing::read_file(repo.dir() / ".git" / "index"));
  // A count of -1 marks a record that git has invalidated. An index that cannot be parsed, or that
  // has no tree cache, also gives false.
  return index && index->tree_cache && index->tree_cache->entry_count >= 0;
}

// The list without the HEAD-to-index side, taken when the tree cache allows it, is libgit2's
// own list entry for entry.
TEST_P(GitStatusWords, SameListAsLibgit2sWholeStatus) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}, {"b.c4", "b\n"}, {"notes.txt", "n\n"}, {"sub/c.c4", "c\n"}});
  GetParam().change(repo);
  EXPECT_EQ(describe_list(repo, false), describe_list(repo, true));
}

// One instantiation runs both parameterized tests on the whole table.
INSTANTIATE_TEST_SUITE_P(Cases, GitStatusWords, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GitStatus, MergeConflictIsConflicted) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "base\n"}, {"b.c4", "b\n"}});
  repo.git({"checkout", "-q", "-b", "other"});
  repo.commit_files({{"a.c4", "theirs\n"}}, "theirs");
  repo.git({"checkout", "-q", "main"});
  repo.commit_files({{"a.c4", "ours\n"}, {"b.c4", "b2\n"}}, "ours");
  // try_git hands back the exit status, and a nonzero one is wanted: had the merge gone through,
  // there would be no conflict to look at.
  ASSERT_NE(repo.try_git({"merge", "-q", "other"}).status, 0);

  // b.c4 changed on one side alone, so it merges to what HEAD has and is not listed.
  EXPECT_EQ(statuses_of(repo, repo.path()), (StatusMap{{"a.c4", "conflicted"}}));
}

TEST(GitStatus, ConflictAndTreeCacheStates) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "base\n"}, {"b.c4", "b\n"}});
  EXPECT_TRUE(index_tree_cached(repo)) << "a commit leaves the tree cache whole";
  repo.write("a.c4", "changed\n");
  EXPECT_TRUE(index_tree_cached(repo)) << "a working-tree change does not touch the index";
  EXPECT_EQ(describe_list(repo, false), describe_list(repo, true));

  // HEAD moved without the index: the tree cache names the old tree, and the staged
  // differences to the new HEAD are reported.
  repo.commit_files({{"b.c4", "b2\n"}, {"c.c4", "c\n"}}, "second");
  const std::string second = repo.git({"rev-parse", "HEAD"});
  // update-ref moves the branch and leaves index and files alone. The index still holds b2 and
  // c.c4, which are now staged differences to the older HEAD.
  repo.git({"update-ref", "HEAD", "HEAD~1"});
  // The cache is valid but describes another commit's tree, so validity is not enough; its tree id
  // has to be compared with HEAD's.
  EXPECT_TRUE(index_tree_cached(repo));
  EXPECT_EQ(statuses_of(repo, repo.path()),
            (StatusMap{{"a.c4", "modified"}, {"b.c4", "modified"}, {"c.c4", "added"}}));
  EXPECT_EQ(describe_list(repo, false), describe_list(repo, true));
  // Puts the branch back so that HEAD and index agree again. The output of rev-parse ends in a
  // newline, which must not go into the argument.
  repo.git({"update-ref", "HEAD", second.substr(0, second.find('\n'))});

  // Intent to add: an entry with extended flags, which the tree cache does not cover.
  repo.write("later.c4", "l\n");
  repo.git({"add", "-N", "later.c4"});
  EXPECT_FALSE(index_tree_cached(repo));
  EXPECT_EQ(describe_list(repo, false), describe_list(repo, true));
  // The reset drops the later.c4 entry, and the checkout below restores a.c4 from the index, so
  // the merge starts with no edits to tracked files.
  repo.git({"reset", "-q"});
  repo.git({"checkout", "-q", "--", "a.c4"});

  repo.git({"checkout", "-q", "-b", "other"});
  repo.commit_files({{"a.c4", "theirs\n"}}, "theirs");
  repo.git({"checkout", "-q", "main"});
  repo.commit_files({{"a.c4", "ours\n"}}, "ours");
  ASSERT_NE(repo.try_git({"merge", "-q", "other"}).status, 0);
  EXPECT_FALSE(index_tree_cached(repo)) << "conflict stages are not ordinary entries";
  EXPECT_EQ(describe_list(repo, false), describe_list(repo, true));
}

TEST(GitStatus, IndexFileAndItsComparisonWithATree) {
  GitRepo repo;
  repo.commit_files({{"a.c4", "a\n"}, {"a-b/x.c4", "x\n"}, {"a/b.c4", "b\n"}, {"z/y/w.c4", "w\n"}});
  const std::string file = testing::read_file(repo.dir() / ".git" / "index");
  std::optional<IndexFile> index = read_index_file(file);
  ASSERT_TRUE(index.has_value());
  std::vector<std::string_view> paths;
  for (const IndexFile::Entry& entry : index->entries) paths.push_back(entry.path);
  // The index sorts by the bytes of the full path, where '-' is 2D, '.' is 2E and '/' is 2F. That
  // puts a.c4 between the contents of a-b and a, an order that a walk over nested trees has to
  // match.
  EXPECT_EQ(paths, (std::vector<std::string_view>{"a-b/x.c4", "a.c4", "a/b.c4", "z/y/w.c4"}));
  EXPECT_EQ(index->entries[1].mode, 0100644u);
  // The file ends in a 20-byte SHA-1 checksum.
  EXPECT_EQ(index->checksum, std::string_view(file).substr(file.size() - 20));
  ASSERT_TRUE(index->tree_cache.has_value());
  // The root record counts entries at every depth, so the four files make 4.
  EXPECT_EQ(index->tree_cache->entry_count, 4);

  // The ^{tree} in the specs peels a commit to its tree, since index_holds_tree compares with a
  // tree id and not a commit id.
  const auto tree_of = [&](const char* spec) {
    git_oid id;
    EXPECT_EQ(git_oid_fromstr(&id, repo.git({"rev-parse", spec}).c_str()), 0);
    return id;
  };
  ensure_libgit2();
  Discovery found = discover_repository(repo.path());
  ASSERT_FALSE(found.error.has_value());
  git_repository* git = found.repo.get();
  EXPECT_TRUE(index_holds_tree(git, *index, tree_of("HEAD^{tree}")));
  // Without the tree cache every tree is read and compared.
  IndexFile uncached = *index;
  uncached.tree_cache.reset();
  EXPECT_TRUE(index_holds_tree(git, uncached, tree_of("HEAD^{tree}")));

  repo.commit_files({{"z/y/w.c4", "w2\n"}}, "second");
  // index was parsed before the second commit and is not read again, so it now matches the
  // parent's tree and no longer HEAD's.
  EXPECT_FALSE(index_holds_tree(git, *index, tree_of("HEAD^{tree}")));
  EXPECT_FALSE(index_holds_tree(git, uncached, tree_of("HEAD^{tree}")));
  EXPECT_TRUE(index_holds_tree(git, *index, tree_of("HEAD~1^{tree}")));
  // A record that claims a tree for other entries than the ones under its folder is not
  // believed.
  IndexFile lying = *index;
  // With the root record at -1 the answer cannot come from the root's tree id alone. The top
  // folders hold one entry each, so a count of 2 is wrong for whichever child comes first.
  lying.tree_cache->entry_count = -1;
  lying.tree_cache->children[0].entry_count = 2;
  EXPECT_FALSE(index_holds_tree(git, lying, tree_of("HEAD~1^{tree}")));

  // The lengths are nothing, one byte short of the 12-byte header, half the file, and the file
  // without its checksum and one more byte.
  const std::string cut_short[] = {"", file.substr(0, 11), file.substr(0, file.size() / 2),
                                   file.substr(0, file.size() - 21)};
  for (const std::string& bytes : cut_short) {
    EXPECT_FALSE(read_index_file(bytes).has_value()) << bytes.size() << " bytes";
  }
  std::string version4 = file;
  // Bytes 4 to 7 hold the version with the high byte first, so byte 7 alone turns it into 4. That
  // version stores paths in compressed form, and the reader refuses it.
  version4[7] = 4;
  EXPECT_FALSE(read_index_file(version4).has_value());
}

TEST(GitStatus, RefreshedIndexStillHoldsHeadsTree) {
  // When the status refreshes the stamps of a file, libgit2 writes the index with its whole tree
  // cache invalidated; the comparison then reads HEAD's trees, as few as a small tree has.
  GitRepo repo;
  repo.commit_files({{"a/one.c4", "1\n"}, {"b/two.c4", "2\n"}});
  repo.write("a/one.c4", "1\n");  // the same bytes, a newer stamp
  repo.write("b/two.c4", "changed\n");
  // This call is also what refreshes the index on disk, so it has to come before the file is read
  // below.
  EXPECT_EQ(statuses_of(repo, repo.path()), (StatusMap{{"b/two.c4", "modified"}}));

  const std::optional<IndexFile> index =
      read_index_file(testing::read_file(repo.dir() / ".git" / "index"));
  ASSERT_TRUE(index && index->tree_cache);
  EXPECT_EQ(index->tree_cache->entry_count, -1) << "the refresh wrote the index";
  ensure_libgit2();
  Discovery found = discover_repository(repo.path());
  git_oid head;
  ASSERT_EQ(git_oid_fromstr(&head, repo.git({"rev-parse", "HEAD^{tree}"}).c_str()), 0);
  // The root record is invalid now, so a true answer has to come from comparing the entries with
  // HEAD's trees.
  EXPECT_TRUE(index_holds_tree(found.repo.get(), *index, head));
  EXPECT_EQ(describe_list(repo, false), describe_list(repo, true));
  EXPECT_EQ(statuses_of(repo, repo.path()), (StatusMap{{"b/two.c4", "modified"}}));
}

TEST(GitStatus, WorkspaceInSubFolderListsTheWholeRepository) {
  GitRepo repo;
  repo.commit_files({{"top.c4", "t\n"}, {"ws/inner.c4", "i\n"}});
  repo.write("top.c4", "t2\n");
  repo.write("ws/inner.c4", "i2\n");

  const std::vector<GitStatusEntry> entries = git_status(repo.path("ws"));
  // Fatal on purpose: the lines below index into the vector.
  ASSERT_EQ(entries.size(), 2u);
  // libgit2's order (by path), absolute forward-slash paths under the working directory.
  EXPECT_EQ(entries[0].path, repo.path("top.c4"));
  EXPECT_EQ(entries[1].path, repo.path("ws/inner.c4"));
}

// Having no working tree to report on is a normal, empty result and not an error, even for a path
// whose parent folder does not exist.
TEST(GitStatus, NoRepositoryOrBareRepositoryGivesNothing) {
  GitTempDir plain;
  EXPECT_TRUE(git_status(plain.path().string()).empty());
  EXPECT_TRUE(git_status((plain.path() / "missing" / "deeper").string()).empty());

  testing::git_ok(plain.path(), {"init", "-q", "--bare", "bare.git"});
  EXPECT_TRUE(git_status((plain.path() / "bare.git").string()).empty());
}

TEST(GitStatus, UnopenableRepositoryIsAGitError) {
  GitRepo repo;
  // The section header is never closed, so libgit2 fails to parse the configuration when it opens
  // the repository. Unlike a missing repository, this must reach the caller as an exception.
  testing::write_file(repo.dir() / ".git" / "config", "[core\n");
  try {
    git_status(repo.path());
    // Reached if nothing was thrown; the handler below checks the rest.
    FAIL() << "expected a GitError";
  } catch (const GitError& e) {
    EXPECT_EQ(e.kind(), GitError::Kind::Git);
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("git error: ", 0), 0u) << text;
    // The class name shows that libgit2's own details survive behind the "git error: " prefix.
    EXPECT_NE(text.find("; class=Config (7)"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace orvo
