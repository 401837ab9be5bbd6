/*
 * Accepts loopback connections on one thread and serves each on a detached thread of its own,
 * which reads request heads, asks the handler for a response and, after an accepted upgrade, turns
 * into the read loop of a WebSocket. The handler is therefore called from many threads at once.
 * The list of open connections and the count of untrusted ones share one mutex, and stop() waits
 * on that list until it is empty, so the handler must outlive the server.
 */
#include "shell/serve/http_server.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "shell/serve/wire.h"

namespace orvo::serve {
namespace {

constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
// An export's bytes travel inside a message, as base64.
constexpr std::uint64_t kMaxMessageBytes = 512ull * 1024 * 1024;

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
// 127 would be where char is signed.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Parses the head of a request (up to the blank line); false when it is malformed.
bool parse_head(const std::string& head, Request& request) {
  std::size_t at = head.find("\r\n");
  const std::string line = head.substr(0, at);
  // The first and the last space split the line, so "GET /a HTTP/1.1" gives "GET", "/a" and the
  // version. With a single space both searches find the same one and the line is refused.
  const auto sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  request.method = line.substr(0, sp1);
  request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  if (line.compare(sp2 + 1, std::string::npos, "HTTP/1.1") != 0 &&
      line.compare(sp2 + 1, std::string::npos, "HTTP/1.0") != 0)
    return false;
  // `at` stands on the line break before the next field. The caller keeps the last field's break
  // in `head`, so the loop ends when nothing follows it.
  while (at != std::string::npos && at + 2 < head.size()) {
    const std::size_t next = head.find("\r\n", at + 2);
    const std::string field = head.substr(at + 2, next - at - 2);
    at = next;
    if (field.empty()) break;
    const auto colon = field.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    request.headers.emplace_back(lower(field.substr(0, colon)), trim(field.substr(colon + 1)));
  }
  return true;
}

std::string serialize(const Response& response, bool head_only, bool keep_alive) {
  std::string out =
      "HTTP/1.1 " + std::to_string(response.status) + " " + status_text(response.status) + "\r\n";
  out += "Content-Type: " + response.content_type + "\r\n";
  // The length is that of the full body even for HEAD, where the body itself is left out below.
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  out += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  if (!head_only) out += response.body;
  return out;
}

}  // namespace

// A status without a case here goes out with the phrase "Error", so a handler that uses a new one
// should add it.
const char* status_text(int status) {
  switch (status) {
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 303:
      return "See Other";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 421:
      return "Misdirected Request";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Error";
  }
}

// Names are compared exactly, which works because parse_head stored them in lower case. The
// pointer leads into `headers` and is good only while the request lives unchanged.
const std::string* Request::header(const std::string& name) const {
  const std::string* found = nullptr;
  for (const auto& [key, value] : headers) {
    if (key != name) continue;
    if (found) return nullptr;  // repeated: not to be trusted
    found = &value;
  }
  return found;
}

// ---- WebSocket frames (RFC 6455): the server's are unmasked, the client's masked ----

bool WebSocket::send_frame(int opcode, const std::string& payload) {
  std::string frame;
  // The high bit marks the final frame: each message goes out whole, in one frame.
  frame += static_cast<char>(0x80 | opcode);
  const std::uint64_t n = payload.size();
  // Payloads below 126 bytes have their length in the second byte. Up to 65535 that byte is 126
  // and two bytes follow, high byte first; beyond that it is 127 and eight follow. 300 bytes give
  // 126, 1, 44, as 1 * 256 + 44 = 300.
  if (n < 126) {
    frame += static_cast<char>(n);
  } else if (n <= 0xffff) {
    frame += static_cast<char>(126);
    frame += static_cast<char>(n >> 8);
    frame += static_cast<char>(n & 0xff);
  } else {
    frame += static_cast<char>(127);
    for (int i = 7; i >= 0; --i) frame += static_cast<char>((n >> (i * 8)) & 0xff);
  }
  // Held over both sends, since the connection's thread may answer a ping while another thread
  // sends text; without it the two frames could mix on the wire.
  std::lock_guard lock(write_mutex_);
  return send_all(socket_, frame.data(), frame.size()) &&
         send_all(socket_, payload.data(), payload.size());
}

bool WebSocket::send_text(const std::string& text) { return send_frame(0x1, text); }

// Only shuts the connection down. The handle is closed by the connection's own thread, after
// serve_connection has returned.
void WebSocket::close() { shutdown_socket(socket_); }

// ---- the server ----

HttpServer::HttpServer(int port, HttpHandler& handler, ConnectionLimits limits)
    : handler_(handler), limits_(limits) {
  // The listener and the port are in place before the thread starts, and a throw here leaves no
  // thread behind. Once the thread runs, the handler may be called even before this constructor
  // has returned.
  const Listener listener = listen_loopback(port);
  listener_ = listener.handle;
  port_ = listener.port;
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::stop() {
  // Only the first call does the work, so the destructor may follow an explicit stop(). It must
  // not be called from a connection's thread: that thread is in the list waited for below and
  // would wait for itself.
  if (stopping_.exchange(true)) return;
  shutdown_socket(listener_);
  close_socket(listener_);
  // After the join no connection can be added, so the loop below reaches each one that is left.
  if (acceptor_.joinable()) acceptor_.join();
  std::unique_lock lock(connections_mutex_);
  for (const SocketHandle s : connections_) shutdown_socket(s);
  // Waiting releases the mutex, which the connection threads need to take themselves off the list.
  connections_done_.wait(lock, [this] { return connections_.empty(); });
}

void HttpServer::accept_loop() {
  while (!stopping_) {
    const SocketHandle socket = accept_connection(listener_);
    if (socket == kNoSocket) return;
    std::lock_guard lock(connections_mutex_);
    // Checked again under the mutex, as stop() may have begun while the accept was returning.
    if (stopping_) {
      close_socket(socket);
      return;
    }
    if (untrusted_ >= limits_.untrusted) {
      close_socket(socket);
      continue;
    }
    // Counted and listed before the thread starts, so the thread finds its own entry to erase
    // however soon it ends.
    ++untrusted_;
    connections_.push_back(socket);
    std::thread([this, socket] {
      bool trusted = false;
      serve_connection(socket, trusted);
      close_socket(socket);
      std::lock_guard done(connections_mutex_);
      // A connection that became trusted was already taken off the count by `trust`; doing it
      // twice would let in more than the limit.
      if (!trusted) --untrusted_;
      connections_.erase(std::find(connections_.begin(), connections_.end(), socket));
      // Notified while the mutex is still held, so stop() cannot return, and the server cannot be
      // destroyed, before the call is over.
      connections_done_.notify_all();
    }).detach();
  }
}

void HttpServer::serve_connection(SocketHandle socket, bool& trusted) {
  // Moves the connection out of the untrusted count, once. From then on the wait for a head has no
  // time limit, so an idle page can keep its connection.
  const auto trust = [&] {
    if (trusted) return;
    std::lock_guard lock(connections_mutex_);
    trusted = true;
    --untrusted_;
  };
  std::string buffer;
  char chunk[16 * 1024];
  for (;;) {
    // Until it is trusted, a connection sends each request's head within the wait, not a byte
    // at a time for ever.
    const auto head_due =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.untrusted_wait_ms);
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!trusted) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            head_due - std::chrono::steady_clock::now());
        // The wait is for what is left until the deadline, not a fresh period for each chunk. With
        // 10000 ms allowed and 4000 gone, the next wait is at most 6000.
        if (left.count() <= 0 || !wait_readable(socket, static_cast<int>(left.count()))) return;
      }
      // Tested before each read, so `buffer` holds at most the 16 KiB allowed plus one chunk of 16
      // KiB.
      if (buffer.size() > kMaxHeaderBytes) {
        Response too_large{431, "text/plain; charset=utf-8", "request header too large\n", {}};
        const std::string out = serialize(too_large, false, false);
        send_all(socket, out.data(), out.size());
        return;
      }
      const long n = receive_some(socket, chunk, sizeof chunk);
      if (n <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    Request request;
    const bool parsed = parse_head(buffer.substr(0, end + 2), request);
    // What follows the blank line stays in `buffer`: it is the start of the next request or, after
    // an upgrade, the first frames, which run_socket receives.
    buffer.erase(0, end + 4);
    Response response;
    if (!parsed) {
      response = {400, "text/plain; charset=utf-8", "bad request\n", {}};
    } else if (request.header("content-length") || request.header("transfer-encoding")) {
      response = {400, "text/plain; charset=utf-8", "request bodies are not accepted\n", {}};
    } else if (const std::string* upgrade = request.header("upgrade");
               upgrade && lower(*upgrade) == "websocket" && request.method == "GET") {
      const std::string* key = request.header("sec-websocket-key");
      const std::string* version = request.header("sec-websocket-version");
      if (!key || !version || *version != "13") {
        // When the handler declines, it has filled in `response`, which is sent at the end of the
        // loop like any other.
        response = {400, "text/plain; charset=utf-8", "bad websocket handshake\n", {}};
      } else if (handler_.accept_socket(request, response)) {
        trust();
        const std::string accept =
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
            websocket_accept(*key) + "\r\n\r\n";
        if (!send_all(socket, accept.data(), accept.size())) return;
        run_socket(std::make_shared<WebSocket>(socket), std::move(buffer));
        return;
      }
    } else if (request.method != "GET" && request.method != "HEAD") {
      response = {
          405, "text/plain; charset=utf-8", "method not allowed\n", {{"Allow", "GET, HEAD"}}};
    } else {
      response = handler_.respond(request);
      if (response.authorized) trust();
    }
    // An error status ends the connection, so nothing that follows a refused request is read as a
    // new one.
    const bool keep_alive = parsed && response.status < 400;
    const std::string out = serialize(response, request.method == "HEAD", keep_alive);
    if (!send_all(socket, out.data(), out.size()) || !keep_alive) return;
  }
}

