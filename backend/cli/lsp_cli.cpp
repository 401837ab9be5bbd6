/*
 * Runs a language server session as a loop: one message is read from standard input, parsed as
 * JSON and handed to the server, which writes its own messages to standard output through the
 * callback it was built with. The loop ends when the server reports that it has exited, the input
 * yields no further message, or the transport throws.
 */
#include "cli/lsp_cli.h"

#include <cstdio>
#include <iostream>

#include "lsp/language_server.h"
#include "lsp/transport.h"

namespace orvo {

namespace {

constexpr const char* kLspUsage =
    "usage: orvo lsp [--stdio]\n"
    "Runs the language server for .c4 files over standard input and output (the language\n"
    "server protocol): diagnostics as you type, completion, go to definition, hover, rename,\n"
    "references, document symbols and drilldown links. The client's root folder is the\n"
    "workspace; without one, each file's folder.\n";

}  // namespace

int run_lsp_cli(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::cout << kLspUsage;
      return 0;
    }
    if (arg != "--stdio") {
      std::cerr << "orvo lsp: unknown argument " << arg << "\n" << kLspUsage;
      return 2;
    }
  }
  MessageReader reader(stdin);
  LanguageServer server([](const std::string& message) { writeMessage(stdout, message); });
  while (!server.exited()) {
    std::optional<std::string> body;
    try {
      body = reader.next();
    } catch (const TransportError& e) {
      std::cerr << "orvo lsp: " << e.what() << "\n";
      return 1;
    }
    // End of input is not an error here; the server's exitCode() still decides the status.
    if (!body) break;
    Json message;
    try {
      message = Json::parse(*body);
    } catch (const Json::exception& e) {
      // A body that is not JSON does not end the session.
      server.handleUnreadable(e.what());
      continue;
    }
    server.handle(message);
  }
  return server.exitCode();
}

}  // namespace orvo
