/*
 * Compares one working file with HEAD and returns the patch together with both full texts.
 * git_diff opens the repository, checks the size of HEAD's blob, loads both sides, then has
 * libgit2 build the diff and print it line by line into the result through append_line. The size
 * checks come before the diff, so an oversized side ends the call with only too_large set. Invalid
 * UTF-8 is replaced in HEAD's text but is an error in the working file.
 */
#include "git/diff.h"

#include <cerrno>

#include "git/git_error.h"
#include "git/repo_file.h"
#include "git/status.h"
#include "support/files.h"
#include "support/utf8.h"

namespace orvo {

namespace {

// A file git does not track yet must still give a patch: with these flags its content appears as
// added lines, also when it lies in an untracked folder.
constexpr std::uint32_t kDiffFlags =
    GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS | GIT_DIFF_SHOW_UNTRACKED_CONTENT;
// 0x8 for untracked files, 0x10 for recursing and 0x2000000 for their content add up to this
// value.
static_assert(kDiffFlags == 0x2000018);

std::string head_source_of(git_repository* repo, git_tree* tree, const std::string& relative) {
  if (tree == nullptr) return "";
  BlobPtr blob;
  bool absent = false;
  const int rc = tree_blob(repo, tree, relative, blob, &absent);
  if (absent) return "";
  if (rc < 0) GitError::throw_last(rc);
  const auto* bytes = static_cast<const char*>(git_blob_rawcontent(blob.get()));
  return utf8_lossy(
      std::string_view(bytes, static_cast<std::size_t>(git_blob_rawsize(blob.get()))));
}

// The size of HEAD's side from its object's header, without reading or inflating the blob; 0
// when HEAD has no such file (or it is not a blob: the full read reports that).
std::uint64_t head_size(git_repository* repo, git_tree* tree, const std::string& relative) {
  if (tree == nullptr) return 0;
  git_tree_entry* raw_entry = nullptr;
  if (git_tree_entry_bypath(&raw_entry, tree, relative.c_str()) < 0) {
    // A failure here counts as size 0, which passes the size check in git_diff and leaves the file
    // to head_source_of. The recorded error is cleared so that it is not taken for that of a later
    // call.
    git_error_clear();
    return 0;
  }
  const TreeEntryPtr entry(raw_entry);
  if (git_tree_entry_type(entry.get()) != GIT_OBJECT_BLOB) return 0;
  git_odb* raw_odb = nullptr;
  if (git_repository_odb(&raw_odb, repo) < 0) {
    git_error_clear();
    return 0;
  }
  const OdbPtr odb(raw_odb);
  std::size_t size = 0;
  git_object_t type = GIT_OBJECT_INVALID;
  if (git_odb_read_header(&size, &type, odb.get(), git_tree_entry_id(entry.get())) < 0) {
    git_error_clear();
    return 0;
  }
  return size;
}

struct PrintTarget {
  std::string* unified;
  const std::string* relative;
};

// libgit2 keeps the origin mark apart from the line's text, so it is put back here: content "x"
// with origin '+' becomes "+x".
int append_line(const git_diff_delta* delta, const git_diff_hunk*, const git_diff_line* line,
                void* payload) {
  const auto& target = *static_cast<PrintTarget*>(payload);
  // The pathspec is a pattern: "d[1].c4" also matches "d1.c4". Only the file asked about
  // belongs in its patch.
  const char* old_path = delta->old_file.path;
  const char* new_path = delta->new_file.path;
  if ((old_path == nullptr || *target.relative != old_path) &&
      (new_path == nullptr || *target.relative != new_path)) {
    // Zero lets the printing go on with the next line; another value would abort git_diff_print.
    return 0;
  }
  std::string& unified = *target.unified;
  switch (line->origin) {
    case GIT_DIFF_LINE_ADDITION:
      unified += '+';
      break;
    case GIT_DIFF_LINE_DELETION:
      unified += '-';
      break;
    case GIT_DIFF_LINE_FILE_HDR:
    case GIT_DIFF_LINE_HUNK_HDR:
    case GIT_DIFF_LINE_BINARY:
    case GIT_DIFF_LINE_CONTEXT_EOFNL:
    case GIT_DIFF_LINE_ADD_EOFNL:
    case GIT_DIFF_LINE_DEL_EOFNL:
      // These texts are already complete in content, so a mark in front would break the patch.
      break;
    default:
      unified += ' ';
      break;
  }
  unified += utf8_lossy(std::string_view(line->content, line->content_len));
  return 0;
}

}  // namespace

std::optional<std::string> read_working_source(const std::string& path, std::uint64_t limit) {
  std::string bytes;
  try {
    bytes = read_file(path, nullptr, limit);
  } catch (const FileError& e) {
    if (e.missing()) return "";
    if (e.too_large()) return std::nullopt;
    throw GitError::io(e.cause);
  }
  if (!is_valid_utf8(bytes)) throw GitError::io("stream did not contain valid UTF-8");
  return bytes;
}

GitDiffResult git_diff(const std::string& path, const std::string& shown) {
  // Declared first and so destroyed last: tree and diff are freed before their repository, and
  // pathspec can point into file.relative.
  const RepoFile file = open_repo_file(path, shown);
  git_repository* repo = file.repo.get();

  TreePtr tree;
  head_tree(repo, tree);  // no HEAD or no tree: an empty old side

  GitDiffResult too_large;
  too_large.too_large = true;
  // The limit itself is still allowed: a blob of 8388608 bytes is diffed, one of 8388609 is not.
  if (head_size(repo, tree.get(), file.relative) > kMaxDiffBytes) return too_large;
  GitDiffResult result;
  result.head_source = head_source_of(repo, tree.get(), file.relative);
  std::optional<std::string> working = read_working_source(path, kMaxDiffBytes);
  if (!working) return too_large;
  result.working_source = std::move(*working);

  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  char* pathspec = const_cast<char*>(file.relative.c_str());
  options.pathspec.strings = &pathspec;
  options.pathspec.count = 1;
  options.flags = kDiffFlags;

  // The diff reads the index: one whose counts are impossible is refused before libgit2
  // allocates for them.
  if (const int checked = check_index_counts(repo); checked < 0) GitError::throw_last(checked);
  ::git_diff* raw_diff = nullptr;
  int rc = git_diff_tree_to_workdir_with_index(&raw_diff, repo, tree.get(), &options);
  if (rc < 0) GitError::throw_last(rc);
  const DiffPtr diff(raw_diff);

  PrintTarget target{&result.unified, &file.relative};
  rc = git_diff_print(diff.get(), GIT_DIFF_FORMAT_PATCH, append_line, &target);
  if (rc < 0) GitError::throw_last(rc);
  return result;
}

}  // namespace orvo
