#include "tools/mediapeer/PeerServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace zorva::mediapeer {

namespace {

constexpr std::uint32_t kKeyAnswer = 135;
constexpr std::uint32_t kServerPing = 814;
constexpr std::uint32_t kServerVoice = 179, kServerVoice2 = 279;
constexpr std::uint32_t kExchange = 17;
constexpr std::size_t kLargestPacket = 70000;

int bound_socket(int type, std::uint16_t* port) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 ||
      (type == SOCK_STREAM && ::listen(fd, 64) < 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) < 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

bool send_all(int fd, const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// The peer's own reading of a stream packet's length from its first word.
std::size_t stream_length(const std::uint8_t* w) {
  const std::uint32_t word = w[0] | (w[1] << 8) | (w[2] << 16) | (static_cast<std::uint32_t>(w[3]) << 24);
  const std::size_t length = (word & 0x80000000u) ? ((word >> 4) & 0xFFFu) : word;
  const std::size_t least = (word & 0x80000000u) ? 4 : 10;
  return length < least || length > kLargestPacket ? 0 : length;
}

std::uint32_t number_of(const Bytes& packet) {
  if (packet.size() >= 4 && (packet[3] & 0x80)) return 0x10000u + (packet[0] & 0xFu);
  const auto m = read_message(packet);
  return m ? m->number : 0;
}

}  // namespace

PeerServer::PeerServer(PeerCore::Options options) : core_(options) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) < 0) return;
  tcp_listen_ = bound_socket(SOCK_STREAM, &tcp_port_);
  gateway_listen_ = bound_socket(SOCK_STREAM, &gateway_port_);
  udp_[0] = bound_socket(SOCK_DGRAM, &udp_port_[0]);
  udp_[1] = bound_socket(SOCK_DGRAM, &udp_port_[1]);
  thread_ = std::thread([this] { run(); });
  ::pthread_setname_np(thread_.native_handle(), "media-peer");
}

PeerServer::~PeerServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();  // a gateway pausing between the parts of its answer
  notify();
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int fd : gateway_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : gateways_) t.join();
  for (int fd : gateway_fds_) ::close(fd);
  for (auto& [fd, c] : conns_) ::close(fd);
  for (int fd : {tcp_listen_, gateway_listen_, udp_[0], udp_[1], wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
}

void PeerServer::notify() {
  const char one = 1;
  if (wake_[1] >= 0) [[maybe_unused]] auto n = ::write(wake_[1], &one, 1);
}

PeerServer::State PeerServer::state() const {
  return {core_,           seen_, packets_seen_, voice_datagrams_, tcp_accepted_, static_cast<int>(conns_.size()),
          streams_refused_, gateway_requests_, static_cast<int>(held_voice_.size())};
}

void PeerServer::record(Seen seen) {
  ++packets_seen_;
  if (seen.datagram && seen.number == kServerVoice) ++voice_datagrams_[seen.client];
  if (seen_.size() == kSeenKept) seen_.pop_front();
  seen_.push_back(std::move(seen));
}

bool PeerServer::wait(const std::function<bool(const State&)>& pred, int bound_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(bound_ms), [&] { return pred(state()); });
}

void PeerServer::inspect(const std::function<void(const State&)>& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  f(state());
}

void PeerServer::close_tcp() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back([this] {
      std::vector<int> fds;
      for (auto& [fd, c] : conns_) fds.push_back(fd);
      for (int fd : fds) close_conn(fd);
    });
  }
  notify();
}

void PeerServer::send_tcp(const Bytes& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back([this, message] {
      for (auto& [fd, c] : conns_)
        if (c.out.keyed()) send_conn(c, message);
    });
  }
  notify();
}

void PeerServer::send_udp(const Bytes& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back([this, message] {
      std::vector<Outgoing> out;
      for (auto& [client, source] : udp_clients_) out.push_back({client, message});
      deliver(out);
    });
  }
  notify();
}

void PeerServer::send_udp_to_channel(std::uint32_t sid, const Bytes& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back([this, sid, message] {
      std::vector<Outgoing> out;
      for (auto& [client, source] : udp_clients_)
        if (core_.client_sid(client) == sid) out.push_back({client, message});
      deliver(out);
    });
  }
  notify();
}

void PeerServer::send_udp_to_sub_channel(std::uint32_t ssid, const Bytes& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back([this, ssid, message] {
      std::vector<Outgoing> out;
      for (auto& [client, source] : udp_clients_)
        if (core_.client_ssid(client) == ssid) out.push_back({client, message});
      deliver(out);
    });
  }
  notify();
}

