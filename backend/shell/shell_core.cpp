#include "shell/shell_core.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "shell/page_protocol.h"

namespace orvo::shell {
namespace {

std::deque<std::string> dialog_answers_from_env(bool& scripted) {
  std::deque<std::string> answers;
  const char* text = std::getenv("ORVO_DIALOG_ANSWERS");
  scripted = text != nullptr;
  if (!text) return answers;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) answers.push_back(line);
  return answers;
}

Answer ok(const Json& value) { return {true, json_text(value)}; }

}  // namespace

std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

ShellCore::ShellCore(const ShellSetup& setup)
    : commands_(setup.commands), host_kind_(setup.host), host_(host_json(setup.host)) {
  dialog_answers_ = dialog_answers_from_env(scripted_dialogs_);
  if (setup.launch) {
    launch_target_ = Json::object();
    launch_target_["folder"] = setup.launch->folder;
    launch_target_["file"] = setup.launch->file ? Json(*setup.launch->file) : Json(nullptr);
  }
  context_.reset(new CommandContext{
      setup.paths, watcher_,
      [this](const std::string& name, const Json& payload) { emit(name, payload); }});
}

ShellCore::~ShellCore() { stop(); }

void ShellCore::attach(WindowOps& window, NativeDialogs& dialogs, PageHost& page) {
  window_ = &window;
  dialogs_ = &dialogs;
  page_ = &page;
}

void ShellCore::stop() {
  if (runner_ && !runner_->stop())
    std::cerr << "orvo: a command still running at exit was left unfinished" << std::endl;
}

void ShellCore::receive(PageMessage message) {
  if (std::getenv("ORVO_TRACE")) std::cerr << "call " << message.name << std::endl;
  const PageCallSpec* spec = find_page_call(message.name);
  if (!spec) {
    // A backend command, on its lane; an unknown name is refused there.
    const std::uint64_t ticket = runner().submit(message.name, std::move(message.args));
    commands_waiting_.emplace(ticket, message.id);
    return;
  }
  if (const auto refused = refusal(host_kind_, *spec))
    return page_->answer(message.id, {false, *refused});
  if (std::holds_alternative<DialogCall>(spec->run)) {
    dialogs_waiting_.push_back(std::move(message));
    open_next_dialog();
    return;
  }
  static const Json kNoArguments = Json::object();
  try {
    const Args args(message.args.is_object() ? message.args : kNoArguments, message.name);
    CallScope scope{*window_, *dialogs_, launch_target_, host_};
    page_->answer(message.id, ok(std::get<ImmediateCall>(spec->run)(scope, args)));
  } catch (const std::exception& e) {
    page_->answer(message.id, {false, e.what()});
  }
}

// ---- commands: on the lanes ----

LaneRunner& ShellCore::runner() {
  if (!runner_) {
    // The lanes see only the name and the arguments; answers go out on the window's thread.
    runner_ = std::make_unique<LaneRunner>(
        [this](const std::string& name, const Json& args) {
          return commands_.call(name, args, *context_);
        },
        [this](std::uint64_t ticket, CommandResult result) {
          Answer answer =
              result.ok ? Answer{true, result.json_text()} : Answer{false, result.error};
          // Posted after the events the command emitted, so the page sees them first. The
          // ticket is filed before this runs: both happen on the window's thread.
          window_->post([this, ticket, answer = std::move(answer)] {
            const auto it = commands_waiting_.find(ticket);
            if (it == commands_waiting_.end()) return;
            const CallId id = it->second;
            commands_waiting_.erase(it);
            page_->answer(id, answer);
          });
        });
  }
  return *runner_;
}

// ---- native dialogs: one at a time, beside the commands ----
//
// A dialog is not a backend command: it opens at once, even while a command runs on the
// lanes, and commands keep running while it is open. A page that needs a command after the
// dialog awaits the dialog's answer first, as it must to use the chosen path.

void ShellCore::answer_dialog(CallId id, const std::optional<std::string>& path) {
  page_->answer(id, ok(path ? Json(*path) : Json(nullptr)));
  dialog_open_ = false;
}

bool ShellCore::scripted_dialog(const PageMessage& message) {
  if (!scripted_dialogs_) return false;
  std::optional<std::string> answer;
  if (!dialog_answers_.empty()) {
    if (!dialog_answers_.front().empty()) answer = dialog_answers_.front();
    dialog_answers_.pop_front();
  }
  answer_dialog(message.id, answer);
  return true;
}

void ShellCore::open_next_dialog() {
  while (!dialog_open_ && !dialogs_waiting_.empty()) {
    PageMessage message = std::move(dialogs_waiting_.front());
    dialogs_waiting_.pop_front();
    dialog_open_ = true;
    const PageCallSpec& spec = *find_page_call(message.name);
    static const Json kNoArguments = Json::object();
    try {
      const Args args(message.args.is_object() ? message.args : kNoArguments, message.name);
      CallScope scope{*window_, *dialogs_, launch_target_, host_};
      DialogOpener open = std::get<DialogCall>(spec.run)(scope, args);
      if (scripted_dialog(message)) continue;
      open([this, id = message.id](std::optional<std::string> path) {
        answer_dialog(id, path);
        open_next_dialog();
      });
    } catch (const std::exception& e) {
      page_->answer(message.id, {false, e.what()});
      dialog_open_ = false;
    }
  }
}

// ---- events ----

void ShellCore::page_loading() {
  std::lock_guard lock(events_mutex_);
  page_loaded_ = false;
}

void ShellCore::page_loaded() {
  {
    std::lock_guard lock(events_mutex_);
    page_loaded_ = true;
  }
  flush_events();
}

void ShellCore::emit(const std::string& name, const Json& payload) {
  std::string text = json_text(payload);
  {
    std::lock_guard lock(events_mutex_);
    pending_events_.emplace_back(name, std::move(text));
    if (flush_scheduled_ || !page_loaded_) return;
    flush_scheduled_ = true;
  }
  // Events reach the page from the window's thread only, never from inside the emitter; one
  // flush delivers a whole burst.
  window_->post([this] { flush_events(); });
}

void ShellCore::flush_events() {
  std::vector<std::pair<std::string, std::string>> batch;
  {
    std::lock_guard lock(events_mutex_);
    flush_scheduled_ = false;
    if (!page_loaded_ || pending_events_.empty()) return;
    batch.swap(pending_events_);
  }
  std::string text = "[";
  for (size_t i = 0; i < batch.size(); ++i) {
    if (i) text += ',';
    text += '[' + Json(batch[i].first).dump() + ',' + batch[i].second + ']';
  }
  text += ']';
  page_->deliver_events(text);
}

// ---- the window's notifications ----

void ShellCore::window_moved(Point position) { emit(event::moved, position_json(position)); }

void ShellCore::window_resized(Size size) { emit(event::resized, size_json(size)); }

void ShellCore::window_maximized(bool maximized) { emit(event::maximized, maximized); }

void ShellCore::window_focused(bool focused) { emit(event::focus, focused); }

bool ShellCore::window_close_requested() {
  {
    std::lock_guard lock(events_mutex_);
    if (!page_loaded_) return false;  // no page to ask: close at once
  }
  emit(event::close_requested, nullptr);
  return true;
}

}  // namespace orvo::shell
