// The command bridge. The shell's own calls (window operations, dialogs, links) run on
// the window's thread at once. Backend commands run on the command worker, one at a time
// in arrival order: a command starts only after the one before it has answered, so the
// page never sees two commands overlap and commands need no lock among themselves, while
// the window keeps painting, moving, resizing and answering its own calls.
#include <glib.h>

#include <cstdlib>
#include <memory>

#include "shell/gtk_shell.h"

namespace orvo::shell {
namespace {

struct FinishedCommand {
  Shell* shell;
  CommandResult result;
};

void run_next_command(Shell& shell);

// Main thread: answers the command that ran on the worker and starts the next one.
gboolean on_command_finished(gpointer data) {
  const std::unique_ptr<FinishedCommand> finished(static_cast<FinishedCommand*>(data));
  Shell& shell = *finished->shell;
  PendingCall call = std::move(*shell.running);
  shell.running.reset();
  if (finished->result.ok)
    answer_json_text(call, finished->result.json_text());
  else
    answer_error(call, finished->result.error);
  run_next_command(shell);
  return G_SOURCE_REMOVE;
}

void run_next_command(Shell& shell) {
  if (shell.running || shell.queue.empty()) return;
  shell.running = std::move(shell.queue.front());
  shell.queue.pop_front();
  // The worker sees only the name and the arguments; the reply objects stay on this thread.
  shell.worker.post([&shell, name = shell.running->command, args = std::move(shell.running->args)] {
    auto* finished = new FinishedCommand{&shell, shell.commands->call(name, args, *shell.context)};
    // Same priority as the events, so an answer and the events emitted before it arrive
    // in that order; above redraws, so a busy page does not delay the answer.
    g_idle_add_full(G_PRIORITY_DEFAULT, on_command_finished, finished, nullptr);
  });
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
  shell.queue.push_back(std::move(call));
  run_next_command(shell);
}

}  // namespace orvo::shell
