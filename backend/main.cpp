// orvo: the IDE window, or one of the command-line tools when a subcommand is given.
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/launch_target.h"
#include "app/paths.h"
#include "app/startup_error.h"
#include "cli/call_cli.h"
#include "cli/check_cli.h"
#include "cli/import_cli.h"
#include "cli/lsp_cli.h"
#include "cli/parse_cli.h"
#include "cli/render_cli.h"
#include "cli/site_cli.h"
#include "cli/watch_cli.h"
#include "commands/command_table.h"
#include "shell/window_shell.h"

// Whether this build has the IDE window: the build sets 0 where it leaves the window out, so
// that the help offers only what the program can do.
#ifndef ORVO_WINDOW
#define ORVO_WINDOW 1
#endif

namespace {

// Adjacent literals join into one string at compile time, so ORVO_VERSION must be a string literal
// itself, and the #if can swap whole lines of the text.
constexpr const char* kUsage =
    "orvo " ORVO_VERSION
    " - Architecture as Code: an IDE for C4 diagrams\n"
    "\n"
    "usage:\n"
#if ORVO_WINDOW
    "  orvo [FOLDER]                open the IDE window, FOLDER as the workspace\n"
    "  orvo FILE                    open the IDE window on FILE's folder, FILE active\n"
    "  orvo serve [FOLDER] [--port N] [--no-browser]\n"
    "                               serve the IDE to the browser on 127.0.0.1\n"
#else
    "  orvo serve [FOLDER] [--port N] [--no-browser]\n"
    "                               serve the IDE to the browser on 127.0.0.1 (this build\n"
    "                               has no IDE window of its own)\n"
#endif
    "  orvo call COMMAND [JSON|-]   run one backend command without a window\n"
    "  orvo parse FILE              print a diagram's model as JSON\n"
    "  orvo check [--strict] [--format text|json|github|sarif] FILE|FOLDER...\n"
    "                               report diagnostics for people, editors and CI\n"
    "  orvo lsp                     run the language server on stdin/stdout\n"
    "  orvo render FILE [-o OUT]    draw a diagram as SVG, or PNG/PDF by OUT's extension;\n"
    "                               .mmd, .md and .puml write Mermaid or PlantUML C4 text\n"
    "  orvo import FILE [-o OUT.c4] read a PlantUML or Mermaid C4 diagram as a .c4 diagram\n"
    "  orvo site FOLDER -o DIR [--strict]\n"
    "                               publish the diagrams as a static HTML site\n"
    "  orvo watch FOLDER            print file-change batches as JSON lines\n"
    "  orvo --help | --version\n"
    "\n"
    "orvo TOOL --help tells more about each tool.\n"
    "Exit status of the tools: 0 success; 1 failure (check: an error was found, or a warning\n"
    "with --strict; site --strict: a diagram has a problem; any tool: an input could not be\n"
    "read or an output not written); 2 a wrong command line.\n";

using Subcommand = std::function<int(const std::vector<std::string>&)>;

// Declared ahead because the table below refers to it before its definition.
int run_serve_cli(const std::vector<std::string>& args);

// Built on the first call and kept for the life of the program, so the name and function that
// `main` passes on by reference stay valid while the tool runs.
const std::map<std::string, Subcommand>& subcommands() {
  static const std::map<std::string, Subcommand> table = {
      {"call", orvo::run_call_cli},   {"parse", orvo::run_parse_cli},
      {"check", orvo::run_check_cli}, {"render", orvo::run_render_cli},
      {"watch", orvo::run_watch_cli}, {"import", orvo::run_import_cli},
      {"site", orvo::run_site_cli},   {"lsp", orvo::run_lsp_cli},
      {"serve", run_serve_cli},
  };
  return table;
}

// A tool that runs out of memory (a huge input, a tight limit) or cannot load its module says
// so and fails like any other failure instead of aborting.
int run_subcommand(const std::string& name, const Subcommand& tool,
                   const std::vector<std::string>& args) {
  // std::bad_alloc derives from std::exception, so its handler has to come first to be reached.
  // Both handlers fall through to the final return, which makes every caught exception exit status
  // 1.
  try {
    return tool(args);
  } catch (const std::bad_alloc&) {
    // Pushes out what the tool has already printed, so that the error message follows it when both
    // streams go to the same terminal.
    std::cout.flush();
    std::cerr << "orvo " << name << ": out of memory\n";
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "orvo " << name << ": " << e.what() << "\n";
  }
  return 1;
}

// The folder or file named on the command line; one that cannot be opened is not fatal.
std::optional<orvo::LaunchTarget> launch_target(const std::optional<std::string>& target) {
  // Gives nullopt both for no target and for one that failed to resolve; only the second prints a
  // message, and the caller carries on the same way.
  if (!target) return std::nullopt;
  try {
    return orvo::resolve_launch_target(*target, std::filesystem::current_path());
  } catch (const std::exception& e) {
    std::cerr << "orvo: " << e.what() << "\n";
    return std::nullopt;
  }
}

// Resolves the paths first and then has their folders prepared, handing them out only when both
// steps succeed. A StartupError is printed here, so callers just turn nullopt into exit status 1.
std::optional<orvo::AppPaths> app_paths() {
  try {
    orvo::AppPaths paths = orvo::resolve_app_paths();
    orvo::ensure_portable_dirs(paths);
    return paths;
  } catch (const orvo::StartupError& e) {
    std::cerr << e.what() << "\n";
    return std::nullopt;
  }
}

// `args` begins after the word "serve". Command-line mistakes return 2 before any path is
// resolved, missing app paths return 1, and an exception from the server itself goes up to
// `run_subcommand`, which reports it.
int run_serve_cli(const std::vector<std::string>& args) {
  orvo::ServeOptions options;
  std::optional<std::string> target;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--no-browser") {
      options.open_browser = false;
    } else if (arg == "--port") {
      // -1 stands for a missing, unreadable or partly numeric value, so the one range check below
      // covers them all.
      int port = -1;
      if (i + 1 < args.size()) {
        try {
          size_t used = 0;
          // std::stoi stops at the first character that is no digit: "80x" yields 80 with `used` 2
          // against a length of 3, and is refused. Text without a number or too large for an int
          // throws instead.
          port = std::stoi(args[i + 1], &used);
          if (used != args[i + 1].size()) port = -1;
        } catch (const std::exception&) {
          port = -1;
        }
      }
      if (port < 0 || port > 65535) {
        std::cerr << "orvo serve: --port needs a port number (0-65535)\n";
        return 2;
      }
      options.port = port;
      // Steps over the port value; otherwise the next round would take it for the folder.
      ++i;
    } else if (arg.starts_with('-')) {
      std::cerr << "orvo serve: unknown argument '" << arg << "'\n" << kUsage;
      return 2;
    } else if (target) {
      std::cerr << "orvo serve: more than one folder or file given: '" << arg << "'\n";
      return 2;
    } else {
      target = arg;
    }
  }
  // Resolved only after the whole command line proved valid. A path that cannot be opened leaves
  // the launch target empty and the server starts anyway.
  options.launch = launch_target(target);
  const std::optional<orvo::AppPaths> paths = app_paths();
  if (!paths) return 1;
  orvo::run_serve(*paths, orvo::CommandTable::standard(), options);
  return 0;
}

