// The command surface: the named commands and their dispatch. The areas' command lists are
// the registry; there is no other list of names.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "commands/command.h"

namespace orvo {

// Either the command's JSON result or the one text it rejected with.
struct CommandResult {
  bool ok = false;
  Json value;         // when ok, unless the command wrote its result as text
  std::string text;   // when ok and the command wrote JSON text itself
  std::string error;  // when not ok

  // The result as JSON text.
  std::string json_text() const;
};

class CommandTable {
 public:
  // The table of the program: the area lists in this order, each in its own order (the order
  // `orvo call --list` prints): file_commands() (folder_scan first), workspace_commands(),
  // git_commands().
  static CommandTable standard();

  // Throws std::logic_error for a name already in the table.
  void add(CommandSpec spec);
  bool contains(const std::string& name) const;
  const std::vector<CommandSpec>& commands() const { return commands_; }

  // Runs one command. `args` may be null for commands without arguments.
  CommandResult call(const std::string& name, const Json& args, CommandContext& ctx) const;

 private:
  std::vector<CommandSpec> commands_;
};

}  // namespace orvo
