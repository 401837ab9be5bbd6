// Test doubles for the shell's hosts and a driver that plays the page: every host is checked
// by the same cases, with the fakes standing in for whatever a host's test does not use.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/page_protocol.h"
#include "shell/shell_core.h"

namespace orvo::shell::testing {

// The page: records answers and events.
class RecordingPage : public PageHost {
 public:
  void answer(CallId id, const Answer& answer) override { answers[id] = answer; }
  void deliver_events(const std::string& batch) override {
    ++batches;
    for (const Json& pair : Json::parse(batch)) events.emplace_back(pair[0], pair[1]);
  }
  std::map<CallId, Answer> answers;
  std::vector<std::pair<std::string, Json>> events;
  int batches = 0;
};

// Dialogs that stay open until the test closes them, and handlers that record.
class RecordingDialogs : public NativeDialogs {
 public:
  void pick_folder(const std::string& title, DialogDone done) override {
    opened.push_back("pick_folder " + title);
    open.push_back(std::move(done));
  }
  void save_file(const SaveDialogOptions& options, DialogDone done) override {
    opened.push_back("save_file " + options.title + " " + options.default_path);
    open.push_back(std::move(done));
  }
  bool open_url(const std::string& url) override {
    handed.push_back(url);
    return true;
  }
  void reveal_path(const std::string& path) override { handed.push_back(path); }
  void write_clipboard(const std::string& text) override { clipboard = text; }

  // Closes the oldest open dialog with `path` (nothing: cancelled).
  void close(std::optional<std::string> path) {
    DialogDone done = std::move(open.front());
    open.pop_front();
    done(std::move(path));
  }

  std::vector<std::string> opened;
  std::deque<DialogDone> open;
  std::vector<std::string> handed;
  std::string clipboard;
};

// A thread's event loop: `post` queues from any thread, `pump_until` runs the tasks.
class TaskLoop {
 public:
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }
  // Runs posted tasks until `done` holds; throws after `limit`.
  void pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_until(lock, deadline, [this] { return !tasks_.empty(); }))
          throw std::runtime_error("nothing happened in time");
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

// A window with no system behind it; `post` queues for `pump`, from any thread.
class FakeWindow : public WindowOps {
 public:
  explicit FakeWindow(WindowEvents* events = nullptr) : events_(events) {}
  void post(std::function<void()> task) override { loop_.post(std::move(task)); }
  void pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    loop_.pump_until(done, limit);
  }

  void show() override { visible = true; }
  void destroy() override { destroyed = true; }
  void close() override {
    if (!events_ || !events_->window_close_requested()) destroyed = true;
  }
  void minimize() override { minimized = true; }
  void maximize() override { maximized = true; }
  void unmaximize() override { maximized = false; }
  bool is_maximized() override { return maximized; }
  bool is_visible() override { return visible; }
  void set_size(Size s) override { size = s; }
  void set_position(Point p) override { position = p; }
  Size outer_size() override { return size; }
  Point outer_position() override { return position; }
  double scale_factor() override { return 1; }
  std::vector<Monitor> monitors() override { return {{"fake", {0, 0}, {1920, 1080}, 1}}; }
  void start_drag() override { ++drags; }

  bool visible = false, destroyed = false, minimized = false, maximized = false;
  Size size{1280, 800};
  Point position{0, 0};
  int drags = 0;

 private:
  WindowEvents* events_;
  TaskLoop loop_;
};

// An absolute path on this platform.
#ifdef _WIN32
inline constexpr const char* kSampleFolder = "C:/tmp";
#else
inline constexpr const char* kSampleFolder = "/tmp";
#endif

// A valid value of each argument shape.
inline Json sample_value(Shape shape) {
  switch (shape) {
    case Shape::boolean:
      return true;
    case Shape::integer:
      return 900;
    case Shape::number:
      return 1.5;
    case Shape::text:
      return "https://example.org/a b";
    case Shape::path:
      return std::string(kSampleFolder) + "/a b";
    case Shape::save_options:
      return {{"title", "Export"},
              {"defaultPath", std::string(kSampleFolder) + "/x.png"},
              {"filters", {{{"name", "PNG"}, {"extensions", {"png"}}}}}};
    default:
      return nullptr;
  }
}

