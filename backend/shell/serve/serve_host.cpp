/*
 * Serves the page's files over HTTP and carries its calls and events over WebSockets. Gate judges
 * each request by its Host, its origin and the token, launch code or cookie it brings; SocketPage
 * then answers with a file or takes the socket. Requests arrive on the server's connection
 * threads, while calls to the core and changes to the open sockets and pending calls are posted to
 * the window loop. That state has no lock, so answer() and deliver_events() must run on the loop
 * too.
 */
#include "shell/serve/serve_host.h"

#include <cstdlib>
#include <iostream>

#include "commands/command.h"
#include "shell/serve/wire.h"

namespace orvo::serve {
namespace {

// Goes by the ending, case included. Responses carry `nosniff`, so the browser does not make up
// for a wrong type: a new kind of script or style needs a row here.
const char* mime_type(const std::string& path) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".ico", "image/x-icon"},
  };
  for (const auto& [ext, type] : types) {
    const std::string e = ext;
    if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
      return type;
  }
  return "application/octet-stream";
}

// Compares in time independent of where the texts first differ.
bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // The differences of all byte pairs are gathered instead of returning at the first one.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

Response refusal(int status, const std::string& text) {
  return {status, "text/plain; charset=utf-8", text + "\n", {}};
}

// Whether the request's Cookie header holds `name`=`value`.
bool session_cookie_sent(const Request& request, const std::string& name,
                         const std::string& value) {
  const std::string* cookies = request.header("cookie");
  if (!cookies) return false;
  bool found = false;
  for (std::size_t at = 0; at <= cookies->size();) {
    std::size_t end = cookies->find(';', at);
    if (end == std::string::npos) end = cookies->size();
    std::string pair = cookies->substr(at, end - at);
    at = end + 1;
    pair.erase(0, pair.find_first_not_of(' '));
    // "a=1; orvo-8080=x" is cut at the semicolon and the second pair loses its leading space
    // before its name is compared. `found` stands last so that a later cookie of the same name
    // cannot undo a match.
    if (pair.rfind(name + "=", 0) == 0)
      found = same_secret(pair.substr(name.size() + 1), value) || found;
  }
  return found;
}

}  // namespace

// The session value is drawn once per Gate, so cookies from an earlier run no longer match.
Gate::Gate(std::string token, Clock clock)
    : token_(std::move(token)), session_(random_token()), clock_(std::move(clock)) {}

// The accepted Host and Origin values and the cookie's name are built from this port, so it must
// be the one the server really listens on.
void Gate::set_port(int port) { port_ = port; }

// Holds one code at a time: a new one replaces the last, used or not.
std::string Gate::issue_launch_code() {
  std::lock_guard lock(mutex_);
  launch_code_ = random_token();
  issued_ = clock_();
  return *launch_code_;
}

// Browsers share cookies between the ports of a host, so the port in the name keeps two running
// instances from overwriting each other's session.
std::string Gate::cookie_name() const { return "orvo-" + std::to_string(port_); }

// Without an expiry it is a session cookie for the browser; scripts cannot read it and requests
// from other sites do not carry it.
std::string Gate::session_cookie() const {
  return cookie_name() + "=" + session_ + "; HttpOnly; SameSite=Strict; Path=/";
}

