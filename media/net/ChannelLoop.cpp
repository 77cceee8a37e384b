// The channel's network thread: its passes, timers, reads and writes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/base/MutexPool.h"
#include "media/net/Channel.h"
#include "media/net/Sockets.h"
#include "media/protocol/Builders.h"
#include "media/protocol/Decoder.h"

namespace zorva::media {

namespace {

constexpr int kPassMs = 200;
constexpr std::int32_t kUdpDatagram = 1600;

bool due(std::uint32_t at, std::uint32_t s) { return at != kNever && static_cast<std::int32_t>(s - at) >= 0; }

std::atomic<channel::exchange_gate_fn> g_exchange_gate{nullptr};

}  // namespace

int channel::queue_tcp_locked(audio_buffer* packet, bool need_key, bool wake) {
  if (packet == nullptr) return -1;
  server_conn& tcp = links_[0];
  if ((need_key && !keyed_) || !tcp.sendq.attached()) {
    packet->release(packet);
    return -1;
  }
  // Once keyed every byte of the link is encrypted, in the order the packets are queued.
  if (keyed_) rc4_encrypt(packet);
  output_packet* p = packet_new(packet);
  if (p == nullptr) return -1;
  const int was_empty = tcp.sendq.packet_push(p);
  packet_unref(p);
  if (was_empty < 0) return -1;
  ++tcp.sent_since_statis;
  if (was_empty == 1 && wake) wakeup_locked();
  return 0;
}

void channel::rc4_encrypt(audio_buffer* packet) {
  send_rc4_.apply(packet->data, static_cast<std::size_t>(packet->length));
}

int channel::queue_udp_locked(int i, audio_buffer* packet) {
  if (packet == nullptr) return -1;
  output_packet* p = packet_new(packet);
  if (p == nullptr) return -1;
  const int was_empty = links_[i].sendq.packet_push(p);
  packet_unref(p);
  if (was_empty < 0) return -1;
  ++links_[i].sent_since_statis;
  return 0;
}

void channel::set_exchange_gate(exchange_gate_fn gate) { g_exchange_gate.store(gate); }

bool channel::schedule_exchange_key() {
  const static_rsa* rsa = static_rsa::instance();
  const exchange_gate_fn gate = g_exchange_gate.load();
  const bool refused = gate != nullptr && !gate();
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  if (rsa == nullptr || refused ||
      queue_tcp_locked(proto_exchange_key_req(rsa->modulus(), rsa->exponent()), false, true) != 0) {
    media_log("schedule_exchange_key failed");
    return false;
  }
  return true;
}

int channel::schedule_server_login(int i) {
  audio_buffer* login = proto_login_req(who_.uid, who_.sid, 0, start_ms_, who_.cookie.data(),
                                        static_cast<std::int32_t>(who_.cookie.size()), 1);
  return i == 0 ? queue_tcp_locked(login, true, true) : queue_udp_locked(i, login);
}

int channel::schedule_server_ping(int i) {
  audio_buffer* ping = proto_ping_req(who_.uid, who_.sid, start_ms_);
  return i == 0 ? queue_tcp_locked(ping, true, false) : queue_udp_locked(i, ping);
}

void channel::network_loop() {
  bool leave = false;
  thread_tid_ = static_cast<int>(::gettid());
  socket_set readable, writable;
  while (!leave) {
    // Until it is queued: a connection without the exchange would stay unkeyed and unwatched (its
    // ping is due only after the login) until the proxy closes it. A short wait between tries, cut
    // short by a logout.
    while (!schedule_exchange_key() && !logging_out_) wait_event(20);
    for (;;) {
      ++passes_;
      statistic();
      // The pipe, TCP, UDP 1, UDP 2 (-1: not watched).
      int watched[4];
      int count;
      {
        std::lock_guard<std::mutex> lock(mutex_get(&lock_));
        watched[0] = pipe_[0];
        for (int i = 0; i < 3; ++i) {
          const server_conn& l = links_[i];
          watched[i + 1] = i == 0 || l.addr != nullptr ? l.fd : -1;
        }
        // The write set of this wait, from the queues as they are when it begins.
        count = std::max(my_fill_set(readable, watched, 4), fill_write_set(writable));
      }
      if (my_select(&readable, &writable, count, kPassMs) < 0) {
        if (errno == EAGAIN) {
          const int wait = raise_event(MC_EVENT_SELECT_BUSY, nullptr, 0);
          if (wait < 0) {
            leave = true;
            break;
          }
          if (wait > 0) wait_event(wait);
        } else if (errno != EBADF) {
          media_log("select return errno = %d", errno);
        }
        continue;
      }
      if (schedule_by_time() < 0 || read_or_write(watched, readable, writable) < 0) break;
    }
    break_network();
    if (leave) break;
    {
      // A confirmed switch is sent again on the new links.
      std::lock_guard<std::mutex> lock(mutex_get(&lock_));
      if (switch_state_ == 1) switch_state_ = 2;
    }
    if (reconn() != 0) break;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    stat_request_ = nullptr;  // a waiting caller gets the record unfilled
  }
  stat_done_.notify_all();
  media_log("thread tid: %d exited", static_cast<int>(::gettid()));
}

int channel::schedule_by_time() {
  const std::uint32_t s = now() / 1000;
  events_t events;
  int result = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    schedule_traffic(s, events);
    for (int i = 0; i <= udp_links_ && result == 0; ++i) {
      server_conn& l = links_[i];
      if (i > 0 && due(l.login_at, s)) {
        if (l.fd < 0) {
          l.fd = my_socket(true);
          if (l.fd < 0) continue;
          l.sendq.attach(std::max(i - 1, 0));
        }
        if (select_udp_addr(i) < 0) {
          l.login_at = s + 3;  // no address free for this link: look again in 3 s
          continue;
        }
        if (schedule_server_login(i) == 0) l.login_at = s + 3;
      }
      if (due(l.ping_at, s)) {
        const int limit = i == 0 ? 1 : 2;
        if (l.pings_unanswered >= limit) {
          media_log("ping does not recv response %d:%d, break link %d", l.pings_unanswered, limit, i);
          if (i == 0) {
            result = -1;
          } else if (break_udp(i, true, events) < 0) {
            media_log("break udp failed, break all to retry");
            result = -1;
          }
          continue;
        }
        if (schedule_server_ping(i) == 0) {
          ++l.pings_unanswered;
          ++l.pings_sent;
          l.ping_at = s + (i == 0 ? 20 : 3);
        }
      }
    }
  }
  raise(events);
  return result;
}

