// Reading and replacing whole files, the one way every area does it. Failures throw FileError;
// each area turns it into its own error type where it calls these.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvo {

struct FileError : std::runtime_error {
  // Where it failed, for callers that word each step themselves. Create, Write and Flush
  // concern the file being written: the temporary one of write_atomically.
  enum class Step { Read, Create, Write, Flush, Rename };

  FileError(Step step, std::string path, int code, std::string cause);

  Step step;
  std::string path;   // the path the failure concerns: the temporary file before the rename
  int code;           // the errno value, or 0 for a refusal the system did not number
  std::string cause;  // "No such file or directory (os error 2)", "not a regular file", ...
  std::string temp;   // for a failed rename: the temporary file that was to replace `path`

  // Whether the file, or a folder on its way, does not exist.
  bool missing() const;
  // Whether the file was refused for exceeding the read's size limit.
  bool too_large() const;
};

// The largest file read whole: far beyond any document, well below what would exhaust memory.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{1} << 30;

// Reads the regular file at `path` (links followed) whole. A pipe, a device or a socket is
// refused at once ("not a regular file") without blocking, a folder with EISDIR, and a file
// over `limit` bytes with EFBIG before anything is read. `opened`, when given, receives the
// status of the file read. Throws FileError naming `path`.
std::string read_file(const std::string& path, struct stat* opened = nullptr,
                      std::uint64_t limit = kMaxReadBytes);
// read_file into `out`, reusing its storage (for reading many files one after another).
void read_file_into(std::string& out, const std::string& path, struct stat* opened = nullptr,
                    std::uint64_t limit = kMaxReadBytes);

// Whether `path` names something that exists, links followed.
bool path_exists(const std::string& path);

// Extensions of the temporary siblings: the UI ignores changes of names ending in ".c4.tmp".
inline constexpr std::string_view kDocumentTempExtension = "c4.tmp";
inline constexpr std::string_view kStateTempExtension = "json.tmp";

// The sibling a file is written through: the same folder, the name's extension (the part after
// its last dot, unless that dot begins the name) replaced by `extension`, or "." and
// `extension` appended when there is none (on Windows "\\" separates folders too): api.c4 ->
// api.c4.tmp, notes.txt -> notes.c4.tmp, README -> README.c4.tmp, .profile -> .profile.c4.tmp. When
// that name would exceed the file-name limit of 255 bytes, the stem is cut (at a character
// boundary) so it fits and still ends in "." + `extension`.
std::string temp_sibling(std::string_view path, std::string_view extension);

// Replaces the file at `target` with `bytes` so that a reader only ever sees the whole old or
// the whole new content:
// - a link is written through: the file it points to is replaced (a dangling link is replaced
//   by a regular file);
// - the temporary sibling (temp_sibling with `temp_extension`, next to the file replaced) is
//   created anew, never through a link and never reusing an existing file: a stale one is
//   removed first;
// - writers of one folder take turns (an exclusive lock on the folder), so concurrent saves of
//   one file never share the temporary file;
// - the new file keeps the mode and, where permitted, the owner of the file it replaces; a new
//   file gets `new_file_mode` less the umask;
// - the bytes are flushed to disk before the rename.
// Throws FileError: failures before the rename name the temporary path, the rename's failure
// names `target`. A temporary file left by a failure is removed by the next write.
void write_atomically(const std::string& target, std::string_view temp_extension,
                      std::string_view bytes, mode_t new_file_mode = 0666);

// Creates the file at `path` or empties it, and writes `bytes` into it directly: no temporary
// file, no flush (for exports the user asked for at a path of their choosing). Throws
// FileError naming `path`.
void write_file(const std::string& path, std::string_view bytes);

}  // namespace orvo
