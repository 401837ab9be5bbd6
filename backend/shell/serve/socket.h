// The few socket calls the server makes, over the platform's API (socket.cpp: POSIX,
// socket_win.cpp: Winsock). Loopback only: the server never listens on another address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvo::serve {

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

struct Listener {
  SocketHandle handle = kNoSocket;
  int port = 0;
};

// Listens on 127.0.0.1:`port` (0: a free port chosen by the system). Throws
// std::runtime_error with the system's reason.
Listener listen_loopback(int port);
// The next connection, or kNoSocket once the listener is closed.
SocketHandle accept_connection(SocketHandle listener);
// Bytes read (0: the peer closed, negative: an error).
long receive_some(SocketHandle socket, char* buffer, std::size_t size);
bool send_all(SocketHandle socket, const char* data, std::size_t size);
// Whether bytes (or the end) can be received within `milliseconds`.
bool wait_readable(SocketHandle socket, int milliseconds);
// A connection to 127.0.0.1:`port` (a client: the tests). Throws std::runtime_error.
SocketHandle connect_loopback(int port);
// Ends both directions, so a thread blocked in accept or receive returns.
void shutdown_socket(SocketHandle socket);
void close_socket(SocketHandle socket);

// 32 bytes from the system's random source, as 64 hex digits.
std::string random_token();

}  // namespace orvo::serve
