// The file commands of the command surface: folder_scan, file_read, file_write, file_stat,
// file_create, folder_create, path_delete, path_rename, file_write_binary.
#pragma once

#include <vector>

#include "commands/command.h"

namespace orvo {

std::vector<CommandSpec> file_commands();

}  // namespace orvo
