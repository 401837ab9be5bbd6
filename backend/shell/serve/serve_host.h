// `orvo serve`: the page in the user's browser, the shell behind a loopback server.
//
// Safe by construction: the server listens on 127.0.0.1 only; every request must carry one of
// two secrets of this start, compared in constant time: the token as the first segment of its
// path (the address printed for the user: the page is served under /TOKEN/, so its relative
// URLs carry it, the bridge's socket included), or the session cookie that the browser orvo
// opens gets for its launch code. That browser is started with /launch/CODE, never with the
// token: its command line is readable by every local user, and the code is good for one
// request within a minute, answered with the cookie (HttpOnly, SameSite=Strict) and a
// redirect to an address without it. The Host header must name the server itself (no DNS
// rebinding) and an Origin, when sent, must be the server's own (no other site's page can
// call a command, and the socket requires one).
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "shell/serve/http_server.h"
#include "shell/shell_core.h"

namespace orvo::serve {

// Whether a request may be answered, and the path it asks for.
struct GateVerdict {
  bool allowed = false;
  int status = 403;
  std::string path;            // starts with "/", "/index.html" for the page itself
  bool start_session = false;  // a launch code: the cookie and a redirect to "/"
};

class Gate {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::seconds kLaunchCodeLifetime{60};

  explicit Gate(std::string token, Clock clock = std::chrono::steady_clock::now);
  void set_port(int port);
  int port() const { return port_; }
  const std::string& token() const { return token_; }

  // A new launch code, in place of any earlier one: good for one request within a minute.
  std::string issue_launch_code();
  // Any thread.
  GateVerdict check(const Request& request, bool websocket);
  // The Set-Cookie value that a used launch code is answered with. Named by the port, since a
  // browser sends a host's cookies to all of its ports.
  std::string session_cookie() const;

 private:
  std::string cookie_name() const;

  const std::string token_;
  const std::string session_;
  Clock clock_;
  int port_ = 0;
  std::mutex mutex_;
  std::optional<std::string> launch_code_;
  std::chrono::steady_clock::time_point issued_;
};

// The embedded UI by path ("/index.html", "/assets/…"), and the page's bridge script.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  virtual std::optional<std::string> ui_file(const std::string& path) = 0;
  virtual std::string bridge_script() = 0;
};

// The browser's tab stands in for the window: it is shown, never maximized; its size and
// place belong to the browser, so the page keeps the saved geometry it has.
class BrowserWindow : public shell::WindowOps {
 public:
  explicit BrowserWindow(std::function<void(std::function<void()>)> post)
      : post_(std::move(post)) {}
  void post(std::function<void()> task) override { post_(std::move(task)); }
  void show() override {}
  void destroy() override {}
  void close() override {}
  void minimize() override {}
  void maximize() override {}
  void unmaximize() override {}
  bool is_maximized() override { return false; }
  bool is_visible() override { return true; }
  void set_size(shell::Size) override {}
  void set_position(shell::Point) override {}
  // Never asked: a browser host refuses the calls (HostKind::browser).
  shell::Size outer_size() override { return {}; }
  shell::Point outer_position() override { return {}; }
  double scale_factor() override { return 1; }
  std::vector<shell::Monitor> monitors() override { return {}; }
  void start_drag() override {}

 private:
  std::function<void(std::function<void()>)> post_;
};

// The pages connected over the bridge's WebSocket. Answers go to the page that asked, events
// to every page.
class SocketPage : public shell::PageHost, public HttpHandler {
 public:
  SocketPage(shell::ShellCore& core, shell::WindowOps& loop, AssetSource& assets,
             std::string token);
  void set_port(int port) { gate_.set_port(port); }
  // The page's address with this start's token, for the user.
  std::string url() const;
  // The address that the browser orvo opens is started with: a new launch code.
  std::string launch_url();

  // PageHost (the loop's thread)
  void answer(shell::CallId id, const shell::Answer& answer) override;
  void deliver_events(const std::string& batch) override;

  // HttpHandler (connection threads)
  Response respond(const Request& request) override;
  bool accept_socket(const Request& request, Response& refusal) override;
  void socket_opened(const std::shared_ptr<WebSocket>& socket) override;
  void socket_message(const std::shared_ptr<WebSocket>& socket, std::string text) override;
  void socket_closed(const std::shared_ptr<WebSocket>& socket) override;

 private:
  struct Caller {
    std::weak_ptr<WebSocket> socket;
    Json page_id;
  };

  shell::ShellCore& core_;
  shell::WindowOps& loop_;
  AssetSource& assets_;
  Gate gate_;
  // The loop's thread only.
  std::set<std::shared_ptr<WebSocket>> sockets_;
  std::map<shell::CallId, Caller> callers_;
  shell::CallId next_id_ = 1;
};

// The page's entry document with the bridge put in before the page's own scripts.
std::string page_with_bridge(const std::string& index_html, const std::string& bridge);

// What `orvo serve` prints.
std::string serve_url(int port, const std::string& token);

}  // namespace orvo::serve
