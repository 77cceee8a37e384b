#include "media/net/Sockets.h"

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace zorva::media {

void socket_set::add(int fd) {
  if (fd >= 0 && !has(fd)) fds_.push_back(fd);
}

bool socket_set::has(int fd) const { return std::find(fds_.begin(), fds_.end(), fd) != fds_.end(); }

int my_socket(bool datagram) {
  const int fd = ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (iphone_socket_init(fd) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int iphone_socket_init(int fd) {
#ifdef SO_NOSIGPIPE
  const int one = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one) < 0) return -1;
#else
  static_cast<void>(fd);  // no such option: every send passes MSG_NOSIGNAL (kSendFlags)
#endif
  return 0;
}

void iphone_socket_finalize(int) {
  // Nothing to release: the option goes with the socket, and no streams were bound to it.
}

void my_close(int fd) {
  if (fd < 0) return;
  iphone_socket_finalize(fd);
  ::close(fd);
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
  socket_set writable;
  writable.add(fd);
  if (my_select(nullptr, &writable, fd + 1, timeout_ms) <= 0) return -1;
  return my_socket_error(fd) == 0 ? 0 : -1;
}

int my_select(socket_set* readable, socket_set* writable, int count, int timeout_ms) {
  std::vector<pollfd> fds;
  const auto watch = [&fds, count](const socket_set* set, short events) {
    if (set == nullptr) return;
    for (const int fd : set->descriptors()) {
      if (fd >= count) continue;
      const auto known = std::find_if(fds.begin(), fds.end(), [fd](const pollfd& p) { return p.fd == fd; });
      if (known != fds.end()) known->events |= events;
      else fds.push_back({fd, events, 0});
    }
  };
  watch(readable, POLLIN);
  watch(writable, POLLOUT);
  using std::chrono::steady_clock;
  const auto end = steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  int wait = timeout_ms < 0 ? -1 : timeout_ms;
  int rc;
  for (;;) {
    rc = ::poll(fds.data(), fds.size(), wait);
    if (rc >= 0) break;
    if (errno != EINTR) return -1;
    if (timeout_ms < 0) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - steady_clock::now()).count();
    if (left <= 0) {
      rc = 0;
      break;
    }
    wait = static_cast<int>(left);
  }
  for (const pollfd& p : fds) {
    if (p.revents & POLLNVAL) {
      errno = EBADF;
      return -1;
    }
  }
  // As select counts them: an error or a hang-up makes a descriptor both readable and writable,
  // so that its reader or writer meets the condition.
  const auto keep_ready = [&fds](socket_set* set, short ready) {
    if (set == nullptr) return 0;
    std::erase_if(set->fds_, [&fds, ready](int fd) {
      const auto p = std::find_if(fds.begin(), fds.end(), [fd](const pollfd& q) { return q.fd == fd; });
      return p == fds.end() || (p->revents & ready) == 0;
    });
    return static_cast<int>(set->fds_.size());
  };
  if (rc == 0) {
    if (readable) readable->clear();
    if (writable) writable->clear();
    return 0;
  }
  return keep_ready(readable, POLLIN | POLLHUP | POLLERR) + keep_ready(writable, POLLOUT | POLLHUP | POLLERR);
}

int my_fill_set(socket_set& set, const int* fds, int count) {
  set.clear();
  int highest = -1;
  for (int i = 0; i < count; ++i) {
    if (fds[i] == -1) continue;
    set.add(fds[i]);
    highest = std::max(highest, fds[i]);
  }
  return highest + 1;
}

long my_send(int fd, const void* data, std::size_t length) {
  long rc;
  do {
    rc = ::send(fd, data, length, kSendFlags);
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