// The checks on where a request comes from run before any credential is looked at, so a valid
// token or cookie does not help a request from another site's page.
GateVerdict Gate::check(const Request& request, bool websocket) {
  const std::string self = ":" + std::to_string(port_);
  const std::string* host = request.header("host");
  if (!host || (*host != "127.0.0.1" + self && *host != "localhost" + self))
    return {false, 421, {}};
  // A browser sends Origin with every socket and every cross-site request; a page of another
  // site, or a sandboxed one ("null"), is refused.
  const std::string* origin = request.header("origin");
  if (websocket && !origin) return {false, 403, {}};
  if (origin && *origin != "http://127.0.0.1" + self && *origin != "http://localhost" + self)
    return {false, 403, {}};
  // "none" is what a browser sends for an address the user opened directly. "same-site" is refused
  // because it covers pages on other ports of this host. A client that does not send the header is
  // let through.
  if (const std::string* site = request.header("sec-fetch-site");
      site && *site != "same-origin" && *site != "none")
    return {false, 403, {}};
  // The query is not looked at.
  const std::string target = request.target.substr(0, request.target.find_first_of("?#"));
  std::string path;
  const std::string prefix = "/" + token_;
  const std::string launch = "/launch/";
  if (target.size() >= prefix.size() && same_secret(target.substr(0, prefix.size()), prefix)) {
    // "/TOKEN/app.js" becomes "/app.js", the same path that a request with the cookie uses
    // directly.
    path = target.substr(prefix.size());
    if (path.empty()) return {true, 301, "/"};  // to /TOKEN/, so relative URLs keep the token
  } else if (target.rfind(launch, 0) == 0) {
    if (websocket) return {false, 403, {}};
    // Held from the test to the reset, so two requests with the same code cannot both start a
    // session. A wrong code leaves the live one in place.
    std::lock_guard lock(mutex_);
    const bool live = launch_code_ && clock_() - issued_ <= kLaunchCodeLifetime;
    if (!live || !same_secret(target.substr(launch.size()), *launch_code_)) return {false, 403, {}};
    launch_code_.reset();  // used
    return {true, 303, "/", true};
  } else if (session_cookie_sent(request, cookie_name(), session_)) {
    path = target;
  } else {
    return {false, 403, {}};
  }
  if (path == "/") path = "/index.html";
  if (path.find("/..") != std::string::npos || path.find('\\') != std::string::npos)
    return {false, 404, {}};
  return {true, 200, path};
}

std::string page_with_bridge(const std::string& index_html, const std::string& bridge) {
  // The socket is /TOKEN/bridge beside the page, so the page learns the token from its own
  // address and the document holds no secret.
  std::string scripts =
      "<script>window.__orvoSocketUrl = new URL('bridge', location.href).href"
      ".replace(/^http/, 'ws');</script><script>" +
      bridge + "</script>";
  const std::size_t head = index_html.find("<head>");
  if (head == std::string::npos) return scripts + index_html;
  std::string page = index_html;
  page.insert(head + 6, scripts);
  return page;
}

std::string serve_url(int port, const std::string& token) {
  return "http://127.0.0.1:" + std::to_string(port) + "/" + token + "/";
}

std::string SocketPage::url() const { return serve_url(gate_.port(), gate_.token()); }

// Every call issues a new code, so an address returned earlier stops working.
std::string SocketPage::launch_url() {
  return "http://127.0.0.1:" + std::to_string(gate_.port()) + "/launch/" +
         gate_.issue_launch_code();
}

SocketPage::SocketPage(shell::ShellCore& core, shell::WindowOps& loop, AssetSource& assets,
                       std::string token)
    : core_(core), loop_(loop), assets_(assets), gate_(std::move(token)) {}

