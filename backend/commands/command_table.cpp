/*
 * Gathers the area lists into one table and runs commands from it by name. call() finds the entry,
 * checks the shape of the arguments, runs the handler and packs the outcome, a thrown
 * std::exception included, into a CommandResult. Its json_text() then gives a successful result as
 * text.
 */
#include "commands/command_table.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "commands/file_commands.h"
#include "commands/git_commands.h"
#include "commands/workspace_commands.h"

namespace orvo {

CommandTable CommandTable::standard() {
  CommandTable table;
  for (auto&& area : {file_commands(), workspace_commands(), git_commands()})
    for (const CommandSpec& spec : area) table.add(spec);
  return table;
}

void CommandTable::add(CommandSpec spec) {
  if (contains(spec.name))
    throw std::logic_error(std::string("command listed twice: ") + spec.name);
  commands_.push_back(std::move(spec));
}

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
    // run_text is tested first, because a command that sets it leaves `run` empty, and calling an
    // empty function throws.
    if (found->run_text) return {true, nullptr, found->run_text(given, ctx), {}};
    return {true, found->run(given, ctx), {}, {}};
  } catch (const std::exception& e) {
    return {false, nullptr, {}, e.what()};
  }
}

std::string CommandResult::json_text() const {
  // Empty text means the result is in `value`. A failed result would print as null, so `ok` has to
  // be checked first.
  if (!text.empty()) return text;
  // Invalid UTF-8 is replaced with U+FFFD; the default error handler would throw instead.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace orvo