int run_window(const orvo::ShellOptions& options) {
  const std::optional<orvo::AppPaths> paths = app_paths();
  if (!paths) return 1;
  // The window does not run under `run_subcommand`, so its exceptions are turned into a message
  // and exit status 1 here.
  try {
    orvo::run_window_shell(*paths, orvo::CommandTable::standard(), options);
  } catch (const std::exception& e) {
    std::cerr << "error while running orvo: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = orvo::program_arguments(argc, argv);
  if (!args.empty()) {
    // Looked for in the first position only. In `orvo check --help` the flag goes to the tool, and
    // in `orvo FOLDER --help` the loop below refuses it as unknown.
    if (args[0] == "--help" || args[0] == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (args[0] == "--version" || args[0] == "-V") {
      std::cout << "orvo " ORVO_VERSION "\n";
      return 0;
    }
    // A tool name wins over a folder of the same name: `orvo site` runs the tool, while `orvo
    // ./site` matches no entry and opens the folder. The tool gets the arguments without its own
    // name.
    if (auto found = subcommands().find(args[0]); found != subcommands().end())
      return run_subcommand(found->first, found->second,
                            std::vector<std::string>(args.begin() + 1, args.end()));
  }
  orvo::ShellOptions options;
  std::optional<std::string> target;
  for (const std::string& arg : args) {
    if (arg == "--automation") {
      options.automation = true;
    } else if (arg.starts_with('-')) {
      // Usage goes to the error stream with status 2 here, whereas a requested `--help` prints it
      // to standard output with status 0.
      std::cerr << "orvo: unknown argument '" << arg << "'\n" << kUsage;
      return 2;
    } else if (target) {
      std::cerr << "orvo: more than one folder or file given: '" << arg << "'\n" << kUsage;
      return 2;
    } else {
      target = arg;
    }
  }
  // A path that cannot be opened is not fatal: the window opens as without one.
  if (target) {
    try {
      // The assignment happens only once the target is resolved, so after an exception
      // `options.launch` still has its initial value.
      options.launch = orvo::resolve_launch_target(*target, std::filesystem::current_path());
    } catch (const std::exception& e) {
      std::cerr << "orvo: " << e.what() << "\n";
    }
  }
  return run_window(options);
}
