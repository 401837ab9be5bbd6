// The shell every host shares, on fake hosts: every call of the page protocol, the order of
// commands, answers and events, dialogs beside commands, and the close request.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "shell/shell_core.h"
#include "shell/testing/page_driver.h"

namespace orvo::shell {
namespace {

using testing::FakeWindow;
using testing::PageDriver;
using testing::RecordingDialogs;
using testing::RecordingPage;

// Commands for the cases: `echo` answers its arguments, `emit` emits N events then answers,
// `hold` waits until the test releases it.
struct TestCommands {
  std::promise<void> release;
  // Taken from `release`, which must therefore be declared first. Being shared, it serves any
  // number of `hold` calls, and those that come after the release return at once.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0}, overlaps{0};

  // The handlers keep a pointer to this object, so it must stay in place for as long as the table
  // is used.
  CommandTable table() {
    CommandTable t;
    t.add({"echo", [this](const Json& args, CommandContext&) -> Json {
             // The increment yields the count before it: 0 when this `echo` is alone, more when
             // another is still inside, which is recorded as an overlap.
             if (running++ > 0) ++overlaps;
             --running;
             return args;
           }});
    t.add({"emit", [](const Json& args, CommandContext& ctx) -> Json {
             // Events carry 0 up to count - 1, so a test can check their order by index. Without a
             // `count` none are emitted.
             for (int i = 0; i < args.value("count", 0); ++i) ctx.emit("tick", i);
             return "emitted";
           }});
    t.add({"hold", [this](const Json&, CommandContext&) -> Json {
             released.wait();
             return "held";
           }});
    return t;
  }
};

// The members are built in the order written and destroyed in reverse. The table comes from
// `commands`, the core takes the table, and the window and driver take the core, so moving a
// member can break the ones that depend on it.
struct Fixture {
  AppPaths paths;
  TestCommands commands;
  CommandTable table = commands.table();
  ShellCore core{{paths, table, LaunchTarget{"/work/ws", "/work/ws/a.c4"}}};
  FakeWindow window{&core};
  RecordingDialogs dialogs;
  RecordingPage page;
  PageDriver driver{core, page,
                    [this](const std::function<bool()>& done) { window.pump_until(done); }};

