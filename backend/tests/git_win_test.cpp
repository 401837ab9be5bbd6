// The git commands on Windows with repositories made through libgit2 (the wine prefix has no
// git program): workspaces and files named outside the ANSI code page, paths beyond 260
// characters, and a status listing that fails.
#include <windows.h>

#include <gtest/gtest.h>

#include <git2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "git/diff.h"
#include "git/git_error.h"
#include "git/long_paths.h"
#include "git/repo_info.h"
#include "git/revert.h"
#include "git/status.h"
#include "support/native_path.h"
#include "support/path_text.h"
#include "support/temp_dir.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A repository at `root` (UTF-8), its files committed through libgit2.
class LibGitRepo {
 public:
  explicit LibGitRepo(std::string root) : root_(std::move(root)) {
    git_libgit2_init();
    fs::create_directories(native_path(root_));
    check(git_repository_init(&repo_, root_.c_str(), 0));
    // Wine's _stricmp compares bytes beyond ASCII as signed numbers, so libgit2's index,
    // sorted with it when core.ignorecase is set, and its tree walk disagree on the order of
    // such names; Windows' own compares them unsigned, as libgit2 does.
    git_config* config = nullptr;
    check(git_repository_config(&config, repo_));
    check(git_config_set_bool(config, "core.ignorecase", 0));
    git_config_free(config);
    check(allow_long_paths(repo_));
  }
  ~LibGitRepo() {
    git_repository_free(repo_);
    git_libgit2_shutdown();
  }

  std::string path(const std::string& rel) const { return root_ + "/" + rel; }

  void write(const std::string& rel, const std::string& content) const {
    const fs::path file = native_path(path(rel));
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
  }

  void commit(const std::vector<std::string>& files) {
    git_index* index = nullptr;
    check(git_repository_index(&index, repo_));
    for (const std::string& rel : files) check(git_index_add_bypath(index, rel.c_str()));
    check(git_index_write(index));
    git_oid tree_id;
    check(git_index_write_tree(&tree_id, index));
    git_index_free(index);
    git_tree* tree = nullptr;
    check(git_tree_lookup(&tree, repo_, &tree_id));
    git_signature* who = nullptr;
    check(git_signature_now(&who, "ci", "ci@orvo"));
    git_oid commit_id;
    check(git_commit_create_v(&commit_id, repo_, "HEAD", who, who, nullptr, "files", tree, 0));
    git_signature_free(who);
    git_tree_free(tree);
  }

  git_repository* get() const { return repo_; }

 private:
  static void check(int rc) {
    if (rc < 0) throw std::runtime_error(git_error_last() ? git_error_last()->message : "libgit2");
  }

  std::string root_;
  git_repository* repo_ = nullptr;
};

std::string text_of(const fs::path& path) { return forward_slashes(utf8_path(path)); }

std::string backslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::vector<std::string> listed(const std::vector<GitStatusEntry>& entries) {
  std::vector<std::string> out;
  for (const GitStatusEntry& e : entries) out.push_back(e.path + " " + status_word(e.status));
  return out;
}

// A workspace below a user folder named outside the ANSI code page, with such file names: every
// git command finds the files by their real names.
TEST(WindowsGit, NamesBeyondTheAnsiCodePageServeEveryGitCommand) {
  const TempDir dir;
  const std::string root = text_of(dir.path()) + "/Users/Jürgen/Архитектура 概要";
  LibGitRepo repo(root);
  repo.write("Überblick.c4", "title Überblick\n");
  repo.write("図/構成.c4", "title 構成\n");
  repo.write("Ωmega.c4", "title Ω\n");
  repo.commit({"Überblick.c4", "図/構成.c4", "Ωmega.c4"});

  repo.write("Überblick.c4", "title Überblick\nperson p \"Jürgen\"\n");
  fs::remove_all(native_path(repo.path("図")));
  repo.write("新しい.c4", "title 新\n");

  // Every path in each command's answer, in both separator forms of the workspace.
  for (const std::string& workspace : {root, backslashes(root)}) {
    SCOPED_TRACE(workspace);
    const std::vector<std::string> expected = {root + "/Überblick.c4 modified",
                                               root + "/図/構成.c4 deleted",
                                               root + "/新しい.c4 untracked"};
    std::vector<std::string> got = listed(git_status(workspace));
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    const RepoInfo info = git_repo_info(workspace);
    EXPECT_TRUE(info.in_repo);
    EXPECT_TRUE(info.dirty);
  }

  const GitDiffResult diff = git_diff(repo.path("Überblick.c4"));
  EXPECT_EQ(diff.head_source, "title Überblick\n");
  EXPECT_NE(diff.unified.find("+person p \"Jürgen\""), std::string::npos) << diff.unified;

  // The deleted file comes back in its folder, both under their real names.
  git_revert(repo.path("図/構成.c4"));
  std::ifstream back(native_path(repo.path("図/構成.c4")), std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(back)), {});
  EXPECT_EQ(content, "title 構成\n");
  EXPECT_EQ(git_diff(repo.path("図/構成.c4")).unified, "");
}

// libgit2 refuses working-tree paths beyond 260 characters unless core.longpaths is set; the
// repository's own configuration is not changed for it.
TEST(WindowsGit, PathsBeyond260CharactersAreListedAndDiffed) {
  const TempDir dir;
  const std::string root = text_of(dir.path()) + "/ws";
  LibGitRepo repo(root);
  std::string deep;
  while (deep.size() < 280) deep += std::string(40, 'd') + "/";
  const std::string rel = deep + "deep.c4";
  repo.write("top.c4", "title Top\n");
  repo.write(rel, "title Deep\n");
  repo.commit({"top.c4", rel});
  repo.write(rel, "title Deeper\n");

  const std::vector<std::string> got = listed(git_status(root));
  EXPECT_EQ(got, std::vector<std::string>{root + "/" + rel + " modified"});
  EXPECT_TRUE(git_repo_info(root).dirty);
  EXPECT_NE(git_diff(repo.path(rel)).unified.find("+title Deeper"), std::string::npos);
  git_revert(repo.path(rel));
  EXPECT_TRUE(git_status(root).empty());

  std::ifstream config(native_path(root + "/.git/config"));
  const std::string text((std::istreambuf_iterator<char>(config)), {});
  EXPECT_EQ(text.find("longpaths"), std::string::npos) << text;
}

// A status listing that fails is an error for both commands that list, never "no changes".
TEST(WindowsGit, AFailingStatusListingIsAnErrorNeverClean) {
  const TempDir dir;
  const std::string root = text_of(dir.path()) + "/ws";
  LibGitRepo repo(root);
  repo.write("a.c4", "title A\n");
  repo.commit({"a.c4"});
  std::ofstream(native_path(root + "/.git/index"), std::ios::binary | std::ios::trunc)
      << "DIRC but nothing an index holds";
  EXPECT_THROW(git_status(root), GitError);
  EXPECT_THROW(git_repo_info(root), GitError);
}

}  // namespace
}  // namespace orvo
