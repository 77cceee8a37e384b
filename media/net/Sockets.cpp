#include "media/net/Sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace zorva::media {

int my_socket(bool datagram) {
  return ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

void my_close(int fd) {
  if (fd >= 0) ::close(fd);
}

int my_socket_error(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return errno;
  return error;
}

int my_connect(int fd, std::uint32_t ip, std::uint16_t port, int timeout_ms) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = ip;
  to.sin_port = port;
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  } while (rc < 0 && errno == EINTR);
  if (rc == 0) return 0;
  if (errno != EINPROGRESS && errno != EALREADY) return -1;
  if (timeout_ms <= 0) return 0;
  pollfd p{fd, POLLOUT, 0};
  if (my_poll(&p, 1, timeout_ms) <= 0) return -1;
  return my_socket_error(fd) == 0 ? 0 : -1;
}

int my_poll(pollfd* fds, nfds_t count, int timeout_ms) {
  using std::chrono::steady_clock;
  const auto end = steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  int wait = timeout_ms;
  for (;;) {
    const int rc = ::poll(fds, count, wait);
    if (rc >= 0 || errno != EINTR) return rc;
    if (timeout_ms < 0) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - steady_clock::now()).count();
    if (left <= 0) return 0;
    wait = static_cast<int>(left);
  }
}

long my_send(int fd, const void* data, std::size_t length) {
  long rc;
  do {
    rc = ::send(fd, data, length, MSG_NOSIGNAL);
  } while (rc < 0 && errno == EINTR);
  return rc;
}

std::string address_text(std::uint32_t ip, std::uint16_t port) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&ip);
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d:%u", b[0], b[1], b[2], b[3], static_cast<unsigned>(port));
  return text;
}

std::uint32_t ip_loopback() { return htonl(INADDR_LOOPBACK); }

std::uint32_t ip_from_text(const char* text) {
  in_addr a{};
  if (text == nullptr || ::inet_pton(AF_INET, text, &a) != 1) return 0;
  return a.s_addr;
}

}  // namespace zorva::media
