// The channel's links: creating and deleting, address lists, connecting, logging in and out,
// dropping one UDP link or every link.
#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/base/MutexPool.h"
#include "media/net/Channel.h"
#include "media/net/Connect.h"
#include "media/net/ReceiveCache.h"
#include "media/net/Sockets.h"
#include "media/protocol/Builders.h"

namespace zorva::media {

void server_conn::zero_period() {
  period_start_ms = 0;
  frames_late = frames_dup = frames_nomem = frames_ok = 0;
  pings_sent = rtt_sum_ms = ping_answers = peer_rtt_count = peer_rtt_sum = 0;
}

channel* channel::new_obj(channel_event_fn event, channel_data_fn data, const Identity& who) {
  auto* c = new (std::nothrow) channel();
  if (c == nullptr) return nullptr;
  c->event_ = std::move(event);
  c->data_ = std::move(data);
  c->start_ms_ = now();
  buf_list_init(&c->pending_);
  if (c->config(who) != 0 || ::pipe2(c->stop_, O_CLOEXEC | O_NONBLOCK) < 0) {
    delete c;
    return nullptr;
  }
  return c;
}

int channel::config(const Identity& who) {
  try {
    who_ = who;  // the cookie's copy
  } catch (const std::bad_alloc&) {
    return -1;
  }
  ssid_ = who.ssid;
  // Nothing told to the proxy yet: the first login tells it the sub-channel the user is in (the
  // proxy relays voice by sub-channel, and the login names only the channel).
  announced_ssid_ = 0;
  if (who.mode == 0) {
    local_state_ = remote_state_ = 2;
    rtt_interval_s_ = 15;
  } else {
    local_state_ = 1;
    remote_state_ = 0;
    rtt_interval_s_ = 5;
  }
  return 0;
}

void channel::delete_obj(channel* c) {
  if (c == nullptr) return;
  c->user_logout();
  // A frame that a caller pushed while the leave ran must not outlive the channel in the caches
  // under its address.
  c->caches().cache_clear2(c);
  delete c;
}

channel::~channel() {
  for (auto& l : links_) {
    l.sendq.buflist_detach();
    my_close(l.fd);
  }
  close_pipe_locked();
  release_pending();
  for (auto*& p : resend_) {
    if (p) packet_unref(p);
    p = nullptr;
  }
  mutex_put(&time_lock_);
  my_close(stop_[0]);
  my_close(stop_[1]);
  // The cookie is a secret: wipe it before the memory goes back.
  if (!who_.cookie.empty()) std::fill(who_.cookie.begin(), who_.cookie.end(), '\0');
  mutex_put(&lock_);
}

std::string channel::link_text(int i) const {
  const server_conn& l = links_[i];
  if (!l.addr) return {};
  const int index = i == 0 ? l.addr->tcp_index : l.addr->udp_index;
  const auto& ports = i == 0 ? l.addr->tcp_ports : l.addr->udp_ports;
  const std::uint16_t port = index >= 0 && index < static_cast<int>(ports.size()) ? ports[index] : 0;
  return address_text(l.addr->ip, port);
}

int channel::raise_event(int code, const char* text, int value) { return event_ ? event_(code, text, value) : 0; }

// Events are raised outside every lock, each with its own copy of the address text.
void channel::raise(const events_t& events) {
  for (const auto& e : events) raise_event(e.code, e.text.empty() ? nullptr : e.text.c_str(), e.value);
}

bool channel::keyed() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  return keyed_;
}

bool channel::tcp_logged_in() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  return links_[0].logged_in();
}

int channel::udp_logged_in_count() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  return udp_logged_in_;
}

