#include "commands/command_table.h"

#include <algorithm>
#include <exception>

#include "commands/file_commands.h"
#include "commands/git_commands.h"
#include "commands/workspace_commands.h"

namespace orvo {
namespace {

// Every command of the surface, in the order the UI documents them.
constexpr const char* kCommandNames[] = {
    "folder_scan",   "file_read",    "file_write",    "file_stat",         "file_create",
    "folder_create", "path_delete",  "path_rename",   "file_write_binary", "files_search",
    "watcher_start", "watcher_stop", "state_load",    "state_save",        "git_status",
    "git_diff",      "git_revert",   "git_repo_info", "git_pull",          "git_commit",
    "git_push",
};

}  // namespace

CommandTable CommandTable::standard() {
  std::vector<CommandSpec> available;
  for (auto&& list : {file_commands(), workspace_commands(), git_commands()})
    available.insert(available.end(), list.begin(), list.end());

  CommandTable table;
  for (const char* name : kCommandNames) {
    auto found = std::find_if(available.begin(), available.end(), [&](const CommandSpec& spec) {
      return std::string(spec.name) == name;
    });
    if (found != available.end()) {
      table.add(*found);
    } else {
      std::string text = std::string("command `") + name + "` is not implemented yet";
      table.add({name, [text](const Json&, CommandContext&) -> Json { throw CommandError(text); }});
    }
  }
  return table;
}

void CommandTable::add(CommandSpec spec) { commands_.push_back(std::move(spec)); }

bool CommandTable::contains(const std::string& name) const {
  return std::any_of(commands_.begin(), commands_.end(),
                     [&](const CommandSpec& spec) { return name == spec.name; });
}

CommandResult CommandTable::call(const std::string& name, const Json& args,
                                 CommandContext& ctx) const {
  auto found = std::find_if(commands_.begin(), commands_.end(),
                            [&](const CommandSpec& spec) { return name == spec.name; });
  if (found == commands_.end()) return {false, nullptr, {}, "command " + name + " not found"};
  // No arguments at all reads like an empty argument object.
  static const Json kNoArguments = Json::object();
  const Json& given = args.is_null() ? kNoArguments : args;
  if (!given.is_object())
    return {false, nullptr, {}, "invalid args for command `" + name + "`: expected an object"};
  try {
    if (found->run_text) return {true, nullptr, found->run_text(given, ctx), {}};
    return {true, found->run(given, ctx), {}, {}};
  } catch (const std::exception& e) {
    return {false, nullptr, {}, e.what()};
  }
}

std::string CommandResult::json_text() const {
  if (!text.empty()) return text;
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace orvo
