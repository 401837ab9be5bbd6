// Calls a command handler the way the dispatcher does, with a context built by the test.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/paths.h"
#include "commands/command.h"
#include "watcher/watcher_state.h"

namespace orvo::testing {

struct CommandHarness {
  AppPaths paths;
  WatcherState watcher;
  EventEmitter emit = [](const std::string&, const Json&) {};

  Json call(const std::vector<CommandSpec>& commands, const std::string& name, const Json& args) {
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const CommandSpec& c) { return name == c.name; });
    if (found == commands.end()) throw std::logic_error("no command " + name);
    CommandContext ctx{paths, watcher, emit};
    return found->run(args, ctx);
  }
};

}  // namespace orvo::testing