int channel::addr_config(const std::vector<be_address_config>& list) {
  if (list.empty()) return -1;
  std::vector<std::shared_ptr<remote>> ring;
  try {
    ring.reserve(list.size());
    for (const auto& a : list) {
      auto r = std::make_shared<remote>();
      r->ip = a.ip;
      r->tcp_ports = a.tcp_ports;
      r->udp_ports = a.udp_ports;
      ring.push_back(std::move(r));
    }
  } catch (const std::bad_alloc&) {
    return -1;  // what was built goes with `ring`; the links and the old list stay as they were
  }
  events_t events;
  bool shut_tcp = false;
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    bool live[3] = {links_[0].addr != nullptr, false, false};
    for (int i = 1; i < 3; ++i) {
      live[i] = links_[i].addr && links_[i].logged_in();
      // A UDP link that is not logged in chooses again at its next login.
      if (links_[i].addr && !live[i]) {
        links_[i].addr->udp_index = -1;
        links_[i].addr.reset();
      }
    }
    bool moved[3] = {false, false, false};
    for (auto& r : ring) {
      for (int i = 0; i < 3; ++i) {
        if (!live[i] || moved[i]) continue;
        const remote& old = *links_[i].addr;
        const int old_index = i == 0 ? old.tcp_index : old.udp_index;
        const auto& old_ports = i == 0 ? old.tcp_ports : old.udp_ports;
        if (r->ip != old.ip || old_index < 0 || old_index >= static_cast<int>(old_ports.size())) continue;
        const auto& ports = i == 0 ? r->tcp_ports : r->udp_ports;
        auto it = std::find(ports.begin(), ports.end(), old_ports[old_index]);
        if (it == ports.end()) continue;
        (i == 0 ? r->tcp_index : r->udp_index) = static_cast<int>(it - ports.begin());
        links_[i].addr = r;
        moved[i] = true;
      }
    }
    if (live[0] && !moved[0]) {
      media_log("break tcp because the address will invalidate");
      shut_tcp = true;
    }
    for (int i = 1; i < 3; ++i) {
      if (live[i] && !moved[i] && break_udp(i, true, events) < 0) {
        media_log("leave udp err, break tcp");
        shut_tcp = true;
      }
    }
    if (shut_tcp && links_[0].fd >= 0) ::shutdown(links_[0].fd, SHUT_RDWR);
    ring_ = std::move(ring);
    cursor_ = 0;
  }
  raise(events);
  return 0;
}

int channel::select_udp_addr(int i) {
  server_conn& l = links_[i];
  if (ring_.empty()) return -1;
  if (l.addr && l.addr->udp_index + 1 < static_cast<int>(l.addr->udp_ports.size())) {
    ++l.addr->udp_index;
    return 0;
  }
  const server_conn& other = links_[i == 1 ? 2 : 1];
  for (std::size_t n = 0; n < ring_.size(); ++n) {
    const std::size_t at = (cursor_ + n) % ring_.size();
    const auto& r = ring_[at];
    if (r == l.addr || r->udp_ports.empty() || r == other.addr) continue;
    if (l.addr) l.addr->udp_index = -1;
    l.addr = r;
    r->udp_index = 0;
    cursor_ = (at + 1) % ring_.size();
    return 0;
  }
  if (!l.addr) return -1;
  l.addr->udp_index = 0;
  return 0;
}

int channel::open_pipe_locked() {
  if (pipe_[0] >= 0 && pipe_[1] >= 0) return 0;
  close_pipe_locked();
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) < 0) {
    pipe_[0] = pipe_[1] = -1;
    return -1;
  }
  wakeups_pending_ = 0;
  return 0;
}

void channel::close_pipe_locked() {
  for (int& fd : pipe_) {
    my_close(fd);
    fd = -1;
  }
}