Response SocketPage::respond(const Request& request) {
  const GateVerdict verdict = gate_.check(request, false);
  // The trace shows the verdict's path, from which the token has been removed, not the address as
  // sent.
  if (std::getenv("ORVO_TRACE"))
    std::cerr << "serve " << verdict.status << " " << verdict.path << std::endl;
  if (!verdict.allowed) return refusal(verdict.status, "forbidden");
  if (verdict.status == 301 || verdict.status == 303) {
    Response moved = refusal(verdict.status, "moved");
    moved.authorized = true;
    // After a launch code the browser goes to "/", where the cookie set below admits it, so the
    // token does not appear in its address and a reload does not need the spent code.
    moved.headers = {{"Location", verdict.start_session ? "/" : "/" + gate_.token() + "/"},
                     {"Cache-Control", "no-store"},
                     {"Referrer-Policy", "no-referrer"}};
    if (verdict.start_session) moved.headers.emplace_back("Set-Cookie", gate_.session_cookie());
    return moved;
  }
  std::optional<std::string> body = assets_.ui_file(verdict.path);
  if (!body) return refusal(404, "not found");
  if (verdict.path == "/index.html") body = page_with_bridge(*body, assets_.bridge_script());
  Response response{200, mime_type(verdict.path), std::move(*body), {}, true};
  response.headers = {
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      // The address holds the token: no page it links to learns it, no frame embeds it.
      {"Referrer-Policy", "no-referrer"},
      {"X-Frame-Options", "DENY"},
      {"Content-Security-Policy", "frame-ancestors 'none'"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
  };
  return response;
}

bool SocketPage::accept_socket(const Request& request, Response& refused) {
  const GateVerdict verdict = gate_.check(request, true);
  if (verdict.allowed && verdict.path == "/bridge") return true;
  // An allowed request for another path has a success or redirect status in its verdict, which
  // would not do as a refusal, so it becomes 404.
  refused =
      refusal(verdict.allowed ? 404 : verdict.status, verdict.allowed ? "not found" : "forbidden");
  return false;
}

void SocketPage::socket_opened(const std::shared_ptr<WebSocket>& socket) {
  // The posted work uses `this`, so the page object must outlive what is queued on the loop.
  loop_.post([this, socket] {
    sockets_.insert(socket);
    // With two tabs open the core hears page_loaded once, at the first, and page_loading only when
    // the last has gone.
    if (sockets_.size() == 1) core_.page_loaded();
  });
}

void SocketPage::socket_closed(const std::shared_ptr<WebSocket>& socket) {
  loop_.post([this, socket] {
    sockets_.erase(socket);
    if (sockets_.empty()) core_.page_loading();
  });
}

// Parses and decodes on the connection's thread, so a large message does not hold up the window
// loop. Bad JSON gives a discarded value instead of an exception and fails the checks below.
void SocketPage::socket_message(const std::shared_ptr<WebSocket>& socket, std::string text) {
  Json parsed = Json::parse(text, nullptr, false);
  const bool well_formed = parsed.is_object() && parsed.contains("cmd") &&
                           parsed["cmd"].is_string() && parsed.contains("id");
  Json args = well_formed && parsed.contains("args") ? std::move(parsed["args"]) : Json(nullptr);
  bool bytes_ok = true;
  if (well_formed && parsed.contains("bytes") && parsed["bytes"].is_string() && args.is_object()) {
    auto bytes = base64_decode(parsed["bytes"].get_ref<const std::string&>());
    // Undecodable bytes fail the whole call; otherwise the command would run without its data.
    bytes_ok = bytes.has_value();
    if (bytes) args["data"] = Json::binary(std::move(*bytes));
  }
  // Taken even from a malformed call, so the page can match the error to its request: {"id": 7} is
  // answered with id 7, and a message without an id with null.
  Json page_id = parsed.is_object() && parsed.contains("id") ? parsed["id"] : Json(nullptr);
  std::string name = well_formed ? parsed["cmd"].get<std::string>() : "";
  loop_.post([this, socket, page_id = std::move(page_id), name = std::move(name),
              args = std::move(args), ok = well_formed && bytes_ok]() mutable {
    // Pages choose their ids independently, so two tabs may both send 1; the shell's own id tells
    // them apart. The caller is stored before the core receives the call, since an answer that
    // came at once would otherwise find no one.
    const shell::CallId id = next_id_++;
    callers_[id] = {socket, std::move(page_id)};
    if (!ok) return answer(id, {false, "malformed call from the page"});
    core_.receive({id, std::move(name), std::move(args)});
  });
}

void SocketPage::answer(shell::CallId id, const shell::Answer& answer) {
  const auto found = callers_.find(id);
  if (found == callers_.end()) return;
  const Caller caller = std::move(found->second);
  // Removed before sending and even if the page is gone, so `callers_` does not fill up and a
  // second answer to the same id is ignored.
  callers_.erase(found);
  const std::shared_ptr<WebSocket> socket = caller.socket.lock();
  if (!socket) return;
  std::string text = "{\"id\":" + caller.page_id.dump() + ",";
  // A result is already JSON text and goes in as it is; an error is plain text and has to be
  // quoted and escaped first.
  text += answer.ok ? "\"ok\":" + answer.text : "\"error\":" + shell::json_text(answer.text);
  text += "}";
  socket->send_text(text);
}

// `batch` is already a JSON list, so [["a",1]] goes out as {"events":[["a",1]]}. Each open page
// gets the same text; a failed send is ignored here, as socket_closed removes the socket.
void SocketPage::deliver_events(const std::string& batch) {
  const std::string text = "{\"events\":" + batch + "}";
  for (const auto& socket : sockets_) socket->send_text(text);
}

}  // namespace orvo::serve
