// The command bridge: calls from the page run one at a time, in arrival order.
#include <glib.h>

#include <cstdlib>

#include "shell/gtk_shell.h"

namespace orvo::shell {
namespace {

void pump(Shell& shell) {
  while (!shell.busy && !shell.queue.empty()) {
    PendingCall call = std::move(shell.queue.front());
    shell.queue.pop_front();
    shell.busy = true;
    bool answered_later = false;
    if (!run_shell_call(shell, call, answered_later)) {
      const CommandResult result = shell.commands->call(call.command, call.args, *shell.context);
      if (result.ok)
        answer_json_text(call, result.json_text());
      else
        answer_error(call, result.error);
    }
    if (answered_later) return;  // the dialog's callback frees the queue
    shell.busy = false;
  }
}

}  // namespace

namespace {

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
  shell.queue.push_back(std::move(call));
  pump(shell);
}

void finish_deferred_call(Shell& shell) {
  shell.busy = false;
  g_idle_add(
      [](gpointer data) -> gboolean {
        pump(*static_cast<Shell*>(data));
        return G_SOURCE_REMOVE;
      },
      &shell);
}

}  // namespace orvo::shell
