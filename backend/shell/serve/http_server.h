// A small HTTP/1.1 server on 127.0.0.1 with WebSocket connections, for `orvo serve`: GET and
// HEAD only, no request bodies, keep-alive. Each connection has a thread of its own; the
// handler decides what is served and which sockets are accepted. A connection none of whose
// requests was authorized yet is untrusted: at most a few are served at once (the ones beyond
// are closed as they come) and each must send a request's whole head within a few seconds, so
// another local program cannot hold the server's threads (ConnectionLimits).
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/serve/socket.h"

namespace orvo::serve {

struct Request {
  std::string method;
  std::string target;                                        // the path with its query, as sent
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  // The value of header `name` (lower case), or nothing; a repeated header counts as absent
  // for `unique`.
  const std::string* header(const std::string& name) const;
};

struct Response {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool authorized = false;  // the request proved it may be answered (HttpServer's limits)
};

// One accepted WebSocket. `send_text` may be called from any thread.
class WebSocket {
 public:
  explicit WebSocket(SocketHandle socket) : socket_(socket) {}
  bool send_text(const std::string& text);
  void close();  // ends the connection; its thread then reports it closed

 private:
  friend class HttpServer;
  bool send_frame(int opcode, const std::string& payload);
  SocketHandle socket_;
  std::mutex write_mutex_;
};

class HttpHandler {
 public:
  virtual ~HttpHandler() = default;
  virtual Response respond(const Request& request) = 0;
  // A WebSocket upgrade: null to refuse it with `refusal`, or the response's extra checks
  // passed. Called on the connection's thread.
  virtual bool accept_socket(const Request& request, Response& refusal) = 0;
  virtual void socket_opened(const std::shared_ptr<WebSocket>& socket) = 0;
  virtual void socket_message(const std::shared_ptr<WebSocket>& socket, std::string text) = 0;
  virtual void socket_closed(const std::shared_ptr<WebSocket>& socket) = 0;
};

struct ConnectionLimits {
  int untrusted = 32;  // connections served at once before any request of theirs was authorized
  int untrusted_wait_ms = 10000;  // for each request's head, until one was
};

class HttpServer {
 public:
  // Listens on 127.0.0.1:`port` (0: a free one) at once; throws when it cannot.
  HttpServer(int port, HttpHandler& handler, ConnectionLimits limits = {});
  ~HttpServer();
  int port() const { return port_; }
  // Stops accepting and ends every connection (their threads finish).
  void stop();

 private:
  void accept_loop();
  // `trusted` turns true with the connection's first authorized request.
  void serve_connection(SocketHandle socket, bool& trusted);
  void run_socket(const std::shared_ptr<WebSocket>& socket, std::string buffered);

  HttpHandler& handler_;
  const ConnectionLimits limits_;
  SocketHandle listener_;
  int port_;
  std::atomic<bool> stopping_{false};
  std::mutex connections_mutex_;
  std::condition_variable connections_done_;
  std::vector<SocketHandle> connections_;  // open, each served by a detached thread
  int untrusted_ = 0;                      // of them

  std::thread acceptor_;
};

// The reason phrase of a status code.
const char* status_text(int status);

}  // namespace orvo::serve