void PeerServer::release_pings() { release_held(&PeerServer::held_); }

void PeerServer::release_voice() { release_held(&PeerServer::held_voice_); }

void PeerServer::release_held(std::vector<Outgoing> PeerServer::*held) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back([this, held] {
      std::vector<Outgoing> out;
      out.swap(this->*held);
      deliver(out);
    });
  }
  notify();
}

void PeerServer::send_udp_from_other_port(const Bytes& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back([this, message] {
      for (auto& [client, source] : udp_clients_) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = source.ip;
        to.sin_port = source.port;
        const int other = source.socket == udp_[0] ? udp_[1] : udp_[0];
        ::sendto(other, message.data(), message.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
      }
    });
  }
  notify();
}

void PeerServer::run_commands() {
  std::vector<std::function<void()>> commands;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands.swap(commands_);
  }
  for (auto& c : commands) {
    std::lock_guard<std::mutex> lock(mutex_);
    c();
  }
}

void PeerServer::run() {
  while (!stopping_) {
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0},  {tcp_listen_, POLLIN, 0}, {gateway_listen_, POLLIN, 0},
                               {udp_[0], POLLIN, 0},   {udp_[1], POLLIN, 0}};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& [fd, c] : conns_) fds.push_back({fd, POLLIN, 0});
    }
    // No time-out: every command and the stop write to the wake pipe.
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    if (fds[0].revents) {
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
      run_commands();
    }
    if (fds[1].revents) accept_tcp();
    if (fds[2].revents) {
      const int fd = ::accept4(gateway_listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++gateway_requests_;
        gateway_fds_.push_back(fd);
        gateways_.emplace_back([this, fd] { gateway(fd); });
      }
    }
    for (int i = 0; i < 2; ++i)
      if (fds[3 + i].revents) read_udp(i);
    for (std::size_t i = 5; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = conns_.find(fds[i].fd);
      if (it != conns_.end() && !read_tcp(it->second)) close_conn(fds[i].fd);
    }
    changed_.notify_all();
  }
}

void PeerServer::accept_tcp() {
  const int fd = ::accept4(tcp_listen_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::lock_guard<std::mutex> lock(mutex_);
  ++tcp_accepted_;
  Conn& c = conns_[fd];
  c.fd = fd;
  c.client = next_client_++;
}

void PeerServer::close_conn(int fd) {
  auto it = conns_.find(fd);
  if (it == conns_.end()) return;
  core_.forget(it->second.client);
  ::close(fd);
  conns_.erase(it);
}

// Reads what is there and handles every whole packet; false closes the connection (end of
// stream, or a packet that does not frame or read: the ciphers are out of step).
bool PeerServer::read_tcp(Conn& c) {
  std::uint8_t chunk[8192];
  const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n == 0) return false;
  if (n < 0) return errno == EAGAIN || errno == EINTR;
  c.raw.insert(c.raw.end(), chunk, chunk + n);
  for (;;) {
    if (c.raw.size() < 4) return true;
    if (c.plain < 4) {
      if (c.in.keyed()) c.in.apply(c.raw.data() + c.plain, 4 - c.plain);
      c.plain = 4;
    }
    const std::size_t length = stream_length(c.raw.data());
    if (length == 0) {
      ++streams_refused_;
      return false;
    }
    if (c.raw.size() < length) return true;
    if (c.in.keyed()) c.in.apply(c.raw.data() + c.plain, length - c.plain);
    Bytes packet(c.raw.begin(), c.raw.begin() + static_cast<std::ptrdiff_t>(length));
    c.raw.erase(c.raw.begin(), c.raw.begin() + static_cast<std::ptrdiff_t>(length));
    c.plain = 0;
    if (!handle_tcp_packet(c, std::move(packet))) {
      ++streams_refused_;
      return false;
    }
  }
}

bool PeerServer::handle_tcp_packet(Conn& c, Bytes packet) {
  const bool compact = packet[3] & 0x80;
  if (!compact) {
    const auto m = read_message(packet);
    if (!m || m->length != packet.size() || m->result != 200 || (m->service != 2 && m->service != 4)) return false;
    // Only the key exchange may come in clear, and only it uses the login service.
    if ((m->service == 4) == c.in.keyed()) return false;
  } else if (!c.in.keyed() || !read_client_compact(packet)) {
    return false;
  }
  const std::uint32_t number = number_of(packet);
  record({number, false, c.client, packet});
  if ((number == kServerPing && withhold_tcp_pings_) || (number == kExchange && withhold_key_)) return true;
  const auto out = core_.handle(c.client, packet, false);
  // A client's answers go out in one write (a login answer and the parameters arrive together).
  Bytes own;
  for (const auto& o : out) {
    if (o.client != c.client) continue;
    if (number_of(o.bytes) == kKeyAnswer) {
      send_conn(c, o.bytes);
      c.in.key(core_.link_key(c.client));
      c.out.key(core_.link_key(c.client));
      continue;
    }
    own.insert(own.end(), o.bytes.begin(), o.bytes.end());
  }
  if (!own.empty()) send_conn(c, std::move(own));
  std::vector<Outgoing> others;
  for (const auto& o : out)
    if (o.client != c.client) others.push_back(o);
  deliver(others);
  return true;
}

