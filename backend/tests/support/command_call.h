// Calls a command through the program's command table, with a context built by the test.
#pragma once

#include <string>

#include "app/paths.h"
#include "commands/command_table.h"
#include "watcher/watcher_state.h"

namespace orvo::testing {

struct CommandHarness {
  AppPaths paths;
  WatcherState watcher;
  EventEmitter emit = [](const std::string&, const Json&) {};

  CommandResult result(const std::string& name, const Json& args) {
    CommandContext ctx{paths, watcher, emit};
    return table.call(name, args, ctx);
  }
  // The command's JSON result; throws CommandError with the text it rejected with.
  Json call(const std::string& name, const Json& args) {
    const CommandResult r = result(name, args);
    if (!r.ok) throw CommandError(r.error);
    return Json::parse(r.json_text());
  }

  CommandTable table = CommandTable::standard();
};

}  // namespace orvo::testing
