#include "shell/serve/serve_host.h"

#include <cstdlib>
#include <iostream>

#include "commands/command.h"
#include "shell/serve/wire.h"

namespace orvo::serve {
namespace {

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
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

Response refusal(int status, const std::string& text) {
  return {status, "text/plain; charset=utf-8", text + "\n", {}};
}

}  // namespace

GateVerdict check_request(const Request& request, const std::string& token, int port,
                          bool websocket) {
  const std::string self = ":" + std::to_string(port);
  const std::string* host = request.header("host");
  if (!host || (*host != "127.0.0.1" + self && *host != "localhost" + self))
    return {false, 421, {}};
  // A browser sends Origin with every socket and every cross-site request; a page of another
  // site, or a sandboxed one ("null"), is refused.
  const std::string* origin = request.header("origin");
  if (websocket && !origin) return {false, 403, {}};
  if (origin && *origin != "http://127.0.0.1" + self && *origin != "http://localhost" + self)
    return {false, 403, {}};
  if (const std::string* site = request.header("sec-fetch-site");
      site && *site != "same-origin" && *site != "none")
    return {false, 403, {}};
  // /TOKEN/PATH; the query is not looked at.
  std::string target = request.target.substr(0, request.target.find_first_of("?#"));
  const std::string prefix = "/" + token;
  if (target.size() < prefix.size() || !same_secret(target.substr(0, prefix.size()), prefix))
    return {false, 403, {}};
  std::string path = target.substr(prefix.size());
  if (path.empty()) return {true, 301, "/"};  // to /TOKEN/, so relative URLs keep the token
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

shell::Size BrowserWindow::outer_size() { throw CommandError("the browser places its window"); }

shell::Point BrowserWindow::outer_position() {
  throw CommandError("the browser places its window");
}

std::string SocketPage::url() const { return serve_url(port_, token_); }

SocketPage::SocketPage(shell::ShellCore& core, shell::WindowOps& loop, AssetSource& assets,
                       std::string token)
    : core_(core), loop_(loop), assets_(assets), token_(std::move(token)) {}

Response SocketPage::respond(const Request& request) {
  const GateVerdict verdict = check_request(request, token_, port_, false);
  if (std::getenv("ORVO_TRACE"))
    std::cerr << "serve " << verdict.status << " " << verdict.path << std::endl;
  if (!verdict.allowed) return refusal(verdict.status, "forbidden");
  if (verdict.status == 301) {
    Response moved = refusal(301, "moved");
    moved.headers.emplace_back("Location", "/" + token_ + "/");
    return moved;
  }
  std::optional<std::string> body = assets_.ui_file(verdict.path);
  if (!body) return refusal(404, "not found");
  if (verdict.path == "/index.html") body = page_with_bridge(*body, assets_.bridge_script());
  Response response{200, mime_type(verdict.path), std::move(*body), {}};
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
  const GateVerdict verdict = check_request(request, token_, port_, true);
  if (verdict.allowed && verdict.path == "/bridge") return true;
  refused =
      refusal(verdict.allowed ? 404 : verdict.status, verdict.allowed ? "not found" : "forbidden");
  return false;
}

void SocketPage::socket_opened(const std::shared_ptr<WebSocket>& socket) {
  loop_.post([this, socket] {
    sockets_.insert(socket);
    if (sockets_.size() == 1) core_.page_loaded();
  });
}

void SocketPage::socket_closed(const std::shared_ptr<WebSocket>& socket) {
  loop_.post([this, socket] {
    sockets_.erase(socket);
    if (sockets_.empty()) core_.page_loading();
  });
}

void SocketPage::socket_message(const std::shared_ptr<WebSocket>& socket, std::string text) {
  Json parsed = Json::parse(text, nullptr, false);
  const bool well_formed = parsed.is_object() && parsed.contains("cmd") &&
                           parsed["cmd"].is_string() && parsed.contains("id");
  Json args = well_formed && parsed.contains("args") ? std::move(parsed["args"]) : Json(nullptr);
  bool bytes_ok = true;
  if (well_formed && parsed.contains("bytes") && parsed["bytes"].is_string() && args.is_object()) {
    auto bytes = base64_decode(parsed["bytes"].get_ref<const std::string&>());
    bytes_ok = bytes.has_value();
    if (bytes) args["data"] = Json::binary(std::move(*bytes));
  }
  Json page_id = parsed.is_object() && parsed.contains("id") ? parsed["id"] : Json(nullptr);
  std::string name = well_formed ? parsed["cmd"].get<std::string>() : "";
  loop_.post([this, socket, page_id = std::move(page_id), name = std::move(name),
              args = std::move(args), ok = well_formed && bytes_ok]() mutable {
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
  callers_.erase(found);
  const std::shared_ptr<WebSocket> socket = caller.socket.lock();
  if (!socket) return;
  std::string text = "{\"id\":" + caller.page_id.dump() + ",";
  text += answer.ok ? "\"ok\":" + answer.text : "\"error\":" + shell::json_text(answer.text);
  text += "}";
  socket->send_text(text);
}

void SocketPage::deliver_events(const std::string& batch) {
  const std::string text = "{\"events\":" + batch + "}";
  for (const auto& socket : sockets_) socket->send_text(text);
}

}  // namespace orvo::serve
