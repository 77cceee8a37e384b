#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/base/AudioBuffer.h"
#include "media/net/LinkCipher.h"
#include "media/net/SendQueue.h"
#include "media/net/TcpFramer.h"

// One client's presence in one media channel (a voice channel or a one-to-one call): up to three
// links to the media proxies (one TCP, up to two UDP), their key exchange and logins, pings,
// drops and reconnections, and the network thread that moves every byte.
namespace zorva::media {

constexpr std::uint32_t kNever = 0xFFFFFFFFu;

// Event codes given to the event callback.
enum mc_event : int {
  MC_EVENT_RECONNECT_FAILED = 0,
  MC_EVENT_SELECT_BUSY = 1,
  MC_EVENT_TCP_BROKEN = 2,
  MC_EVENT_TCP_LOGGED_IN = 3,
  MC_EVENT_UDP_BROKEN = 4,
  MC_EVENT_UDP_LOGGED_IN = 5,
  MC_EVENT_PEER_PRESENT = 6,
  MC_EVENT_CALL_ACTIVE = 7,
  MC_EVENT_PEER_ACCEPTED = 8,
};

// The event callback: code, the address text (codes 2-5) or none, the value (codes 6-8). Only
// codes 0 and 1 use the result: a wait in ms before the next attempt, 0 at once, -1 gives up.
using channel_event_fn = std::function<int(int code, const char* text, int value)>;
// The data callback: kind 0 switch confirmed, 1 public text; ownership of the buffer passes.
using channel_data_fn = std::function<void(int kind, audio_buffer* data)>;

// One media proxy address; a link that uses it holds a reference.
struct remote {
  std::uint32_t ip = 0;  // network order
  std::vector<std::uint16_t> tcp_ports, udp_ports;
  int tcp_index = -1, udp_index = -1;
};

// A proxy as the caller describes it.
struct be_address_config {
  std::uint32_t ip;
  std::vector<std::uint16_t> udp_ports, tcp_ports;
};

struct server_conn {
  int fd = -1;
  std::shared_ptr<remote> addr;
  std::uint32_t login_at = kNever;  // UDP: next login attempt (s)
  std::uint32_t ping_at = kNever;   // kNever: not logged in
  std::int32_t pings_unanswered = 0;
  send_queue sendq;
  std::int32_t last_rtt_ms = 0;
  std::uint32_t last_ping_stamp = 0;
  std::uint32_t statis_at = kNever;
  std::int32_t sent_since_statis = 0, audio_since_statis = 0;
  // statistics of the current period
  std::uint32_t period_start_ms = 0;
  std::int32_t frames_late = 0, frames_dup = 0, frames_nomem = 0, frames_ok = 0;
  std::int32_t pings_sent = 0, rtt_sum_ms = 0, ping_answers = 0, peer_rtt_count = 0, peer_rtt_sum = 0;
  std::int32_t statis_seq = 0;
  std::size_t tcp_sent = 0;  // bytes of the head packet already written (TCP)

  bool logged_in() const { return ping_at != kNever; }
  void zero_period();
};

struct chan_stat;
// Events collected under the lock and raised after it: code and the address text.
using events_t = std::vector<std::pair<int, std::string>>;

class channel {
 public:
  struct Identity {
    std::uint32_t uid = 0, sid = 0, ssid = 0;
    std::string cookie;
    int mode = 0;  // 0 voice channel, 1 one-to-one call
  };
  static channel* new_obj(channel_event_fn event, channel_data_fn data, const Identity& who);
  static void delete_obj(channel* c);

  int addr_config(const std::vector<be_address_config>& list);
  int set_udp_links(int n);
  // Connects and starts the network thread; 0 at once when it already runs.
  int user_login(int link_kind, const char* gateway_ip, std::uint16_t gateway_port, int timeout_ms);
  void user_logout();
  void wakeup_sender();
  bool running() const { return running_; }

  // The network thread's id, for tests that check it has ended.
  std::thread::id thread_id() const { return thread_.get_id(); }
  // Link state for tests, under the lock.
  bool keyed();
  bool tcp_logged_in();
  int udp_logged_in_count();

 private:
  channel() = default;
  ~channel();

  // links
  int connect_media_server(int timeout_ms);
  int reconn();
  int open_pipe_locked();
  void close_pipe_locked();
  int select_udp_addr(int i);
  int break_udp(int i, bool retry, events_t& events);
  void break_network();
  void shutdown_tcp_locked();
  void set_udp_links_locked(int n, events_t& events);
  void raise(const events_t& events);
  int raise_event(int code, const char* text, int value);
  std::string link_text(int i) const;

  // the network thread
  void network_loop();
  int schedule_by_time();
  int read_or_write(const struct pollfd* fds, int count);
  int read_pipe();
  int net_read_tcp();
  int net_read_udp(int i);
  int net_write_tcp();
  int net_write_udp(int i);
  void wait_event(int ms);
  void wakeup_locked();
  int dispatch(audio_buffer* packet, int link);

  // queueing: TCP packets are encrypted as they join the queue, so the queue's order is the
  // cipher's order. Takes the packet's buffer; 0, or -1 when it cannot be queued.
  // need_key: refused before the key exchange (everything but the exchange itself).
  int queue_tcp_locked(audio_buffer* packet, bool need_key, bool wake);
  int queue_udp_locked(int i, audio_buffer* packet);
  void schedule_exchange_key();
  int schedule_server_login(int i);
  int schedule_server_ping(int i);

  // receipt
  int packet_arrive(audio_buffer* message, std::int32_t uri, int link);
  void on_login_answer(int link, events_t& events);

  channel_event_fn event_;
  channel_data_fn data_;
  Identity who_;
  std::uint32_t start_ms_ = 0;
  int link_kind_ = 0;
  std::string gateway_ip_;
  std::uint16_t gateway_port_ = 0;
  int connect_timeout_ms_ = 5000;

  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> logging_out_{false};
  std::mutex event_mutex_;  // the channel's event: cuts waits short
  std::condition_variable event_cv_;
  bool event_signalled_ = false;
  int pipe_[2] = {-1, -1};
  int stop_[2] = {-1, -1};  // readable once logging out: cuts a connection attempt short
  std::int32_t wakeups_pending_ = 0;

  std::int32_t lock_ = 0;  // the channel lock (pool mutex)
  std::vector<std::shared_ptr<remote>> ring_;
  std::size_t cursor_ = 0;
  server_conn links_[3];
  int udp_links_ = 0;
  int udp_logged_in_ = 0;  // UDP links logged in
  tcp_framer framer_;
  std::int32_t invalid_tcp_ = 0;
  bool keyed_ = false;
  link_rc4 send_rc4_, recv_rc4_;
  int udp_class_ = -1;  // pooled size class of UDP datagrams

  std::int32_t stat_period_ = 0;
  std::int32_t enable_compress_ = -1;
  std::uint64_t bytes_in_total_ = 0, bytes_out_total_ = 0;
};

}  // namespace zorva::media