void PeerServer::send_conn(Conn& c, Bytes bytes) {
  if (c.out.keyed()) c.out.apply(bytes.data(), bytes.size());
  send_all(c.fd, bytes.data(), bytes.size());
}

void PeerServer::deliver(const std::vector<Outgoing>& out) {
  for (const auto& o : out) {
    auto u = udp_clients_.find(o.client);
    if (u != udp_clients_.end()) {
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = u->second.ip;
      to.sin_port = u->second.port;
      ::sendto(u->second.socket, o.bytes.data(), o.bytes.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to),
               sizeof to);
      continue;
    }
    for (auto& [fd, c] : conns_)
      if (c.client == o.client) send_conn(c, o.bytes);
  }
}

void PeerServer::read_udp(int index) {
  std::uint8_t datagram[2048];
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n =
      ::recvfrom(udp_[index], datagram, sizeof datagram, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
  if (n <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto key = std::make_tuple(index, from.sin_addr.s_addr, from.sin_port);
  auto id = udp_ids_.find(key);
  if (id == udp_ids_.end()) {
    id = udp_ids_.emplace(key, next_client_++).first;
    udp_clients_[id->second] = {udp_[index], from.sin_addr.s_addr, from.sin_port};
  }
  Bytes packet(datagram, datagram + n);
  const std::uint32_t number = number_of(packet);
  record({number, true, id->second, packet});
  if (number == kServerPing && withhold_udp_pings_) return;
  auto out = core_.handle(id->second, packet, true);
  if (number == kServerPing && hold_pings_) {
    held_.insert(held_.end(), out.begin(), out.end());
    return;
  }
  const bool voice = number == kServerVoice || number == kServerVoice2 || number >= 0x10000;
  if (voice && hold_voice_ > 0) {
    --hold_voice_;
    held_voice_.insert(held_voice_.end(), out.begin(), out.end());
    return;
  }
  deliver(out);
}

// One CONNECT request: answers it as set, then carries bytes both ways to the TCP port.
void PeerServer::gateway(int fd) {
  std::string request;
  char c;
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 4096) {
    if (::recv(fd, &c, 1, 0) != 1) return;
    request += c;
  }
  const GatewayAnswer answer = gateway_answer_;
  if (request.rfind("CONNECT 127.0.0.1:", 0) != 0 || answer == GatewayAnswer::forbidden) {
    const std::string no = "HTTP/1.1 403 Forbidden\r\n\r\n";
    send_all(fd, reinterpret_cast<const std::uint8_t*>(no.data()), no.size());
    ::shutdown(fd, SHUT_RDWR);
    return;
  }
  const int target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(tcp_port_);
  if (target < 0 || ::connect(target, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
    if (target >= 0) ::close(target);
    ::shutdown(fd, SHUT_RDWR);
    return;
  }
  const std::string first = "HTTP/1.1 200 Connection established\r\n";
  const std::string rest = "Proxy-agent: mediapeer\r\n\r\n";
  if (answer == GatewayAnswer::split) {
    send_all(fd, reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
    // The rest of the header comes as a later segment, 50 ms on, or not at all when the server stops.
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (changed_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping_.load(); })) {
        lock.unlock();
        ::close(target);
        ::shutdown(fd, SHUT_RDWR);
        return;
      }
    }
    send_all(fd, reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
  } else {
    const std::string whole = first + rest;
    send_all(fd, reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size());
  }
  pollfd p[2] = {{fd, POLLIN, 0}, {target, POLLIN, 0}};
  std::uint8_t buffer[8192];
  while (!stopping_ && ::poll(p, 2, 200) >= 0) {
    bool done = false;
    for (int i = 0; i < 2 && !done; ++i) {
      if (!p[i].revents) continue;
      const ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
      done = n <= 0 || !send_all(p[1 - i].fd, buffer, static_cast<std::size_t>(n));
    }
    if (done) break;
  }
  ::close(target);
  ::shutdown(fd, SHUT_RDWR);
}

}  // namespace zorva::mediapeer
