/*
 * Checks how a folder on disk becomes a tree of diagram files and sub-folders. The tests build a
 * real temporary folder, call folder_scan on it, and compare order, names, paths and the truncated
 * flag, mostly through child_names and find_child. Covered besides plain trees are links, hidden
 * entries, names that aren't valid UTF-8, the depth limit, wide trees and folders that can't be
 * read. The last test goes through the folder_scan command and pins its exact JSON.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command.h"
#include "commands/workspace_commands.h"
#include "fs/folder_scan.h"
#include "fs/fs_error.h"
#include "support/command_call.h"
#include "support/temp_dir.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The prefix puts kind and name into one string, so a single vector comparison covers order, kind
// and name.
std::vector<std::string> child_names(const TreeEntry& dir) {
  std::vector<std::string> names;
  for (const TreeEntry& c : dir.children) {
    names.push_back((c.kind == TreeEntry::Kind::Directory ? "dir:" : "file:") + c.name);
  }
  return names;
}

// The pointer leads into dir and is valid only as long as the scan result lives. It is null when
// no child has that name.
const TreeEntry* find_child(const TreeEntry& dir, const std::string& name) {
  for (const TreeEntry& c : dir.children) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Runs `fn` on a thread whose effective user is "nobody": only that thread loses root's
// permission overrides, so folder permissions take effect even when the tests run as root.
void run_as_unprivileged(const std::function<void()>& fn) {
  bool switched = false;
  std::thread t([&] {
    // The raw system call changes only the calling thread, whereas the C library's setresuid
    // applies to the whole process. The two -1 arguments leave the real and saved ids alone.
    // Without root there is nothing to drop, and fn runs directly. The thread ends afterwards, so
    // nothing has to be switched back.
    if (::geteuid() != 0 || ::syscall(SYS_setresuid, -1, 65534, -1) == 0) {
      switched = true;
      fn();
    }
  });
  t.join();
  if (!switched) GTEST_SKIP() << "cannot drop privileges to check permission failures";
}

TEST(FolderScan, SortsFoldersFirstThenFilesByLowerCaseBytes) {
  TempDir ws;
  for (const char* name : {"b.c4", "A.c4", "_x.c4", "10.c4", "9.c4"}) ws.write(name, "x");
  ws.mkdir("plans.c4");
  ws.mkdir("Zeta");
  ws.mkdir("alpha");
  // Non-ASCII sorts by its UTF-8 bytes, so after every ASCII letter.
  ws.write("\xC3\x89t\xC3\xA9.c4");  // Été.c4
  ws.write("z.c4");

  const FolderScanResult r = folder_scan(ws.str());
  // Names compare byte by byte in lower case: '1' is 0x31, '9' is 0x39, '_' is 0x5f and 'a' is
  // 0x61. So 10 comes before 9, and _x comes before A, which it wouldn't do against a capital 'A'
  // at 0x41. Files lose their .c4 in the name, while the folder plans.c4 keeps it.
  EXPECT_EQ(child_names(r.tree),
            (std::vector<std::string>{"dir:alpha", "dir:plans.c4", "dir:Zeta", "file:10", "file:9",
                                      "file:_x", "file:A", "file:b", "file:z",
                                      "file:\xC3\x89t\xC3\xA9"}));
  EXPECT_FALSE(r.truncated);
}

TEST(FolderScan, LeavesOutHiddenEntriesLinksAndOtherExtensions) {
  TempDir ws;
  TempDir outside;
  // A real diagram behind the links, so they are left out for being links and not for lacking a
  // target.
  outside.write("target.c4", "x");
  ws.write("keep.c4");
  ws.write("a.b.c4");
  ws.write("x.C4");
  ws.write("x.c4.bak");
  ws.write("notes.txt");
  ws.write("c4");
  ws.write(".hidden.c4");
  ws.write(".git/HEAD.c4");
  ws.write(".config/inner/deep.c4");
  ws.mkdir("empty");
  ws.write("no-diagrams/readme.md");
  fs::create_symlink(outside.path() / "target.c4", ws / "link.c4");
  fs::create_directory_symlink(outside.path(), ws / "linked-dir");
  fs::create_symlink(ws / "missing.c4", ws / "dangling.c4");

  const FolderScanResult r = folder_scan(ws.str());
  // Only the last .c4 is cut off, so a.b.c4 shows as a.b. The extension is matched in lower case
  // only, which drops x.C4. Folders without diagrams stay in the tree.
  EXPECT_EQ(child_names(r.tree),
            (std::vector<std::string>{"dir:empty", "dir:no-diagrams", "file:a.b", "file:keep"}));
  const TreeEntry* no_diagrams = find_child(r.tree, "no-diagrams");
  ASSERT_NE(no_diagrams, nullptr);
  EXPECT_TRUE(no_diagrams->children.empty());
}

TEST(FolderScan, FillsPathsInForwardSlashForm) {
  TempDir ws;
  ws.write("api.c4");
  ws.write("sub/deeper/ctx.c4");

  // With a trailing slash, root must repeat the text as given, but the entry paths must not get a
  // double slash and the tree must still have a name.
  for (const std::string& given : {ws.str(), ws.str() + "/"}) {
    SCOPED_TRACE(given);
    const FolderScanResult r = folder_scan(given);
    EXPECT_EQ(r.root, given);
    EXPECT_EQ(r.tree.name, ws.path().filename().string());
    EXPECT_EQ(r.tree.relative_path, "");
    const TreeEntry* api = find_child(r.tree, "api");
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->relative_path, "api.c4");
    EXPECT_EQ(api->absolute_path, ws.str() + "/api.c4");
    const TreeEntry* sub = find_child(r.tree, "sub");
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->children.size(), 1u);
    const TreeEntry& deeper = sub->children[0];
    EXPECT_EQ(deeper.relative_path, "sub/deeper");
    ASSERT_EQ(deeper.children.size(), 1u);
    EXPECT_EQ(deeper.children[0].relative_path, "sub/deeper/ctx.c4");
    EXPECT_EQ(deeper.children[0].absolute_path, ws.str() + "/sub/deeper/ctx.c4");
  }
}

TEST(FolderScan, ShowsInvalidUnicodeNamesWithReplacementCharacter) {
  TempDir ws;
  // The byte 0xFF can't occur in UTF-8, and 0xC3 starts a two-byte character that is never
  // completed. Each becomes U+FFFD, whose bytes are EF BF BD.
  ws.write(
      "bad\xFF"
      "name.c4");
  ws.mkdir("dir\xC3");
  ws.write("dir\xC3/in.c4");

  const FolderScanResult r = folder_scan(ws.str());
  EXPECT_EQ(child_names(r.tree),
            (std::vector<std::string>{"dir:dir\xEF\xBF\xBD", "file:bad\xEF\xBF\xBDname"}));
  // The file inside is found although the displayed folder name differs from the one on disk, so
  // the listing has to go on with the real name.
  EXPECT_EQ(r.tree.children[0].children.at(0).relative_path, "dir\xEF\xBF\xBD/in.c4");
  EXPECT_EQ(r.tree.children[1].absolute_path, ws.str() + "/bad\xEF\xBF\xBDname.c4");
}

struct DepthCase {
  int folder_depth;  // depth of the deepest folder below the root
  bool truncated;
};

class FolderScanDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(FolderScanDepth, ListsDownToTwelveLevels) {
  TempDir ws;
  std::string rel;
  // Depth 3 would build "d1/d2/d3".
  for (int d = 1; d <= GetParam().folder_depth; ++d)
    rel += (d > 1 ? "/d" : "d") + std::to_string(d);
  ws.write(rel + "/leaf.c4");

  const FolderScanResult r = folder_scan(ws.str());
  EXPECT_EQ(r.truncated, GetParam().truncated);
  // Walks down the single chain of folders. The pointer stays inside r, and the ASSERT stops the
  // walk before a missing child could be used.
  const TreeEntry* e = &r.tree;
  for (int d = 1; d <= GetParam().folder_depth; ++d) {
    ASSERT_EQ(e->children.size(), 1u) << "at depth " << d - 1;
    e = &e->children[0];
    EXPECT_EQ(e->name, std::string("d").append(std::to_string(d)));
  }
  // The deepest folder shows its file only when its depth was listed.
  EXPECT_EQ(e->children.empty(), GetParam().truncated);
}

// The two sides of the limit: with 12 folders the leaf file is listed, while with 13 the last
// folder appears without its contents and truncated is set.
INSTANTIATE_TEST_SUITE_P(Depths, FolderScanDepth,
                         ::testing::Values(DepthCase{12, false}, DepthCase{13, true}));

// Folders are listed on several threads at once: each folder's contents must still land under
// that folder, in order, however the listings finish.
TEST(FolderScan, PutsEveryFolderOfAWideTreeUnderItsParent) {
  TempDir ws;
  for (int a = 0; a < 12; ++a) {
    for (int b = 0; b < 12; ++b) {
      // The file name repeats its folder: for a 3 and b 10 the file is a3/b10/in-a3-b10.c4. A
      // listing attached to the wrong parent can then be recognised.
      std::string name = "a", dir = "a";
      name += std::to_string(a) + "-b" + std::to_string(b);
      dir += std::to_string(a) + "/b" + std::to_string(b);
      ws.write(dir + "/in-" + name + ".c4", "x");
      // True for b 0, 5 and 10, so three extra folders under each of the twelve.
      if (b % 5 == 0) ws.write(dir + "/c/deep.c4", "x");
    }
  }
  const FolderScanResult result = folder_scan(ws.str());
  int files = 0;
  // A std::function because the lambda calls itself by name, which it couldn't do if declared with
  // auto.
  std::function<void(const TreeEntry&)> check = [&](const TreeEntry& dir) {
    for (const TreeEntry& c : dir.children) {
      std::string expected = dir.relative_path.empty() ? "" : dir.relative_path + "/";
      expected += c.name;
      if (c.kind == TreeEntry::Kind::File) expected += ".c4";
      EXPECT_EQ(c.relative_path, expected);
      if (c.kind == TreeEntry::Kind::Directory) {
        check(c);
      } else {
        ++files;
        if (c.name != "deep") {
          // For the folder a3/b10 the part before the slash is "a3" and the folder's own name is
          // "b10", which gives "in-a3-b10". The deep files don't carry their folder in the name,
          // so only their path is checked.
          EXPECT_EQ(c.name, "in-" + dir.relative_path.substr(0, dir.relative_path.find('/')) + "-" +
                                dir.name);
        }
      }
    }
  };
  check(result.tree);
  // 144 files in the b folders and 36 deep ones make 180, so none is lost or listed twice.
  EXPECT_EQ(files, 12 * 12 + 12 * 3);
  EXPECT_EQ(child_names(*find_child(*find_child(result.tree, "a3"), "b10")),
            (std::vector<std::string>{"dir:c", "file:in-a3-b10"}));
}

TEST(FolderScan, RejectsWhatIsNotAFolder) {
  TempDir ws;
  ws.write("a.c4");
  // A file and a missing path are reported in the same way.
  for (const std::string& p : {ws.str() + "/a.c4", ws.str() + "/missing"}) {
    try {
      folder_scan(p);
      ADD_FAILURE() << "no error for " << p;
    } catch (const FsError& e) {
      EXPECT_EQ(e.kind(), FsError::Kind::NotADirectory);
      EXPECT_EQ(std::string(e.what()), "path is not a directory: " + p);
    }
  }
}

TEST(FolderScan, FollowsALinkGivenAsTheRoot) {
  TempDir ws;
  ws.write("real/a.c4");
  // A link met during the scan is left out, but one given as the root is followed. The paths keep
  // the link's name and don't show the folder it leads to.
  fs::create_directory_symlink(ws / "real", ws / "alias");
  const FolderScanResult r = folder_scan(ws.str() + "/alias");
  EXPECT_EQ(r.tree.name, "alias");
  ASSERT_EQ(r.tree.children.size(), 1u);
  EXPECT_EQ(r.tree.children[0].absolute_path, ws.str() + "/alias/a.c4");
}

TEST(FolderScan, FailsWholeOnAnUnreadableSubFolder) {
  TempDir ws;
  // This is mode 0755: the unprivileged user must be able to get through the outer folder, so that
  // the only obstacle is the locked one.
  fs::permissions(ws.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                 fs::perms::group_read | fs::perms::others_read);
  ws.write("ok.c4");
  ws.write("sub/locked/inner.c4");
  fs::permissions(ws / "sub/locked", fs::perms::none);

  // Stays as it is if the scan doesn't throw. The thread is joined before the comparison, so the
  // write is visible here.
  std::string error = "no error";
  run_as_unprivileged([&] {
    try {
      folder_scan(ws.str());
    } catch (const FsError& e) {
      error = e.what();
    }
  });
  // One unreadable folder fails the whole scan with its path, and the readable ok.c4 isn't
  // returned as a partial result.
  EXPECT_EQ(error, "io error reading " + ws.str() + "/sub/locked: Permission denied (os error 13)");
}

TEST(FolderScanCommand, ReturnsTheTreeAsJsonAndAcceptsBackslashes) {
  TempDir ws;
  ws.write("api.c4");
  ws.mkdir("docs");
  testing::CommandHarness h;

  std::string backslashed = ws.str();
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  const Json result = h.call("folder_scan", Json{{"path", backslashed}});
  const std::string name = ws.path().filename().string();
  // The dumped text is compared as a whole, so the order of the keys counts. Directories have no
  // absolute_path, and root comes back with forward slashes although the call used backslashes.
  const std::string expected =
      R"({"root":")" + ws.str() + R"(","tree":{"kind":"directory","name":")" + name +
      R"(","relative_path":"","children":[{"kind":"directory","name":"docs","relative_path":"docs","children":[]},)"
      R"({"kind":"file","name":"api","relative_path":"api.c4","absolute_path":")" +
      ws.str() + R"(/api.c4"}]},"truncated":false})";
  EXPECT_EQ(result.dump(), expected);

  try {
    // Without a path the command must throw an error that names the argument and the command.
    h.call("folder_scan", Json::object());
    ADD_FAILURE() << "missing path accepted";
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("invalid args `path` for command `folder_scan`", 0), 0u)
        << e.what();
  }
}

}  // namespace
}  // namespace orvo
