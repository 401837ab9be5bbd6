// What a command sees: its JSON arguments and the host's shared state.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/json.h"

namespace orvo {

struct AppPaths;
class WatcherState;

// Delivers a named event with a JSON payload to the page. Callable from any thread.
using EventEmitter = std::function<void(const std::string& event, const Json& payload)>;

struct CommandContext {
  const AppPaths& paths;
  WatcherState& watcher;
  EventEmitter emit;
};

// A command's refusal or failure: the whole text the caller receives.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using CommandHandler = std::function<Json(const Json& args, CommandContext& ctx)>;
// A handler that writes its result as JSON text itself, for results too large for a tree.
using CommandTextHandler = std::function<std::string(const Json& args, CommandContext& ctx)>;

// A command: its name and one handler, either building its result as JSON or writing it as
// JSON text.
struct CommandSpec {
  const char* name;
  CommandHandler run;
  CommandTextHandler run_text = nullptr;  // set instead of `run` by a command writing text
};

}  // namespace orvo