inline Json sample_arguments(const PageCallSpec& spec) {
  Json args = Json::object();
  for (const ArgumentSpec& a : spec.arguments) args[a.key] = sample_value(a.shape);
  return args;
}

// The page's end of a host's channel: a call goes out, its answer is waited for.
class PageChannel {
 public:
  virtual ~PageChannel() = default;
  virtual CallId send(const std::string& name, Json args = nullptr) = 0;
  virtual Answer wait(CallId id) = 0;
  Answer call(const std::string& name, Json args = nullptr) { return wait(send(name, args)); }
};

// Plays the page: sends calls to the core and waits for their answers with `pump`.
class PageDriver : public PageChannel {
 public:
  PageDriver(ShellCore& core, RecordingPage& page,
             std::function<void(const std::function<bool()>&)> pump)
      : core_(core), page_(page), pump_(std::move(pump)) {}

  CallId send(const std::string& name, Json args = nullptr) override {
    const CallId id = next_++;
    core_.receive({id, name, std::move(args)});
    return id;
  }
  Answer wait(CallId id) override {
    pump_([&] { return page_.answers.count(id) > 0; });
    return page_.answers.at(id);
  }
  void pump(const std::function<bool()>& done) { pump_(done); }

 private:
  ShellCore& core_;
  RecordingPage& page_;
  std::function<void(const std::function<bool()>&)> pump_;
  CallId next_ = 1;
};

}  // namespace orvo::shell::testing

namespace orvo::shell::testing {

// Sends every call of the protocol with valid arguments and then with each argument of the
// wrong type, to a host of `kind`: a call the host refuses must answer its declared refusal
// whatever the arguments, every other call its result's shape or, for a wrong argument, the
// "invalid args" text. `close_dialog` answers a dialog the call opened (nothing to do where
// dialogs answer from ORVO_DIALOG_ANSWERS). Returns one line per failure.
inline std::vector<std::string> check_every_call(PageChannel& page,
                                                 const std::function<void()>& close_dialog,
                                                 HostKind kind = HostKind::window,
                                                 const std::vector<std::string>& skip = {}) {
  std::vector<std::string> failures;
  const auto fail = [&](const std::string& name, const std::string& why) {
    failures.push_back(name + ": " + why);
  };
  for (const PageCallSpec& spec : page_calls()) {
    if (std::find(skip.begin(), skip.end(), spec.name) != skip.end()) continue;
    const std::optional<std::string> refused = refusal(kind, spec);
    const CallId id = page.send(spec.name, sample_arguments(spec));
    if (!refused && std::holds_alternative<DialogCall>(spec.run)) close_dialog();
    const Answer answer = page.wait(id);
    if (refused) {
      if (answer.ok || answer.text != *refused)
        fail(spec.name, "not refused as declared (" + *refused + "): " + answer.text);
    } else if (!answer.ok) {
      fail(spec.name, "refused: " + answer.text);
      continue;
    } else if (!shape_matches(spec.result, Json::parse(answer.text, nullptr, false))) {
      fail(spec.name, "answered " + answer.text);
    }
    for (const ArgumentSpec& arg : spec.arguments) {
      Json wrong = sample_arguments(spec);
      wrong[arg.key] = Json::array();
      const Answer answered = page.call(spec.name, wrong);
      const std::string expected =
          refused ? *refused
                  : "invalid args `" + std::string(arg.key) + "` for command `" + spec.name + "`";
      if (answered.ok || answered.text.rfind(expected, 0) != 0)
        fail(spec.name, std::string("a wrong `") + arg.key + "` was answered: " + answered.text);
    }
  }
  return failures;
}

}  // namespace orvo::shell::testing
