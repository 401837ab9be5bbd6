/*
 * Blocking IPv4 loopback sockets over POSIX. Listeners and client connections both start from
 * new_socket and loopback; a connected descriptor is then waited on, read and written until it is
 * shut down and closed. Failures during setup throw with the system's text, while failures on a
 * live connection come back as return values. No state is kept between calls, so whoever receives
 * a descriptor has to close it.
 */
#include "shell/serve/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/os_error.h"

namespace orvo::serve {

namespace {

// Close-on-exec is set by the same call that makes the socket, so a child started from another
// thread at that moment cannot inherit it.
int new_socket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket: " + os_error_text(errno));
  return fd;
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

}  // namespace

Listener listen_loopback(int port) {
  const int fd = new_socket();
  sockaddr_in address = loopback(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 64) != 0) {
    // Saved first, since close may overwrite errno.
    const int code = errno;
    ::close(fd);
    throw std::runtime_error("listen on 127.0.0.1:" + std::to_string(port) + ": " +
                             os_error_text(code));
  }
  // With port 0 the real port is known only after bind; getsockname writes it into address.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return {fd, ntohs(address.sin_port)};
}

SocketHandle accept_connection(SocketHandle listener) {
  for (;;) {
    const int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return fd;
    }
    // A signal, or a client that gave up while queued, spoils one attempt only, so the loop goes
    // on; another error ends it.
    if (errno != EINTR && errno != ECONNABORTED) return kNoSocket;
  }
}

long receive_some(SocketHandle socket, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(static_cast<int>(socket), buffer, size, 0);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool send_all(SocketHandle socket, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL makes a write to a gone peer fail with an error; the default SIGPIPE would end
    // the process. The kernel may take only part of the data, so the loop resumes after those n
    // bytes.
    const ssize_t n = ::send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool wait_readable(SocketHandle socket, int milliseconds) {
  pollfd one{static_cast<int>(socket), POLLIN, 0};
  for (;;) {
    const int n = ::poll(&one, 1, milliseconds);
    // A hang-up or error also makes poll return 1, so the caller's next receive sees it.
    if (n >= 0 || errno != EINTR) return n > 0;
  }
}

SocketHandle connect_loopback(int port) {
  const int fd = new_socket();
  const sockaddr_in address = loopback(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int code = errno;
    ::close(fd);
    throw std::runtime_error("connect to 127.0.0.1:" + std::to_string(port) + ": " +
                             os_error_text(code));
  }
  return fd;
}

void shutdown_socket(SocketHandle socket) { ::shutdown(static_cast<int>(socket), SHUT_RDWR); }

void close_socket(SocketHandle socket) { ::close(static_cast<int>(socket)); }

std::string random_token() {
  unsigned char bytes[32];
  // getrandom may return fewer bytes than asked, so each round fills the rest from got onward.
  for (std::size_t got = 0; got < sizeof bytes;) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("getrandom: " + os_error_text(errno));
    got += static_cast<std::size_t>(n);
  }
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += digits[b >> 4];
    token += digits[b & 15];
  }
  return token;
}

}  // namespace orvo::serve