int channel::connect_media_server(int timeout_ms) {
  if (timeout_ms > 0) connect_timeout_ms_ = timeout_ms;
  for (;;) {
    std::vector<std::shared_ptr<remote>> considered;
    std::vector<connect_target> targets;
    int cancel_fd = -1;
    {
      std::lock_guard<std::mutex> lock(mutex_get(&lock_));
      if (open_pipe_locked() < 0) return -1;
      if (logging_out_ || ring_.empty()) {
        media_log("loging out...");
        return -1;
      }
      for (std::size_t n = 0; n < ring_.size(); ++n) {
        const auto& r = ring_[(cursor_ + n) % ring_.size()];
        if (r->tcp_ports.empty()) continue;
        considered.push_back(r);
        for (std::uint16_t port : r->tcp_ports)
          targets.push_back({r->ip, port, static_cast<int>(considered.size() - 1)});
      }
      cancel_fd = stop_[0];
    }
    connect_result won;
    if (gateway_ip_.empty()) {
      won = connect_direct(targets, connect_timeout_ms_, [&](int tag) {
        std::lock_guard<std::mutex> lock(mutex_get(&lock_));
        return std::find(ring_.begin(), ring_.end(), considered[tag]) != ring_.end();
      }, cancel_fd);
    } else {
      won = connect_gateway(ip_from_text(gateway_ip_.c_str()), gateway_port_, targets, connect_timeout_ms_, cancel_fd);
    }
    if (won.fd < 0) return -1;
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    if (logging_out_) {
      my_close(won.fd);
      return -1;
    }
    const auto& r = considered[targets[won.target].tag];
    if (std::find(ring_.begin(), ring_.end(), r) == ring_.end()) {
      my_close(won.fd);  // withdrawn meanwhile: start over with the new list
      continue;
    }
    server_conn& tcp = links_[0];
    tcp.fd = won.fd;
    tcp.addr = r;
    r->tcp_index = static_cast<int>(std::find(r->tcp_ports.begin(), r->tcp_ports.end(), targets[won.target].port) -
                                    r->tcp_ports.begin());
    tcp.sendq.attach(0);
    tcp.tcp_sent = 0;
    tcp_frame_.reset();
    // One descriptor serves both directions here: it stands for the read and the write side.
    media_log("tcp conn: fd = %d, read = %d, write = %d", won.fd, won.fd, won.fd);
    return 0;
  }
}

namespace {
std::atomic<channel::thread_start_gate_fn> g_thread_start_gate{nullptr};
}  // namespace

void channel::set_thread_start_gate(thread_start_gate_fn gate) { g_thread_start_gate.store(gate); }

int channel::user_login(int link_kind, const char* gateway_ip, std::uint16_t gateway_port, int timeout_ms) {
  if (running_) return 0;
  gateway_ip_ = gateway_ip ? std::string(gateway_ip).substr(0, 15) : std::string();
  gateway_port_ = gateway_ip ? gateway_port : 0;
  link_kind_ = link_kind;
  if (connect_media_server(timeout_ms) != 0) {
    gateway_ip_.clear();
    gateway_port_ = 0;
    return -1;
  }
  running_ = true;
  try {
    const thread_start_gate_fn gate = g_thread_start_gate.load();
    if (gate != nullptr && !gate())
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "refused");
    thread_ = std::thread([this] {
      // Real-time priority where the process may have it.
      sched_param param{};
      param.sched_priority = sched_get_priority_max(SCHED_RR) - 1;
      const int rc = pthread_setschedparam(pthread_self(), SCHED_RR, &param);
      if (rc != 0) media_log("network thread runs at normal priority: real-time scheduling refused (%s)", std::strerror(rc));
      network_loop();
    });
  } catch (const std::system_error& e) {
    // No thread: the connection is undone (its queue detached, its socket closed) and the login fails.
    media_log("network thread cannot be started: %s", e.what());
    running_ = false;
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    server_conn& tcp = links_[0];
    tcp.sendq.buflist_detach();
    my_close(tcp.fd);
    tcp.fd = -1;
    if (tcp.addr) tcp.addr->tcp_index = -1;
    tcp.addr.reset();
    gateway_ip_.clear();
    gateway_port_ = 0;
    return -1;
  }
  return 0;
}

void channel::wait_event(int ms) {
  // A logout signals the event after raising its flag: a wait that begins after the signal still
  // sees it.
  if (logging_out_) return;
  event_object_.wait_object(ms);
}

void channel::shutdown_tcp_locked() {
  if (links_[0].fd < 0) return;
  media_log("shutdown tcp in user_logout");
  for (int tries = 0; tries < 10; ++tries) {
    const int rc = ::shutdown(links_[0].fd, SHUT_RDWR);
    if (rc == 0 || errno == ENOTCONN) return;
    media_log("shutdown(%d) return %d, and errno = %d", links_[0].fd, rc, errno);
  }
  my_close(links_[0].fd);
  links_[0].fd = -1;
}

