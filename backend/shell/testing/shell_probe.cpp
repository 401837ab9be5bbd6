// The shell on a platform's real window, with the page played by this program: the same
// protocol cases as the fake host's tests, then what only a real window shows (sizes,
// positions, maximise, the close request, events from other threads in order).
//
//   shell_probe check   runs the cases, prints one line per failure and "N passed, M failed"
//   shell_probe lines   shows the window and plays the page from standard input: each line a
//                       message {"id", "cmd", "args"}; prints each answer and event batch as a
//                       line, for a driver that moves the window from outside (xdotool)
//   shell_probe lines --native-dialogs
//                       the same with the system's dialogs, clipboard and handlers, for a
//                       driver that answers the dialogs as a user would
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "shell/testing/page_driver.h"
#include "shell/testing/probe_host.h"

namespace orvo::shell::testing {
namespace {

// The commands of the probe: `probe_emit` emits COUNT events "tick" from the worker thread.
CommandTable probe_commands() {
  CommandTable table;
  table.add({"probe_emit", [](const Json& args, CommandContext& ctx) -> Json {
               for (int i = 0; i < args.value("count", 0); ++i) ctx.emit("tick", i);
               return nullptr;
             }});
  return table;
}

// Records the page's answers and events, and prints each as a line when `echo` is set.
class EchoPage : public RecordingPage {
 public:
  void answer(CallId id, const Answer& answer) override {
    RecordingPage::answer(id, answer);
    if (echo)
      std::cout << "{\"id\":" << id << ","
                << (answer.ok ? "\"ok\":" + answer.text : "\"error\":" + json_text(answer.text))
                << "}" << std::endl;
  }
  void deliver_events(const std::string& batch) override {
    const size_t from = events.size();
    RecordingPage::deliver_events(batch);
    for (size_t i = from; echo && i < events.size(); ++i)
      std::cout << Json{{"event", events[i].first}, {"payload", events[i].second}}.dump()
                << std::endl;
  }
  bool echo = false;
};

struct Probe {
  AppPaths paths;
  CommandTable commands = probe_commands();
  ShellCore core{{paths, commands, std::nullopt}};
  ProbeHost host = make_probe_host(core);
  RecordingDialogs dialogs;
  EchoPage page;
  PageDriver driver{core, page,
                    [this](const std::function<bool()>& done) { host.pump(done, 10000); }};
  int passed = 0;
  std::vector<std::string> failures;

  explicit Probe(bool native_dialogs = false) {
    core.attach(*host.window, native_dialogs ? *host.dialogs : dialogs, page);
    core.page_loaded();
  }