int channel::fill_write_set(socket_set& set) {
  int fds[3];
  for (int i = 0; i < 3; ++i) {
    server_conn& l = links_[i];
    fds[i] = (i == 0 || l.addr != nullptr) && !l.sendq.empty() ? l.fd : -1;
  }
  return my_fill_set(set, fds, 3);
}

int channel::read_or_write(const int* watched, const socket_set& readable, const socket_set& writable) {
  bool write_due = false;
  for (int i = 0; i < 4; ++i) {
    const int fd = watched[i];
    if (fd < 0) continue;
    if (readable.has(fd)) {
      if (i == 0) {
        if (read_pipe() < 0) return -1;
        write_due = true;
      } else if (i == 1) {
        if (net_read_tcp() < 0) return -1;
      } else {
        net_read_udp(i - 1);
      }
    }
    if (writable.has(fd)) write_due = true;
  }
  return write_due ? net_write() : 0;
}

int channel::net_write() {
  if (net_write_tcp() < 0) return -1;
  for (int i = 1; i < 3; ++i)
    if (net_write_udp(i) < 0) return -1;
  return 0;
}

int channel::read_pipe() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  char drain[64];
  long n;
  do {
    n = ::read(pipe_[0], drain, sizeof drain);
  } while (n < 0 && errno == EINTR);
  wakeups_pending_ = 0;
  if (n > 0 || (n < 0 && errno == EAGAIN)) return 0;
  close_pipe_locked();
  if (open_pipe_locked() < 0) {
    media_log("read pipe failed");
    return -1;
  }
  return 0;
}

// Unpacks one received packet and hands the message on. -1 ends the loop of passes (TCP).
int channel::dispatch(audio_buffer* packet, int link) {
  const static_rsa* rsa = static_rsa::instance();
  const key_opener opener = [rsa](const std::string& sealed) -> std::optional<std::string> {
    if (rsa == nullptr) return std::nullopt;
    return rsa->open(sealed);
  };
  std::int32_t uri = -1;
  audio_buffer* message = proto_packet_unpack(packet, &uri, link == 0 ? &opener : nullptr);
  if (message != packet) packet->release(packet);
  if (message == nullptr) {
    if (uri == -1) return 0;
    if (link == 0) {
      media_log("err occured(no memory), break tcp");
      return -1;
    }
    media_log("err occured(no memory), break udp");
    events_t events;
    {
      std::lock_guard<std::mutex> lock(mutex_get(&lock_));
      break_udp(link, true, events);
    }
    raise(events);
    return 0;
  }
  return packet_arrive(message, uri, link);
}

