// The operating system's calls behind the file commands, one small step each. The commands
// (fs/file_ops.cpp: what is refused, which path an error names) are written once over these;
// the POSIX steps are in file_primitives.cpp, the Windows ones in file_primitives_win.cpp.
// Codes are the system's own (errno, or a Win32 error code), 0 for success, and read as text
// by os_error_text.
#pragma once

#include <cstdint>
#include <string>

namespace orvo::os {

// Whether anything takes the name: a file, a folder, or a link, even one that leads nowhere.
bool name_taken(const std::string& path);
// The last-write time of what `path` names, links followed (folders have one too), in whole
// milliseconds since 1970 cut toward zero.
int modified_ms(const std::string& path, std::int64_t& mtime_ms);
// The whole file and the last-write time of the file read. Throws FileError.
std::string read_stamped(const std::string& path, std::int64_t& mtime_ms);
// The folder `path` lies in, "" when it names none.
std::string parent_folder(const std::string& path);
// Creates the folder and its missing ancestors; an existing folder is fine.
int create_folders(const std::string& path);
// Creates an empty file, right there or not at all: neither an existing file nor a link is
// opened. `taken` tells that the name was taken meanwhile.
int create_new_file(const std::string& path, bool& taken);
// Removes what `path` names, not following a final link: a folder with everything inside,
// links inside removed as links and never followed, read-only entries too.
int remove_path(const std::string& path);
// Moves `from` to `to` within one volume (never by copying).
int move_path(const std::string& from, const std::string& to);

}  // namespace orvo::os