  void expect(bool ok, const std::string& what) {
    if (ok)
      ++passed;
    else
      failures.push_back(what);
  }
  // Waits for an event `name` with `payload` (any payload when null) after event `from`.
  bool event_seen(const std::string& name, const Json& payload, size_t from, int limit_ms = 5000) {
    const auto seen = [&] {
      for (size_t i = from; i < page.events.size(); ++i)
        if (page.events[i].first == name && (payload.is_null() || page.events[i].second == payload))
          return true;
      return false;
    };
    try {
      host.pump(seen, limit_ms);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  // Waits up to two seconds for `holds` (the window manager answers in its own time).
  bool eventually(const std::function<bool()>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!holds()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      try {
        host.pump([] { return false; }, 20);
      } catch (const std::exception&) {
      }
    }
    return true;
  }
  Json value(const std::string& name, Json args = nullptr) {
    const Answer answer = driver.call(name, std::move(args));
    return answer.ok ? Json::parse(answer.text) : Json("refused: " + answer.text);
  }
};

int check() {
  Probe p;
  for (const std::string& failure :
       check_every_call(p.driver, [] {}, HostKind::window,
                        {"window.destroy", "window.close", "window.minimize"}))
    p.failures.push_back(failure);
  p.passed += static_cast<int>(page_calls().size()) - 3;

  // The calls above left the window maximised (toggleMaximize after unmaximize).
  p.value("window.unmaximize");
  p.value("window.show");
  p.expect(p.value("window.isVisible") == true, "window.show: the window is not visible");
  p.expect(p.eventually([&] { return p.value("window.isMaximized") == false; }),
           "window.unmaximize before show: the window showed maximised");
  size_t mark = p.page.events.size();
  p.value("window.setSize", {{"width", 1000}, {"height", 700}});
  p.expect(p.event_seen("window:resized", {{"width", 1000}, {"height", 700}}, mark),
           "window.setSize: no window:resized {1000, 700}");
  p.expect(p.value("window.outerSize") == Json{{"width", 1000}, {"height", 700}},
           "window.outerSize after setSize: " + p.value("window.outerSize").dump());
  mark = p.page.events.size();
  p.value("window.setPosition", {{"x", 120}, {"y", 80}});
  p.expect(p.event_seen("window:moved", {{"x", 120}, {"y", 80}}, mark),
           "window.setPosition: no window:moved {120, 80}");
  p.expect(p.value("window.outerPosition") == Json{{"x", 120}, {"y", 80}},
           "window.outerPosition after setPosition: " + p.value("window.outerPosition").dump());

  mark = p.page.events.size();
  p.value("window.maximize");
  p.expect(p.event_seen("window:maximized", true, mark),
           "window.maximize: no window:maximized true");
  p.expect(p.value("window.isMaximized") == true, "window.isMaximized after maximize");
  // Maximised within the monitor: no part of the window outside it.
  const Json monitors = p.value("window.monitors");
  const Json size = p.value("window.outerSize"), position = p.value("window.outerPosition");
  bool inside = false;
  for (const Json& m : monitors)
    inside =
        inside || (position["x"] >= m["position"]["x"] && position["y"] >= m["position"]["y"] &&
                   position["x"].get<int>() + size["width"].get<int>() <=
                       m["position"]["x"].get<int>() + m["size"]["width"].get<int>() &&
                   position["y"].get<int>() + size["height"].get<int>() <=
                       m["position"]["y"].get<int>() + m["size"]["height"].get<int>());
  p.expect(inside, "maximised window outside its monitor: " + position.dump() + " " + size.dump() +
                       " on " + monitors.dump());
  mark = p.page.events.size();
  p.value("window.unmaximize");
  p.expect(p.event_seen("window:maximized", false, mark),
           "window.unmaximize: no window:maximized false");

  // Events from the worker and from another thread arrive in the order each emitted them.
  mark = p.page.events.size();
  std::thread other([&] {
    for (int i = 0; i < 3000; ++i) p.core.emit("other", i);
  });
  p.value("probe_emit", {{"count", 3000}});
  other.join();
  p.event_seen("other", 2999, mark);
  int ticks = 0, others = 0;
  bool ordered = true;
  for (size_t i = mark; i < p.page.events.size(); ++i) {
    const auto& [name, payload] = p.page.events[i];
    if (name == "tick") ordered = ordered && payload == ticks++;
    if (name == "other") ordered = ordered && payload == others++;
  }
  p.expect(ordered && ticks == 3000 && others == 3000,
           "events out of order or lost: " + std::to_string(ticks) + " ticks, " +
               std::to_string(others) + " others");

  // A close request goes to the page, which keeps the window.
  mark = p.page.events.size();
  p.value("window.close");
  p.expect(p.event_seen("window:close-requested", nullptr, mark), "window.close: no close request");
  p.expect(p.value("window.isVisible") == true, "window.close closed the window itself");

  for (const std::string& failure : p.failures) std::cout << "FAILED " << failure << "\n";
  std::cout << "shell probe: " << p.passed << " passed, " << p.failures.size() << " failed"
            << std::endl;
  return p.failures.empty() ? 0 : 1;
}

int lines(bool native_dialogs) {
  Probe p(native_dialogs);
  p.value("window.show");
  // From here on each answer and event is printed as it arrives, even while a dialog's modal
  // loop runs; the ids are the driver's.
  p.page.echo = true;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    for (std::string line; std::getline(std::cin, line);) {
      Json message = Json::parse(line, nullptr, false);
      if (!message.is_object()) continue;
      p.host.window->post([&p, message] {
        p.core.receive({message.value("id", CallId{0}), message.value("cmd", std::string()),
                        message.value("args", Json())});
      });
    }
    done = true;
  });
  reader.detach();
  for (;;) {
    try {
      p.host.pump([&] { return done.load(); }, 1000);
      return 0;
    } catch (const std::exception&) {
    }
  }
}

}  // namespace
}  // namespace orvo::shell::testing

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "check";
  const bool native_dialogs = argc > 2 && std::string(argv[2]) == "--native-dialogs";
  // Otherwise dialogs answer from the environment, as in the end-to-end tests.
  if (!native_dialogs) {
#ifdef _WIN32
    _putenv_s("ORVO_DIALOG_ANSWERS", "/chosen");
#else
    setenv("ORVO_DIALOG_ANSWERS", "/chosen", 0);
#endif
  }
  try {
    if (mode == "check") return orvo::shell::testing::check();
    if (mode == "lines") return orvo::shell::testing::lines(native_dialogs);
  } catch (const std::exception& e) {
    std::cerr << "shell probe: " << e.what() << std::endl;
    return 2;
  }
  std::cerr << "usage: shell_probe check | lines [--native-dialogs]" << std::endl;
  return 2;
}
