// The file commands of the command surface.
#pragma once

#include <vector>

#include "commands/command.h"

namespace orvo {

std::vector<CommandSpec> file_commands();

}  // namespace orvo
