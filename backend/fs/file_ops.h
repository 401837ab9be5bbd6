// The file operations behind the file commands. Every failure throws FsError.
// file_write replaces a document whole through its temporary sibling (support/files.h: links
// written through, never a planted temporary file, mode and owner kept); a failure before the
// rename names the temporary path, the rename's failure names the document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

struct FileContent {
  std::string content;  // the file's bytes, valid UTF-8
  std::int64_t mtime_ms = 0;
};

// Last-write time of a stat result in whole milliseconds since the epoch, truncated toward zero.
std::int64_t mtime_ms_of(const struct timespec& mtime);

FileContent file_read(const std::string& path);
std::optional<std::int64_t> file_stat(const std::string& path);
std::int64_t file_write(const std::string& path, std::string_view content);
void file_create(const std::string& path);
void folder_create(const std::string& path);
void file_write_binary(const std::string& path, const std::vector<std::uint8_t>& data);
void path_delete(const std::string& path);
void path_rename(const std::string& from, const std::string& to);

}  // namespace orvo
