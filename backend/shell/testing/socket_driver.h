// Plays the page of `orvo serve` over the bridge's real WebSocket, as a browser does: the
// handshake from the page's own origin, masked frames out, and the server's frames read on a
// thread of their own, which wakes the shell's loop for each one.
#pragma once

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "shell/serve/socket.h"
#include "shell/testing/page_driver.h"

namespace orvo::shell::testing {

class SocketDriver : public PageChannel {
 public:
  // Opens `target` ("/TOKEN/bridge") on 127.0.0.1:`port`; `headers` are added to the
  // handshake ("Cookie: …\r\n"). Throws when the server does not switch protocols.
  SocketDriver(TaskLoop& loop, int port, const std::string& target, const std::string& headers = "")
      : loop_(loop), socket_(serve::connect_loopback(port)) {
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    const std::string handshake = "GET " + target +
                                  " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                  "\r\nOrigin: " + origin +
                                  "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                  "Sec-WebSocket-Version: 13\r\n" +
                                  headers + "\r\n";
    serve::send_all(socket_, handshake.data(), handshake.size());
    while (buffer_.find("\r\n\r\n") == std::string::npos)
      if (!read_more()) break;
    if (buffer_.rfind("HTTP/1.1 101", 0) != 0) {
      serve::close_socket(socket_);
      throw std::runtime_error("the bridge refused the socket: " + buffer_.substr(0, 12));
    }
    buffer_.erase(0, buffer_.find("\r\n\r\n") + 4);
    reader_ = std::thread([this] { read_frames(); });
  }
  ~SocketDriver() override {
    serve::shutdown_socket(socket_);
    reader_.join();
    serve::close_socket(socket_);
  }

  CallId send(const std::string& name, Json args = nullptr) override {
    const CallId id = next_++;
    const std::string text = Json{{"id", id}, {"cmd", name}, {"args", std::move(args)}}.dump();
    // A client's frames are masked (RFC 6455); this mask is as good as any.
    const unsigned char mask[4] = {0x5a, 0x17, 0xc3, 0x08};
    std::string frame(1, static_cast<char>(0x81));
    if (text.size() < 126) {
      frame += static_cast<char>(0x80 | text.size());
    } else {
      frame += static_cast<char>(0x80 | 127);
      for (int i = 7; i >= 0; --i) frame += static_cast<char>((text.size() >> (i * 8)) & 0xff);
    }
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < text.size(); ++i)
      frame += static_cast<char>(text[i] ^ static_cast<char>(mask[i % 4]));
    serve::send_all(socket_, frame.data(), frame.size());
    return id;
  }

  Answer wait(CallId id) override {
    loop_.pump_until([&] {
      std::lock_guard lock(mutex_);
      return answers_.count(id) > 0;
    });
    std::lock_guard lock(mutex_);
    return answers_.at(id);
  }

  // The events received so far, in order.
  std::vector<std::pair<std::string, Json>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  bool read_more() {
    char chunk[16 * 1024];
    const long n = serve::receive_some(socket_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  bool need(std::size_t n) {
    while (buffer_.size() < n)
      if (!read_more()) return false;
    return true;
  }
  // The server's frames are unmasked and, from this server, never fragmented.
  void read_frames() {
    while (need(2)) {
      std::uint64_t length = static_cast<unsigned char>(buffer_[1]) & 0x7f;
      std::size_t header = 2;
      if (length == 126 || length == 127) {
        header = length == 126 ? 4 : 10;
        if (!need(header)) return;
        length = 0;
        for (std::size_t i = 2; i < header; ++i)
          length = (length << 8) | static_cast<unsigned char>(buffer_[i]);
      }
      if (!need(header + length)) return;
      const Json message = Json::parse(buffer_.substr(header, length), nullptr, false);
      buffer_.erase(0, header + length);
      {
        std::lock_guard lock(mutex_);
        if (message.contains("events")) {
          for (const Json& pair : message["events"]) events_.emplace_back(pair[0], pair[1]);
        } else if (message.contains("id")) {
          answers_[message["id"].get<CallId>()] =
              message.contains("ok") ? Answer{true, message["ok"].dump()}
                                     : Answer{false, message.value("error", std::string())};
        }
      }
      loop_.post([] {});  // wakes a wait
    }
  }

  TaskLoop& loop_;
  serve::SocketHandle socket_;
  std::string buffer_;  // the reader's, after the handshake
  std::thread reader_;
  CallId next_ = 1;
  std::mutex mutex_;
  std::map<CallId, Answer> answers_;
  std::vector<std::pair<std::string, Json>> events_;
};

}  // namespace orvo::shell::testing
