// What a command sees: its JSON arguments and the host's shared state.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvo {

using Json = nlohmann::ordered_json;  // keeps keys in the order they are written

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

struct CommandSpec {
  const char* name;
  CommandHandler run;
  CommandTextHandler run_text = nullptr;  // preferred by the command table when set
};

}  // namespace orvo
