// The command bridge. The shell's own calls (window operations, dialogs, links) run on
// the window's thread at once. Backend commands run on the lanes of commands/lane_runner.h:
// a command waits only for those it must (its lane, and for git and scans the file writes
// before it), so a hung git query never holds up a save, while the window keeps painting,
// moving, resizing and answering its own calls.
#include <glib.h>

#include <cstdlib>
#include <memory>

#include "shell/gtk_shell.h"

namespace orvo::shell {
namespace {

struct FinishedCommand {
  Shell* shell;
  std::uint64_t ticket;
  CommandResult result;
};

// Main thread: answers the command that ran on a lane.
gboolean on_command_finished(gpointer data) {
  const std::unique_ptr<FinishedCommand> finished(static_cast<FinishedCommand*>(data));
  Shell& shell = *finished->shell;
  const auto it = shell.waiting.find(finished->ticket);
  if (it == shell.waiting.end()) return G_SOURCE_REMOVE;
  PendingCall call = std::move(it->second);
  shell.waiting.erase(it);
  if (finished->result.ok)
    answer_json_text(call, finished->result.json_text());
  else
    answer_error(call, finished->result.error);
  return G_SOURCE_REMOVE;
}

LaneRunner& runner(Shell& shell) {
  if (!shell.runner) {
    // The lanes see only the name and the arguments; the reply objects stay on this thread.
    shell.runner = std::make_unique<LaneRunner>(
        [&shell](const std::string& name, const Json& args) {
          return shell.commands->call(name, args, *shell.context);
        },
        [&shell](std::uint64_t ticket, CommandResult result) {
          // Same priority as the events, so an answer and the events emitted before it arrive
          // in that order; above redraws, so a busy page does not delay the answer.
          g_idle_add_full(G_PRIORITY_DEFAULT, on_command_finished,
                          new FinishedCommand{&shell, ticket, std::move(result)}, nullptr);
        });
  }
  return *shell.runner;
}

void release(PendingCall& call) {
  webkit_script_message_reply_unref(call.reply);
  g_object_unref(call.js_context);
  call.reply = nullptr;
  call.js_context = nullptr;
}

}  // namespace

void answer_value(PendingCall& call, const Json& value) {
  answer_json_text(call, value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void answer_json_text(PendingCall& call, const std::string& json) {
  JSCValue* js = jsc_value_new_from_json(call.js_context, json.c_str());
  webkit_script_message_reply_return_value(call.reply, js);
  g_object_unref(js);
  release(call);
}

void answer_error(PendingCall& call, const std::string& text) {
  webkit_script_message_reply_return_error_message(call.reply, text.c_str());
  release(call);
}

void enqueue_call(Shell& shell, PendingCall call) {
  if (std::getenv("ORVO_TRACE")) g_printerr("call %s\n", call.command.c_str());
  if (run_shell_call(shell, call)) return;
  const std::string command = call.command;
  Json args = std::move(call.args);
  shell.waiting.emplace(runner(shell).submit(command, std::move(args)), std::move(call));
}

}  // namespace orvo::shell