int channel::net_read_tcp() {
  const int fd = links_[0].fd;
  for (;;) {
    std::uint8_t chunk[16384];
    const long n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n == 0) {
      media_log("network closed by remote");
      return -1;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return 0;
      media_log("tcp read failed with error %d", errno);
      return -1;
    }
    bytes_in_total_ += static_cast<std::uint64_t>(n);
    tcp_frame_.feed(chunk, static_cast<std::size_t>(n));
    int result = 0;
    for (;;) {
      audio_buffer* packet = nullptr;
      const auto r = my_read(tcp_frame_, recv_rc4_, &packet);
      if (r == read_result::more) break;
      if (r == read_result::broken) {
        media_log("tcp frame cannot be read, break tcp");
        return -1;
      }
      if (r == read_result::no_memory) {
        media_log("mempry alloc failed");
        return -1;
      }
      if (dispatch(packet, 0) < 0) result = -1;
    }
    if (result < 0) return -1;
  }
}

int channel::net_read_udp(int i) {
  server_conn& l = links_[i];
  if (udp_class_ < 0) udp_class_ = buf_length_register(kUdpDatagram);
  // One datagram a call: a socket with more to read is readable again at the next wait.
  if (l.fd < 0) return 0;
  audio_buffer* b = udp_class_ >= 0 ? buf_alloc(udp_class_) : nullptr;
  if (b == nullptr) b = buf_alloc2(kUdpDatagram);
  if (b == nullptr) return -1;
  sockaddr_in from{};
  socklen_t length = sizeof from;
  long n;
  do {
    n = ::recvfrom(l.fd, b->data, kUdpDatagram, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int error = errno;
    b->release(b);
    if (error == EAGAIN) return 0;
    events_t events;
    {
      std::lock_guard<std::mutex> lock(mutex_get(&lock_));
      if (l.login_at == kNever) {
        media_log("udp read errno = %d, break udp", error);
        break_udp(i, true, events);
      }
      my_close(l.fd);
      l.fd = -1;
      l.sendq.buflist_detach();
    }
    raise(events);
    return -1;
  }
  bytes_in_total_ += static_cast<std::uint64_t>(n);
  b->length = static_cast<std::int32_t>(n);
  if (!udp_addr_expected(i, from)) {
    b->release(b);  // not from the proxy this link talks to
    return 0;
  }
  dispatch(b, i);
  return 0;
}

bool channel::udp_addr_expected(int i, const sockaddr_in& from) {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  const server_conn& l = links_[i];
  return l.addr && l.addr->udp_index >= 0 &&
         static_cast<std::size_t>(l.addr->udp_index) < l.addr->udp_ports.size() &&
         from.sin_addr.s_addr == l.addr->ip &&
         ntohs(from.sin_port) == l.addr->udp_ports[static_cast<std::size_t>(l.addr->udp_index)];
}

int channel::net_write_tcp() {
  server_conn& tcp = links_[0];
  for (output_packet* p = tcp.sendq.packet_head(); p != nullptr; p = tcp.sendq.packet_head()) {
    const audio_buffer* b = p->buffer;
    while (tcp.tcp_sent < static_cast<std::size_t>(b->length)) {
      const long n = my_send(tcp.fd, b->data + tcp.tcp_sent, static_cast<std::size_t>(b->length) - tcp.tcp_sent);
      if (n > 0) {
        tcp.tcp_sent += static_cast<std::size_t>(n);
        bytes_out_total_ += static_cast<std::uint64_t>(n);
        continue;
      }
      if (n == 0) {
        media_log("ok, I don't know why: none-blocking socket send returns 0");
        return 0;
      }
      if (errno == EAGAIN) {
        if (tcp.tcp_sent > 0) media_log("send incomplete... ");  // the rest goes on the next pass
        return 0;
      }
      media_log("tcp send errno = %d", errno);
      media_log("send err");
      return -1;
    }
    tcp.tcp_sent = 0;
    packet_unref(tcp.sendq.packet_pop(p));
  }
  return 0;
}

int channel::net_write_udp(int i) {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  server_conn& l = links_[i];
  while (l.fd >= 0 && l.addr && l.addr->udp_index >= 0) {
    output_packet* p = l.sendq.packet_head();
    if (p == nullptr) break;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = l.addr->ip;
    to.sin_port = htons(l.addr->udp_ports[static_cast<std::size_t>(l.addr->udp_index)]);
    const int times = proto_write_count(p->buffer);
    for (int k = 0; k < times; ++k) {
      long n;
      do {
        n = ::sendto(l.fd, p->buffer->data, static_cast<std::size_t>(p->buffer->length), MSG_DONTWAIT | kSendFlags,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        if (errno == EAGAIN) return 0;
        media_log("send to failed with err %d", errno);
        return -1;
      }
      bytes_out_total_ += static_cast<std::uint64_t>(n);
    }
    packet_unref(l.sendq.packet_pop(p));
  }
  return 0;
}

}  // namespace zorva::media
