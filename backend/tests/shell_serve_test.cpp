// `orvo serve`'s host: every call of the page protocol over the bridge's real socket, who the
// gate lets in (the token, a one-time launch code, the session cookie it buys), and the limit
// on connections that proved nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "shell/serve/http_server.h"
#include "shell/serve/serve_host.h"
#include "shell/serve/socket.h"
#include "shell/testing/page_driver.h"
#include "shell/testing/socket_driver.h"

namespace orvo::serve {
namespace {

using shell::HostKind;
using shell::testing::RecordingDialogs;
using shell::testing::SocketDriver;
using shell::testing::TaskLoop;

class PageAssets : public AssetSource {
 public:
  std::optional<std::string> ui_file(const std::string& path) override {
    if (path != "/index.html") return std::nullopt;
    return "<html><head></head><body></body></html>";
  }
  std::string bridge_script() override { return ""; }
};

// The serve host as `orvo serve` puts it together, with the browser's tab on a loop the test
// pumps and dialogs the test closes.
struct ServeHost {
  AppPaths paths;
  CommandTable commands;
  shell::ShellCore core;
  TaskLoop loop;
  BrowserWindow window{[this](std::function<void()> task) { loop.post(std::move(task)); }};
  RecordingDialogs dialogs;
  PageAssets assets;
  std::string token = random_token();
  SocketPage page{core, window, assets, token};
  HttpServer server;