  Fixture() {
    core.attach(window, dialogs, page);
    // Tells the core that the page is ready. Until then events are held back, so tests that want
    // the waiting state call `page_loading` again.
    core.page_loaded();
  }
  ~Fixture() {
    // Comes before `stop`, so no `hold` is left waiting while the core stops. A promise can be set
    // only once, and a second time throws, so a test that releases it must put a fresh one in its
    // place.
    commands.release.set_value();
    core.stop();
  }
};

TEST(ShellProtocol, EveryCallAnswersWithItsShapeAndRefusesWrongArguments) {
  Fixture f;
  const auto failures = testing::check_every_call(f.driver, [&] { f.dialogs.close("/chosen"); });
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  // What the calls did to the hosts.
  EXPECT_EQ((std::pair{f.window.size.width, f.window.position.x}), (std::pair{900, 900}));
  EXPECT_TRUE(f.window.visible && f.window.minimized && f.window.destroyed);
  EXPECT_EQ(f.window.drags, 1);
  const std::string folder = testing::kSampleFolder;
  EXPECT_EQ(f.dialogs.opened, (std::vector<std::string>{"pick_folder Open Folder",
                                                        "save_file Export " + folder + "/x.png"}));
  // The link is handed over encoded, the folder path with its space as it is.
  EXPECT_EQ(f.dialogs.handed,
            (std::vector<std::string>{"https://example.org/a%20b", folder + "/a b"}));
  EXPECT_EQ(f.dialogs.clipboard, "https://example.org/a b");
  EXPECT_EQ(f.driver.call("app.launchTarget").text,
            R"({"folder":"/work/ws","file":"/work/ws/a.c4"})");
}

TEST(ShellProtocol, LinksReachTheSystemAsOneEncodedUrl) {
  // Characters that shape a URL, such as ? & = and #, stay as they are, while spaces, quotes,
  // brackets, backslashes and line ends are encoded. Other text goes byte by byte in UTF-8: ß
  // becomes %C3%9F. An existing %41 does not turn into %2541.
  const std::pair<const char*, const char*> cases[] = {
      {"https://example.org/a b?q=1&r=2#x", "https://example.org/a%20b?q=1&r=2#x"},
      {"https://example.org/%41", "https://example.org/%41"},  // already encoded: kept
      {"https://ex.org/\"&calc.exe", "https://ex.org/%22&calc.exe"},
      {"https://ex.org/Straße", "https://ex.org/Stra%C3%9Fe"},
      {"mailto:a b@x.org\r\n", "mailto:a%20b@x.org%0D%0A"},
      {"https://ex.org/<a>{b}|c^`d\\", "https://ex.org/%3Ca%3E%7Bb%7D%7Cc%5E%60d%5C"},
  };
  for (const auto& [url, encoded] : cases) EXPECT_EQ(encode_url(url), encoded) << url;
}

TEST(ShellProtocol, RefusalsOfTheShellItself) {
  Fixture f;
  EXPECT_EQ(f.driver.call("shell.openUrl", {{"url", "file:///etc/passwd"}}).text,
            "refused to open url: file:///etc/passwd");
  EXPECT_TRUE(f.dialogs.handed.empty());
  const Answer unknown = f.driver.call("no_such_command");
  EXPECT_FALSE(unknown.ok);
  EXPECT_NE(unknown.text.find("no_such_command"), std::string::npos);
}

TEST(ShellCommands, RunOneAtATimeInArrivalOrderWhileShellCallsAnswerAtOnce) {
  Fixture f;
  // Keeps the command runner busy, so the five echoes sent next have to queue behind it.
  const CallId held = f.driver.send("hold");
  std::vector<CallId> echoes;
  for (int i = 0; i < 5; ++i) echoes.push_back(f.driver.send("echo", {{"n", i}}));
  // The window answers its own calls while a command runs.
  EXPECT_TRUE(f.driver.call("window.isVisible").ok);
  // Checked after the window's call has come back, so the answer to that call overtook the waiting
  // commands.
  EXPECT_TRUE(f.page.answers.count(echoes[0]) == 0);
  f.commands.release.set_value();
  // The fixture's destructor sets the promise again, which needs a new one. `released` keeps the
  // old state, so `hold` stays released.
  f.commands.release = {};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(f.driver.wait(echoes[i]).text, "{\"n\":" + std::to_string(i) + "}");
  EXPECT_EQ(f.driver.wait(held).text, "\"held\"");
  EXPECT_EQ(f.commands.overlaps, 0);
}

TEST(ShellEvents, ACommandsEventsArriveBeforeItsAnswerInOrder) {
  Fixture f;
  const CallId id = f.driver.send("emit", {{"count", 500}});
  f.driver.wait(id);
  // Nothing is pumped between the answer and this check, so all 500 events must have arrived by
  // the time the answer did.
  ASSERT_EQ(f.page.events.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(f.page.events[i].second, i);
}

TEST(ShellEvents, EventsFromOtherThreadsKeepTheirOrderAndWaitForThePage) {
  Fixture f;
  f.core.page_loading();
  std::thread emitter([&] {
    for (int i = 0; i < 1000; ++i) f.core.emit("tick", i);
  });
  // Joined before the check, so all 1000 events have been emitted and the page's empty list means
  // that they were held, not late.
  emitter.join();
  EXPECT_TRUE(f.page.events.empty());
  f.core.page_loaded();
  ASSERT_EQ(f.page.events.size(), 1000u);
  EXPECT_EQ(f.page.batches, 1);  // what waited arrives as one batch
  std::thread later([&] {
    for (int i = 1000; i < 2000; ++i) f.core.emit("tick", i);
  });
  f.driver.pump([&] { return f.page.events.size() == 2000; });
  later.join();
  // The numbers run on from the held batch into the live events, so nothing was lost, doubled or
  // reordered where the two meet.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(f.page.events[i].second, i);
}

TEST(ShellDialogs, OpenOneAtATimeAndCommandsRunMeanwhile) {
  Fixture f;
  const CallId first = f.driver.send("dialog.pickFolder");
  const CallId second = f.driver.send("dialog.saveFile", {{"options", {{"title", "Save as"}}}});
  // The second request has been sent, but only the first dialog is open: the other waits for it to
  // close.
  EXPECT_EQ(f.dialogs.open.size(), 1u);
  EXPECT_EQ(f.driver.call("echo", {{"k", 1}}).text, R"({"k":1})");
  // No path stands for a cancelled dialog and is answered with null. Closing it also lets the
  // waiting dialog open, as the next assertion shows.
  f.dialogs.close(std::nullopt);
  EXPECT_EQ(f.driver.wait(first).text, "null");
  ASSERT_EQ(f.dialogs.open.size(), 1u);
  f.dialogs.close("/x.png");
  EXPECT_EQ(f.driver.wait(second).text, "\"/x.png\"");
  // Options of the wrong form are refused and the next dialog still opens.
  EXPECT_FALSE(f.driver.call("dialog.saveFile", {{"options", {{"filters", 3}}}}).ok);
  const CallId third = f.driver.send("dialog.pickFolder");
  f.dialogs.close("/ws");
  EXPECT_EQ(f.driver.wait(third).text, "\"/ws\"");
}

TEST(ShellWindow, CloseRequestGoesToALoadedPageOtherwiseTheWindowCloses) {
  Fixture f;
  // While a page is loading there is nobody to ask about closing, so the request destroys the
  // window at once.
  f.core.page_loading();
  f.driver.call("window.close");
  EXPECT_TRUE(f.window.destroyed);
  // Clears the fake's record so that the second half, with a loaded page, can show that the window
  // stays and the page gets an event.
  f.window.destroyed = false;
  f.core.page_loaded();
  f.driver.call("window.close");
  f.driver.pump([&] { return !f.page.events.empty(); });
  EXPECT_FALSE(f.window.destroyed);
  EXPECT_EQ(f.page.events.back().first, "window:close-requested");
}

TEST(ShellWindow, NotificationsBecomeTheProtocolsEvents) {
  Fixture f;
  f.core.window_moved({10, 20});
  f.core.window_resized({800, 600});
  f.core.window_maximized(true);
  f.core.window_focused(false);
  f.driver.pump([&] { return f.page.events.size() == 4; });
  for (const auto& [name, payload] : f.page.events) {
    const auto spec = std::find_if(page_events().begin(), page_events().end(),
                                   [&](const EventSpec& e) { return name == e.name; });
    // Stops here on an unknown name, because the next line reads through `spec`, which would then
    // be the end iterator.
    ASSERT_NE(spec, page_events().end()) << name;
    EXPECT_TRUE(shape_matches(spec->payload, payload)) << name << " " << payload;
  }
}

}  // namespace
}  // namespace orvo::shell