// Runs on the connection's thread until the socket ends. The loop is left only by `break`, so
// socket_closed follows socket_opened whether the peer closed, the connection failed or a frame
// was refused.
void HttpServer::run_socket(const std::shared_ptr<WebSocket>& socket, std::string buffer) {
  handler_.socket_opened(socket);
  char chunk[64 * 1024];
  // Reads until `buffer` holds `n` bytes; false when the connection ends first.
  const auto need = [&](std::size_t n) {
    while (buffer.size() < n) {
      const long got = receive_some(socket->socket_, chunk, sizeof chunk);
      if (got <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
  };
  std::string message;
  for (;;) {
    if (!need(2)) break;
    const auto b0 = static_cast<unsigned char>(buffer[0]);
    const auto b1 = static_cast<unsigned char>(buffer[1]);
    const bool fin = b0 & 0x80, masked = b1 & 0x80;
    const int opcode = b0 & 0x0f;
    // Seven bits hold the length itself, or 126 or 127 to say that two or eight bytes of length
    // follow. `header` grows with them, to 4 or 10, and the four mask bytes come right after it.
    std::uint64_t length = b1 & 0x7f;
    std::size_t header = 2;
    if (length == 126) {
      if (!need(4)) break;
      length = (std::uint64_t(static_cast<unsigned char>(buffer[2])) << 8) |
               static_cast<unsigned char>(buffer[3]);
      header = 4;
    } else if (length == 127) {
      if (!need(10)) break;
      length = 0;
      for (int i = 2; i < 10; ++i) length = (length << 8) | static_cast<unsigned char>(buffer[i]);
      header = 10;
    }
    // A client must mask its frames; a huge message is refused rather than buffered.
    if (!masked || length + message.size() > kMaxMessageBytes) break;
    if (!need(header + 4 + length)) break;
    const char* mask = buffer.data() + header;
    std::string payload = buffer.substr(header + 4, length);
    // `mask` points into `buffer`, so the payload is unmasked before the erase below moves those
    // bytes.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= mask[i % 4];
    buffer.erase(0, header + 4 + length);
    if (opcode == 0x8) {  // close: answered, then the connection ends
      // The first two bytes of a close frame are its status code; the answer repeats the code
      // without the reason text.
      socket->send_frame(0x8, payload.substr(0, 2));
      break;
    }
    // A ping is answered with its own payload. It may come between the fragments of a message, so
    // `message` is left as it is.
    if (opcode == 0x9) {
      socket->send_frame(0xA, payload);
      continue;
    }
    if (opcode == 0xA) continue;
    if (opcode != 0x0 && opcode != 0x1 && opcode != 0x2) break;
    // Text and binary frames are treated alike. "ab" without the final bit and then "cd" with it
    // reach the handler as one message, "abcd"; the exchange leaves `message` empty for the next.
    message += payload;
    if (fin) handler_.socket_message(socket, std::exchange(message, {}));
  }
  handler_.socket_closed(socket);
}

}  // namespace orvo::serve
