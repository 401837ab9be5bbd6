/*
 * Blocking IPv4 loopback sockets over Winsock, and tokens from the system's generator. Listeners
 * and client connections are made through new_socket, which starts Winsock first, so the functions
 * taking a handle rely on one of those having run. SOCKET values travel as SocketHandle and are
 * cast back at each call. Setup failures throw with the text of the Winsock error, while transfers
 * report failure through their return value.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
// after winsock2.h
#include <bcrypt.h>
#include <windows.h>

#include <mutex>
#include <stdexcept>

#include "shell/serve/socket.h"
#include "support/os_error.h"

namespace orvo::serve {
namespace {

// Concurrent first callers wait until startup is done. If the lambda throws, the flag stays unset
// and the next call tries again.
void start_winsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    // WSAStartup returns its error code directly; WSAGetLastError cannot be relied on before
    // startup has succeeded.
    if (const int code = WSAStartup(MAKEWORD(2, 2), &data))
      throw std::runtime_error("WSAStartup: " + os_error_text(code));
  });
}

// The no-inherit flag keeps child processes from holding the socket open after it is closed here.
SOCKET new_socket() {
  start_winsock();
  const SOCKET s =
      ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) throw std::runtime_error("socket: " + os_error_text(WSAGetLastError()));
  return s;
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  return address;
}

}  // namespace

Listener listen_loopback(int port) {
  const SOCKET s = new_socket();
  // Another program may not bind the same port beside us.
  BOOL exclusive = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
  sockaddr_in address = loopback(port);
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, 64) != 0) {
    // Read before closesocket, which can replace the thread's last error.
    const int code = WSAGetLastError();
    ::closesocket(s);
    throw std::runtime_error("listen on 127.0.0.1:" + std::to_string(port) + ": " +
                             os_error_text(code));
  }
  // bind leaves the 0 of a system-chosen port in address; getsockname replaces it with the real
  // one.
  int length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  return {static_cast<SocketHandle>(s), ntohs(address.sin_port)};
}

SocketHandle accept_connection(SocketHandle listener) {
  const SOCKET s = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) return kNoSocket;
  BOOL on = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return static_cast<SocketHandle>(s);
}

long receive_some(SocketHandle socket, char* buffer, std::size_t size) {
  // SOCKET_ERROR is -1, so recv's result already fits the header's rule for errors. The length is
  // narrowed to int, so size must stay below 2 GiB.
  return ::recv(static_cast<SOCKET>(socket), buffer, static_cast<int>(size), 0);
}

bool send_all(SocketHandle socket, const char* data, std::size_t size) {
  while (size > 0) {
    // send takes an int length, so one call is given at most 1 GiB: 3 GiB needs at least three
    // rounds, where casting the whole size would give a negative length.
    const int n = ::send(static_cast<SOCKET>(socket), data,
                         static_cast<int>(size > (1u << 30) ? (1u << 30) : size), 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool wait_readable(SocketHandle socket, int milliseconds) {
  WSAPOLLFD one{static_cast<SOCKET>(socket), POLLRDNORM, 0};
  // A timeout returns 0 and a failure -1; both come out as false.
  return ::WSAPoll(&one, 1, milliseconds) > 0;
}

SocketHandle connect_loopback(int port) {
  const SOCKET s = new_socket();
  const sockaddr_in address = loopback(port);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int code = WSAGetLastError();
    ::closesocket(s);
    throw std::runtime_error("connect to 127.0.0.1:" + std::to_string(port) + ": " +
                             os_error_text(code));
  }
  return static_cast<SocketHandle>(s);
}

void shutdown_socket(SocketHandle socket) { ::shutdown(static_cast<SOCKET>(socket), SD_BOTH); }

void close_socket(SocketHandle socket) { ::closesocket(static_cast<SOCKET>(socket)); }

std::string random_token() {
  unsigned char bytes[32];
  // The null algorithm handle is what the system-preferred flag requires. Success fills the whole
  // buffer, so no loop is needed.
  if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    throw std::runtime_error("BCryptGenRandom failed");
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += digits[b >> 4];
    token += digits[b & 15];
  }
  return token;
}

}  // namespace orvo::serve
