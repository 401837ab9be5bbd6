// Windows only: the file helpers the Windows implementations share beyond files.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace orvo {

// Whole milliseconds since 1970-01-01 UTC, cut toward zero, of a file time.
std::int64_t mtime_ms_of(const FILETIME& time);
// The last-write time of what `path` names, links followed (folders have one too); false
// with GetLastError set when it cannot be read.
bool last_write_time(const std::string& path, std::int64_t& mtime_ms);
// Creates the folder `path` (wide_path form) and its missing ancestors; an existing folder is
// fine. Returns 0 or the Win32 error code.
DWORD create_folders(const std::wstring& path);
// Reads the regular file at `path` whole, as read_file does, and gives the last-write time of
// the file read. Throws FileError.
std::string read_file_stamped(const std::string& path, std::int64_t& mtime_ms);

}  // namespace orvo
