// One file's unified diff against HEAD, with both full texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvo {

struct GitDiffResult {
  std::string unified;         // git's patch text; "" when the file does not differ
  std::string head_source;     // HEAD's content, invalid UTF-8 replaced; "" when absent
  std::string working_source;  // the working file as stored; "" when missing
  bool too_large = false;      // a side exceeds kMaxDiffBytes: nothing was read, all three ""
};

// The largest side (HEAD's blob or the working file) a diff reads. Far beyond any diagram a
// person writes; a larger file would cost seconds and hundreds of megabytes to diff and send,
// and could not be drawn anyway.
inline constexpr std::uint64_t kMaxDiffBytes = std::uint64_t{8} << 20;

// The text a diff of a larger file answers with, for a reader.
inline constexpr const char* kTooLargeToDiff = "file too large to diff";

// `path` is the file's absolute path; `shown` the argument as given, for error texts. A file
// whose HEAD or working side exceeds kMaxDiffBytes is answered with too_large at once, from
// the sides' sizes alone. Throws GitError.
GitDiffResult git_diff(const std::string& path, const std::string& shown);
inline GitDiffResult git_diff(const std::string& path) { return git_diff(path, path); }

// Reads a whole file as strict UTF-8; a missing file (or folder on its way) gives "", one
// over `limit` bytes nullopt (nothing read). Other failures throw GitError Io.
std::optional<std::string> read_working_source(const std::string& path, std::uint64_t limit);

}  // namespace orvo
