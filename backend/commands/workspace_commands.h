// The workspace commands of the command surface: files_search, watcher_start, watcher_stop,
// state_load, state_save.
#pragma once

#include <vector>

#include "commands/command.h"

namespace orvo {

struct AppState;

std::vector<CommandSpec> workspace_commands();

// The JSON form of a state as state_load returns it.
Json app_state_json(const AppState& state);

}  // namespace orvo