void channel::user_logout() {
  media_log("user_logout called");
  if (!running_) {
    media_log("thread does not running, need not do anything");
    return;
  }
  logging_out_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    shutdown_tcp_locked();
  }
  event_object_.set_event();
  const char one = 1;
  [[maybe_unused]] const auto written = ::write(stop_[1], &one, 1);  // cuts a connection attempt short
  wakeup_sender();
  thread_.join();
  char drain[16];
  while (::read(stop_[0], drain, sizeof drain) > 0) {
  }
  event_object_.reset_event();
  media_log("thread tid: %d has exited, unblock user_logout", thread_tid_.load());
  logging_out_ = false;
  running_ = false;
  caches().cache_clear2(this);
}

void channel::wakeup_sender() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  wakeup_locked();
}

// One byte in the pipe only when none is pending. The pipe is non-blocking, so this never waits.
void channel::wakeup_locked() {
  if (wakeups_pending_++ > 0 || pipe_[1] < 0) return;
  const char one = 1;
  long n;
  do {
    n = ::write(pipe_[1], &one, 1);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno != EAGAIN) {
    my_close(pipe_[1]);  // the network thread opens the pipe again
    pipe_[1] = -1;
  }
}

int channel::break_udp(int i, bool retry, events_t& events) {
  server_conn& l = links_[i];
  if (!l.logged_in()) return 0;
  const std::string text = link_text(i);
  l.statis_at = kNever;
  l.ping_at = kNever;
  l.statis_seq = stat_period_;
  l.pings_unanswered = 0;
  l.login_at = retry ? now() / 1000 : kNever;
  if (l.addr) l.addr->udp_index = -1;
  const std::uint32_t dropped_ip = l.addr ? l.addr->ip : 0;
  l.addr.reset();
  l.zero_period();
  l.sendq.buflist_clear();
  int result = 0;
  if (udp_logged_in_ > 0 && --udp_logged_in_ == 0 && links_[0].addr && links_[0].addr->ip == dropped_ip &&
      links_[0].logged_in()) {
    result = queue_tcp_locked(proto_leave_req(who_.uid, who_.sid, start_ms_), true, true);
  }
  events.push_back({MC_EVENT_UDP_BROKEN, text});
  media_log("udp %s broken", text.c_str());
  return result;
}

void channel::set_udp_links_locked(int n, events_t& events) {
  if (n > 2) n = 2;
  if (n < 0) n = 0;
  if (links_[0].logged_in()) {
    for (int i = udp_links_; i > n; --i) break_udp(i, false, events);
    for (int i = udp_links_ + 1; i <= n; ++i) {
      if (links_[i].fd < 0 && links_[i].login_at == kNever) links_[i].login_at = now() / 1000;
    }
    // Links wanted again after a drop without retry.
    for (int i = 1; i <= n; ++i)
      if (!links_[i].logged_in() && links_[i].login_at == kNever) links_[i].login_at = now() / 1000;
  }
  udp_links_ = n;
}

int channel::set_udp_links(int n) {
  events_t events;
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    set_udp_links_locked(n, events);
  }
  raise(events);
  return 0;
}

void channel::break_network() {
  events_t events;
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    keyed_ = false;
    send_rc4_.clear();
    recv_rc4_.clear();
    udp_logged_in_ = 0;
    for (int i = 0; i < 3; ++i) {
      server_conn& l = links_[i];
      l.login_at = kNever;
      if (l.fd >= 0) {
        l.pings_unanswered = 0;
        l.statis_at = kNever;
        l.ping_at = kNever;
        l.sendq.buflist_detach();
        my_close(l.fd);
        l.fd = -1;
      }
      if (l.addr) {
        events.push_back({i == 0 ? MC_EVENT_TCP_BROKEN : MC_EVENT_UDP_BROKEN, link_text(i)});
        (i == 0 ? l.addr->tcp_index : l.addr->udp_index) = -1;
        l.addr.reset();
        l.zero_period();
      }
    }
    tcp_frame_.reset();
  }
  raise(events);
  media_log("all netlinks broken");
}

int channel::reconn() {
  media_log("reconn");
  for (;;) {
    if (connect_media_server(connect_timeout_ms_) == 0) return 0;
    if (logging_out_) return -1;
    const int wait = raise_event(MC_EVENT_RECONNECT_FAILED, nullptr, 0);
    if (wait < 0) return -1;
    if (wait > 0) wait_event(wait);
    if (logging_out_) return -1;
  }
}

}  // namespace zorva::media
