/*
 * Runs one command from the table in this process and maps the outcome to an exit code: 2 for
 * unusable arguments, 1 for a failed start-up or a rejected command, 0 otherwise. Arguments are
 * checked and parsed before the paths are resolved, so a usage mistake creates no directories. The
 * result goes to standard output, while errors and events go to standard error, which keeps the
 * output parseable.
 */
#include "cli/call_cli.h"

#include <iostream>
#include <sstream>
#include <string>

#include "app/paths.h"
#include "app/startup_error.h"
#include "commands/command_table.h"
#include "watcher/watcher_state.h"

namespace orvo {
namespace {

// Enough of a rejected argument to recognise it, not a megabyte of it.
constexpr std::size_t kShownBytes = 200;

std::string shown_excerpt(const std::string& text) {
  if (text.size() <= kShownBytes) return text;
  // Steps back over UTF-8 continuation bytes so that no character is split: if a two-byte
  // character starts at byte 199, cut moves from 200 to 199.
  std::size_t cut = kShownBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "… (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

int run_call_cli(const std::vector<std::string>& args) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    (args.empty() ? std::cerr : std::cout)
        << "usage: orvo call COMMAND [JSON-ARGS | -]\n"
           "       orvo call --list\n"
           "Runs one command without a window. Prints its JSON result and exits 0,\n"
           "or prints the rejection text on stderr and exits 1.\n"
           "- reads the JSON arguments from standard input (for arguments of any size).\n"
           "--list prints the name of every command, one a line.\n";
    // Asking for help succeeds; giving no command is a usage error.
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--list") {
    const CommandTable table = CommandTable::standard();
    for (const CommandSpec& spec : table.commands()) std::cout << spec.name << "\n";
    return 0;
  }
  if (args.size() > 2) {
    std::cerr << "orvo call: too many arguments (quote the JSON arguments as one)\n";
    return 2;
  }
  // Stays null when no JSON argument is given, and the command receives that null.
  Json json_args = nullptr;
  if (args.size() == 2) {
    std::string text = args[1];
    if (text == "-") {
      std::ostringstream in;
      in << std::cin.rdbuf();
      text = std::move(in).str();
    }
    // With exceptions off, bad input yields a discarded value instead of a throw.
    json_args = Json::parse(text, nullptr, false);
    if (json_args.is_discarded()) {
      std::cerr << "orvo call: the arguments are not valid JSON: " << shown_excerpt(text) << "\n";
      return 2;
    }
  }

  AppPaths paths;
  try {
    paths = resolve_app_paths();
    ensure_portable_dirs(paths);
  } catch (const StartupError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  WatcherState watcher;
  CommandContext ctx{paths, watcher, [](const std::string& event, const Json& payload) {
                       std::cerr << "event " << event << ": " << payload.dump() << "\n";
                     }};
  const CommandTable table = CommandTable::standard();
  const CommandResult result = table.call(args[0], json_args, ctx);
  if (!result.ok) {
    std::cerr << result.error << "\n";
    return 1;
  }
  std::cout << result.json_text() << "\n";
  return 0;
}

}  // namespace orvo
