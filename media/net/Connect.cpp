#include "media/net/Connect.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "media/base/MediaLog.h"
#include "media/net/Sockets.h"

namespace zorva::media {

namespace {

using std::chrono::steady_clock;

int ms_left(steady_clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

struct attempt {
  int fd;
  int target;
  enum { pending, connected, failed } state;
};

bool cancelled(int cancel_fd) {
  if (cancel_fd < 0) return false;
  socket_set readable;
  readable.add(cancel_fd);
  return my_select(&readable, nullptr, cancel_fd + 1, 0) > 0;
}

// Waits once for the pending sockets to become writable; marks those that finished. True when none
// is pending (or the attempt was cancelled).
bool settle(std::vector<attempt>& attempts, int wait_ms, int cancel_fd) {
  std::vector<int> pending;
  for (const auto& a : attempts)
    if (a.state == attempt::pending) pending.push_back(a.fd);
  if (pending.empty()) return true;
  socket_set readable, writable;
  readable.add(cancel_fd);
  const int count = std::max(my_fill_set(writable, pending.data(), static_cast<int>(pending.size())), cancel_fd + 1);
  if (my_select(&readable, &writable, count, wait_ms) <= 0) return false;
  if (readable.has(cancel_fd)) return true;
  bool all = true;
  for (auto& a : attempts) {
    if (a.state != attempt::pending) continue;
    if (!writable.has(a.fd)) {
      all = false;
      continue;
    }
    a.state = my_socket_error(a.fd) == 0 ? attempt::connected : attempt::failed;
  }
  return all;
}

bool any_connected(const std::vector<attempt>& attempts) {
  for (const auto& a : attempts)
    if (a.state == attempt::connected) return true;
  return false;
}

}  // namespace

connect_result connect_direct(const std::vector<connect_target>& targets, int timeout_ms,
                              const std::function<bool(int tag)>& still_listed, int cancel_fd) {
  std::vector<attempt> attempts;
  for (std::size_t i = 0; i < targets.size() && attempts.size() < kMaxConnectSockets; ++i) {
    const int fd = my_socket(false);
    if (fd < 0) continue;
    if (my_connect(fd, targets[i].ip, htons(targets[i].port), 0) != 0) {
      my_close(fd);
      continue;
    }
    attempts.push_back({fd, static_cast<int>(i), attempt::pending});
  }
  connect_result won;
  if (attempts.empty()) return won;
  // Let the attempts settle so that the first address in order wins over a faster later one.
  const auto settle_end = steady_clock::now() + std::chrono::milliseconds(kConnectSettleMs);
  while (!settle(attempts, ms_left(settle_end), cancel_fd) && ms_left(settle_end) > 0) {
  }
  const auto end = steady_clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
  while (!cancelled(cancel_fd) && !any_connected(attempts) && !settle(attempts, ms_left(end), cancel_fd) &&
         ms_left(end) > 0) {
  }
  const bool give_up = cancelled(cancel_fd);
  for (const auto& a : attempts) {
    if (!give_up && won.fd < 0 && a.state == attempt::connected && (!still_listed || still_listed(targets[a.target].tag))) {
      won = {a.fd, a.target};
      media_log("connected to %s", address_text(targets[a.target].ip, targets[a.target].port).c_str());
      media_log("wifi %d connected", a.fd);
      continue;
    }
    my_close(a.fd);
  }
  return won;
}

namespace {

bool send_all(int fd, const std::string& text, steady_clock::time_point end) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const long n = my_send(fd, text.data() + sent, text.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      socket_set writable;
      writable.add(fd);
      if (my_select(nullptr, &writable, fd + 1, ms_left(end)) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// Reads the gateway's answer up to and including its blank line, never past it: the bytes that
// follow belong to the proxy. True for a 2xx status.
bool read_answer(int fd, steady_clock::time_point end, int cancel_fd) {
  std::string header;
  char peek[kMaxGatewayAnswer];
  for (;;) {
    socket_set readable;
    readable.add(fd);
    readable.add(cancel_fd);
    if (my_select(&readable, nullptr, std::max(fd, cancel_fd) + 1, ms_left(end)) <= 0 || readable.has(cancel_fd))
      return false;
    const long n = ::recv(fd, peek, sizeof peek - header.size(), MSG_PEEK);
    if (n <= 0) {
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return false;
    }
    // Look for the blank line across what was taken already and what waits now.
    std::string seen = header + std::string(peek, static_cast<std::size_t>(n));
    const auto blank = seen.find("\r\n\r\n");
    const std::size_t take = blank == std::string::npos ? static_cast<std::size_t>(n) : blank + 4 - header.size();
    long got;
    do {
      got = ::recv(fd, peek, take, 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<long>(take)) return false;
    header.append(peek, take);
    if (header.size() >= 10 && header[9] != '2') return false;
    if (blank != std::string::npos) return header.size() >= 10;
    if (header.size() >= static_cast<std::size_t>(kMaxGatewayAnswer)) return false;
  }
}

}  // namespace

connect_result connect_gateway(std::uint32_t gateway_ip, std::uint16_t gateway_port,
                               const std::vector<connect_target>& targets, int timeout_ms, int cancel_fd) {
  const auto end = steady_clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
  for (std::size_t i = 0; i < targets.size() && ms_left(end) > 0 && !cancelled(cancel_fd); ++i) {
    const int fd = my_socket(false);
    if (fd < 0) continue;
    const std::string addr = address_text(targets[i].ip, targets[i].port);
    const std::string request = "CONNECT " + addr + " HTTP/1.1\r\nHOST " + addr + "\r\n\r\n";
    if (my_connect(fd, gateway_ip, htons(gateway_port), ms_left(end)) == 0 && send_all(fd, request, end) &&
        read_answer(fd, end, cancel_fd)) {
      media_log("wap %d connected", fd);
      return {fd, static_cast<int>(i)};
    }
    my_close(fd);
  }
  return {};
}

}  // namespace zorva::media