  explicit ServeHost(HostKind kind, ConnectionLimits limits = {})
      : core({paths, commands, std::nullopt, kind}), server(0, page, limits) {
    core.attach(window, dialogs, page);
    page.set_port(server.port());
  }
  ~ServeHost() {
    server.stop();
    core.stop();
  }
  std::string bridge() const { return "/" + token + "/bridge"; }
};

TEST(ServeProtocol, EveryCallAnswersOrIsRefusedAsDeclaredOverTheSocket) {
  for (const HostKind kind : {HostKind::browser, HostKind::headless_browser}) {
    SCOPED_TRACE(shell::host_json(kind).dump());
    ServeHost host(kind);
    SocketDriver page(host.loop, host.server.port(), host.bridge());
    const auto failures = shell::testing::check_every_call(
        page,
        [&] {
          host.loop.pump_until([&] { return !host.dialogs.open.empty(); });
          host.dialogs.close("/chosen");
        },
        kind);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_EQ(page.call("app.host").text, shell::host_json(kind).dump());
    // Without a display nothing reaches the desktop; with one, both dialogs opened.
    const bool desktop = kind == HostKind::browser;
    EXPECT_EQ(host.dialogs.opened.size(), desktop ? 2u : 0u);
    EXPECT_EQ(host.dialogs.handed.size(), desktop ? 2u : 0u);
  }
}

// ---- the gate ----

Request request(const std::string& target, std::vector<std::pair<std::string, std::string>> extra,
                int port) {
  Request r{"GET", target, {{"host", "127.0.0.1:" + std::to_string(port)}}};
  for (auto& header : extra) r.headers.push_back(std::move(header));
  return r;
}

std::string cookie_of(const std::string& set_cookie) {
  return set_cookie.substr(0, set_cookie.find(';'));
}

TEST(ServeGate, ALaunchCodeBuysTheCookieOnceWithinAMinute) {
  auto now = std::chrono::steady_clock::now();
  Gate gate(random_token(), [&] { return now; });
  gate.set_port(8123);
  const std::string cookie = cookie_of(gate.session_cookie());
  const std::string origin = "http://127.0.0.1:8123";
  EXPECT_EQ(gate.session_cookie().substr(cookie.size()), "; HttpOnly; SameSite=Strict; Path=/");
  EXPECT_EQ(cookie.rfind("orvo-8123=", 0), 0u);

  // Before any code is issued, /launch/ lets nobody in.
  EXPECT_FALSE(gate.check(request("/launch/", {}, 8123), false).allowed);
  const std::string code = gate.issue_launch_code();
  const struct {
    const char* label;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    bool websocket;
    int status;  // 0: refused
  } cases[] = {
      {"a wrong code", "/launch/" + std::string(64, '0'), {}, false, 0},
      {"the code's prefix", "/launch/" + code.substr(0, 32), {}, false, 0},
      {"the code from another site",
       "/launch/" + code,
       {{"sec-fetch-site", "cross-site"}},
       false,
       0},
      {"the code on a socket", "/launch/" + code, {{"origin", origin}}, true, 0},
      {"neither code nor cookie", "/", {}, false, 0},
      {"the code", "/launch/" + code, {}, false, 303},
      {"the code again", "/launch/" + code, {}, false, 0},
      {"the cookie alone", "/", {{"cookie", cookie}}, false, 200},
      {"the cookie among others",
       "/assets/a.js",
       {{"cookie", "a=b; " + cookie + "; c=d"}},
       false,
       200},
      {"the cookie on the socket", "/bridge", {{"cookie", cookie}, {"origin", origin}}, true, 200},
      {"the cookie from another site",
       "/",
       {{"cookie", cookie}, {"origin", "http://evil.example"}},
       false,
       0},
      {"a wrong cookie", "/", {{"cookie", "orvo-8123=" + std::string(64, 'f')}}, false, 0},
      {"the value under another port's name",
       "/",
       {{"cookie", "orvo-8124=" + cookie.substr(cookie.find('=') + 1)}},
       false,
       0},
      {"the token still", "/" + gate.token() + "/", {}, false, 200},
  };
  for (const auto& c : cases) {
    const GateVerdict verdict = gate.check(request(c.target, c.headers, 8123), c.websocket);
    EXPECT_EQ(verdict.allowed ? verdict.status : 0, c.status) << c.label;
    EXPECT_EQ(verdict.start_session, c.status == 303) << c.label;
  }
  // A code not used within a minute is gone; a new one replaces the one before.
  const std::string late = gate.issue_launch_code();
  now += Gate::kLaunchCodeLifetime + std::chrono::seconds(1);
  EXPECT_FALSE(gate.check(request("/launch/" + late, {}, 8123), false).allowed);
  const std::string first = gate.issue_launch_code();
  const std::string second = gate.issue_launch_code();
  EXPECT_FALSE(gate.check(request("/launch/" + first, {}, 8123), false).allowed);
  EXPECT_TRUE(gate.check(request("/launch/" + second, {}, 8123), false).allowed);
}

// ---- the server's limit on untrusted connections ----

// Sends `head` on a new connection and returns what came back before it closed or the head
// of the answer ended ("" when the server closed at once).
std::string round_trip(int port, const std::string& head) {
  const SocketHandle s = connect_loopback(port);
  send_all(s, head.data(), head.size());
  std::string got;
  char chunk[4096];
  while (got.find("\r\n\r\n") == std::string::npos) {
    const long n = receive_some(s, chunk, sizeof chunk);
    if (n <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  close_socket(s);
  return got;
}

TEST(ServeServer, ConnectionsThatProvedNothingAreCappedTheTrustedOnesAreNot) {
  ServeHost host(HostKind::browser);
  const int port = host.server.port();
  const std::string page =
      "GET /" + host.token + "/ HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  // A trusted bridge before the flood, and the launch code's answer.
  SocketDriver bridge(host.loop, port, host.bridge());
  const std::string launched = round_trip(
      port, "GET " +
                host.page.launch_url().substr(("http://127.0.0.1:" + std::to_string(port)).size()) +
                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
  EXPECT_EQ(launched.rfind("HTTP/1.1 303 See Other\r\n", 0), 0u) << launched;
  EXPECT_NE(launched.find("\r\nLocation: /\r\n"), std::string::npos) << launched;
  EXPECT_NE(launched.find("\r\nSet-Cookie: orvo-" + std::to_string(port) + "="), std::string::npos);

  // Connections that send nothing fill the untrusted places; one more is closed at once.
  std::vector<SocketHandle> idle;
  for (int i = 0; i < ConnectionLimits{}.untrusted; ++i) idle.push_back(connect_loopback(port));
  // The server counts a connection once it has accepted it: a request answered on each of
  // the first ones would make them trusted, so wait for the refusals instead.
  std::string refused = "not closed";
  for (int attempt = 0; attempt < 100 && !refused.empty(); ++attempt)
    refused = round_trip(port, page);
  EXPECT_EQ(refused, "");
  // The trusted bridge still answers.
  EXPECT_TRUE(bridge.call("window.isVisible").ok);
  for (const SocketHandle s : idle) close_socket(s);
  std::string answered;
  for (int attempt = 0; attempt < 200 && answered.rfind("HTTP/1.1 200", 0) != 0; ++attempt)
    answered = round_trip(port, page);
  EXPECT_EQ(answered.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answered;
}

// An untrusted connection that sends nothing, or its head a line at a time, is closed once the
// wait is over; a trusted one may stay idle.
TEST(ServeServer, AnUntrustedConnectionMustSendItsHeadInTime) {
  ServeHost host(HostKind::browser, {32, 300});
  const int port = host.server.port();
  SocketDriver bridge(host.loop, port, host.bridge());
  // Closed by the server (the read sees the end), or still open after 3 s.
  const auto closed_in_time = [&](bool drip) {
    const SocketHandle s = connect_loopback(port);
    if (drip) send_all(s, "GET / HTTP/1.1\r\n", 16);
    char byte;
    bool closed = false;
    for (int i = 0; i < 60 && !closed; ++i) {
      if (drip) send_all(s, "X-A: b\r\n", 8);
      closed = wait_readable(s, 50) && receive_some(s, &byte, 1) <= 0;
    }
    close_socket(s);
    return closed;
  };
  EXPECT_TRUE(closed_in_time(false)) << "silent";
  EXPECT_TRUE(closed_in_time(true)) << "a line at a time";
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(bridge.call("window.isVisible").ok);
}

}  // namespace
}  // namespace orvo::serve
