/*
 * Turns a failed libgit2 call into a value that can be kept, and that value into readable text.
 * The library holds only the latest error of each thread, so it has to be captured before another
 * libgit2 call replaces it. The names of classes and codes are looked up when the text is built,
 * and a number without a name is left out of it.
 */
#include "git/git_error.h"

#include <git2.h>

namespace orvo {

namespace {

// The position is the class number minus one, so the order must follow libgit2's numbering: class
// 1 is "NoMemory", class 34 is "Http".
constexpr const char* kClassNames[] = {
    "NoMemory", "Os",         "Invalid",   "Reference", "Zlib",     "Repository", "Config",
    "Regex",    "Odb",        "Index",     "Object",    "Net",      "Tag",        "Tree",
    "Indexer",  "Ssl",        "Submodule", "Thread",    "Stash",    "Checkout",   "FetchHead",
    "Merge",    "Ssh",        "Filter",    "Revert",    "Callback", "CherryPick", "Describe",
    "Rebase",   "Filesystem", "Patch",     "Worktree",  "Sha1",     "Http",
};

// The codes have gaps, from -24 to -33 for example, so they are searched for instead of used as an
// index.
struct CodeName {
  int code;
  const char* name;
};

// Codes this libgit2 may not define (-37 Timeout came later) are matched by number.
constexpr CodeName kCodeNames[] = {
    {-3, "NotFound"},
    {-4, "Exists"},
    {-5, "Ambiguous"},
    {-6, "BufSize"},
    {-7, "User"},
    {-8, "BareRepo"},
    {-9, "UnbornBranch"},
    {-10, "Unmerged"},
    {-11, "NotFastForward"},
    {-12, "InvalidSpec"},
    {-13, "Conflict"},
    {-14, "Locked"},
    {-15, "Modified"},
    {-16, "Auth"},
    {-17, "Certificate"},
    {-18, "Applied"},
    {-19, "Peel"},
    {-20, "Eof"},
    {-21, "Invalid"},
    {-22, "Uncommitted"},
    {-23, "Directory"},
    {-24, "MergeConflict"},
    {-33, "HashsumMismatch"},
    {-34, "IndexDirty"},
    {-35, "ApplyFail"},
    {-36, "Owner"},
    {-37, "Timeout"},
};

}  // namespace

const char* libgit2_class_name(int klass) {
  constexpr int count = static_cast<int>(sizeof(kClassNames) / sizeof(kClassNames[0]));
  // Class 0, meaning no recorded error, and classes beyond the table give nullptr instead of
  // reading outside it.
  return klass >= 1 && klass <= count ? kClassNames[klass - 1] : nullptr;
}

const char* libgit2_code_name(int code) {
  for (const CodeName& entry : kCodeNames) {
    if (entry.code == code) return entry.name;
  }
  return nullptr;
}

// Class 4 with code -3 adds "; class=Reference (4); code=NotFound (-3)" to the message. Class 0
// with code -1 adds nothing.
std::string LibGit2Error::text() const {
  std::string out = message;
  if (const char* name = libgit2_class_name(klass)) {
    out += "; class=" + std::string(name) + " (" + std::to_string(klass) + ")";
  }
  if (const char* name = libgit2_code_name(code)) {
    out += "; code=" + std::string(name) + " (" + std::to_string(code) + ")";
  }
  return out;
}

LibGit2Error last_libgit2_error(int code) {
  LibGit2Error error;
  error.code = code;
  const git_error* last = git_error_last();
  // Without a recorded message klass stays 0, so text() shows no class, but the return code is
  // still kept.
  if (last != nullptr && last->message != nullptr) {
    error.klass = last->klass;
    // Copied, since the library's own text lasts only until its next error.
    error.message = last->message;
  } else {
    error.message = "an unknown git error occurred";
  }
  return error;
}

}  // namespace orvo
