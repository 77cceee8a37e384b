#pragma once

#include <netinet/in.h>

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
#include "media/base/WinEvent.h"
#include "media/net/LinkCipher.h"
#include "media/net/ReceiveCache.h"
#include "media/net/SendQueue.h"
#include "media/net/Sockets.h"
#include "media/net/TcpRead.h"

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
  socket_buf_list sendq;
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

// What mc_stat fills.
struct chan_link_stat {
  std::int32_t period_ms, frames_ok, frames_dup, frames_late, frames_nomem, rtt_sum_ms, ping_answers, pings_lost,
      peer_rtt_sum, peer_rtt_count;
  std::uint32_t ip;
  std::int32_t port;
};
struct chan_speaker_stat {
  std::int32_t uid, group, period_ms, played, lost, held;
};
struct chan_stat {
  std::int32_t link_count, speaker_count, bytes_in, bytes_out, silence_ms, speak_ms;
  chan_link_stat links[3];
  chan_speaker_stat speakers[7];
};
// Events collected under the lock and raised after it, each with its own copy of the text.
struct pending_event {
  int code;
  std::string text;
  int value = 0;
};
using events_t = std::vector<pending_event>;

class channel {
 public:
  struct Identity {
    std::uint32_t uid = 0, sid = 0, ssid = 0;
    std::string cookie;
    int mode = 0;  // 0 voice channel, 1 one-to-one call
    // The receive caches this channel feeds; nullptr: the process-wide ones. A second engine in
    // one process (tests) gives its own, so that its speakers never mix with the first engine's.
    ReceiveCaches* caches = nullptr;
  };
  static channel* new_obj(channel_event_fn event, channel_data_fn data, const Identity& who);
  static void delete_obj(channel* c);
  // Asked on the network thread before each try to queue the key exchange; false makes that try
  // fail as a refused queue would. Process-wide, so that tests can reach the retry; nullptr (the
  // default) asks nothing.
  using exchange_gate_fn = bool (*)();
  static void set_exchange_gate(exchange_gate_fn gate);
  // Asked by user_login before it starts the network thread; false makes the start fail as a
  // system out of threads would. Process-wide, for the same reason; nullptr (the default) asks
  // nothing.
  using thread_start_gate_fn = bool (*)();
  static void set_thread_start_gate(thread_start_gate_fn gate);

  // TCP framing on receipt: cuts the next complete packet off the frame being read (a new buffer
  // the caller releases), decrypted with cipher once it is keyed. more when it has not all come
  // yet; broken when its length cannot be right, no_memory when its buffer cannot be made (either
  // way the link must be broken). Takes no channel: the tests' own link peer reads the same way.
  enum class read_result { packet, more, broken, no_memory };
  static read_result my_read(tcp_frame_read& frame, link_rc4& cipher, audio_buffer** packet);

  int addr_config(const std::vector<be_address_config>& list);
  int set_udp_links(int n);
  // Connects and starts the network thread; 0 at once when it already runs.
  int user_login(int link_kind, const char* gateway_ip, std::uint16_t gateway_port, int timeout_ms);
  void user_logout();
  void wakeup_sender();
  bool running() const { return running_; }

  // Voice and text (run on callers' threads).
  // A frame (ownership passes) with its payload type, or, with frame nullptr, a command:
  // 1 speaking starts, 0 stops, -1 is cancelled. send_flag -1: the frame only feeds the local cache.
  int push_audio(std::int32_t payload_type, audio_buffer* frame, int command, int send_flag);
  int push_text(const char* utf8, std::uint32_t color, std::uint32_t height);
  // mask bit 2: accept text = !reject_text; bit 1: accept voice = !reject_voice; the switch is sent
  // again in every case.
  int reject(int reject_text, int reject_voice, int mask);
  int active_local();
  // A call's other party: its call messages and voice only count (0: anybody in the call's channel).
  void set_call_peer(std::uint32_t uid) { call_peer_ = uid; }
  int reset_ssid(std::uint32_t ssid);
  int packts_format(int mode, int frames);
  int adjust_cache(int group_step, int delay_ms);
  // Blocks until the network thread has added the link and speaker entries.
  int stat(chan_stat* out);
  // Link state for tests, under the lock.
  bool keyed();
  // Passes of the network thread so far (for measuring its idle wake-ups).
  std::uint64_t passes() const { return passes_; }
  bool tcp_logged_in();
  int udp_logged_in_count();

 private:
  channel() = default;
  ~channel();

  // Who the channel is for and its mode (the call states and how often the RTT is measured);
  // -1 when the cookie cannot be copied.
  int config(const Identity& who);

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
  // The write set of the next wait: the TCP socket when its queue holds a packet, each UDP socket
  // whose link has an address and a packet queued; the highest descriptor plus one. Under the
  // channel lock.
  int fill_write_set(socket_set& set);
  // watched: the pipe, TCP, UDP 1, UDP 2 as the wait saw them (-1: not watched).
  int read_or_write(const int* watched, const socket_set& readable, const socket_set& writable);
  int read_pipe();
  int net_read_tcp();
  int net_read_udp(int i);
  // Whether a datagram from `from` comes from the proxy address and port link i talks to.
  bool udp_addr_expected(int i, const sockaddr_in& from);
  // Writes the TCP queue, then each UDP queue; -1 when any of them failed.
  int net_write();
  int net_write_tcp();
  int net_write_udp(int i);
  void wait_event(int ms);
  void wakeup_locked();
  int dispatch(audio_buffer* packet, int link);

  // queueing: TCP packets are encrypted as they join the queue, so the queue's order is the
  // cipher's order. Takes the packet's buffer; 0, or -1 when it cannot be queued.
  // need_key: refused before the key exchange (everything but the exchange itself).
  int queue_tcp_locked(audio_buffer* packet, bool need_key, bool wake);
  // Encrypts the packet's bytes in place with the next bytes of the send key stream.
  void rc4_encrypt(audio_buffer* packet);
  int queue_udp_locked(int i, audio_buffer* packet);
  bool schedule_exchange_key();  // whether the request was queued
  int schedule_server_login(int i);
  int schedule_server_ping(int i);

  // receipt
  int packet_arrive(audio_buffer* message, std::int32_t uri, int link);
  void on_login_answer(int link, events_t& events);
  int voice_arrive(audio_buffer* message, int link, events_t& events);
  void on_phone_message(std::uint32_t payload, events_t& events);
  void on_switch_answer(audio_buffer* answer, audio_buffer** confirmed);
  // The answer to a detection ping, encrypted on TCP whichever link the ping came on.
  int schedule_sigdetect_resp(audio_buffer* ping);
  // Asks the proxy on `link` for the speaker's packet numbered lost_seq.
  int schedule_req_packet(int link, std::uint32_t speaker, std::uint32_t lost_seq);
  // The presence answer to the peer's presence notice.
  int schedule_inactive_resp();

  // traffic (channel lock held)
  int make_audio_packet(audio_buffer* frame, std::int32_t payload_type);
  // A new packet (the buffer passes) or one held for resending (the caller keeps its reference).
  int do_push_audio(audio_buffer* packet, bool cache, bool wake, bool counts_seq);
  int do_push_audio(output_packet* p, bool cache, bool wake, bool counts_seq);
  void cache_packet(output_packet* p, std::uint32_t seq);
  int schedule_resp_packet(std::uint32_t seq);
  void schedule_resp_range(std::uint32_t first, std::uint32_t count);
  int queue_on_link_locked(int link, audio_buffer* packet, bool wake);
  int queue_phone_message(int kind, bool wake);
  void schedule_traffic(std::uint32_t s, events_t& events);
  void schedule_ssid_notify();
  void switch_media_type();
  // Whether a measure was queued.
  bool schedule_rtt_measure();
  void schedule_statis_packet(int i);
  void schedule_call_notice();
  // Fills a pending chan_stat (network thread, each pass) and gives it back to its caller.
  void statistic();
  void release_pending();

  channel_event_fn event_;
  channel_data_fn data_;
  Identity who_;
  ReceiveCaches& caches() { return who_.caches ? *who_.caches : receive_caches(); }
  std::uint32_t start_ms_ = 0;
  int link_kind_ = 0;
  std::string gateway_ip_;
  std::uint16_t gateway_port_ = 0;
  int connect_timeout_ms_ = 5000;

  std::thread thread_;
  std::atomic<int> thread_tid_{0};  // the network thread's id, for the log
  std::atomic<bool> running_{false};
  std::atomic<bool> logging_out_{false};
  std::atomic<std::uint64_t> passes_{0};
  win_event event_object_{false, false};  // cuts the waits between attempts short
  int pipe_[2] = {-1, -1};
  int stop_[2] = {-1, -1};  // readable once logging out: cuts a connection attempt short
  std::int32_t wakeups_pending_ = 0;

  std::int32_t lock_ = 0;  // the channel lock (pool mutex)
  std::vector<std::shared_ptr<remote>> ring_;
  std::size_t cursor_ = 0;
  server_conn links_[3];
  int udp_links_ = 0;
  int udp_logged_in_ = 0;  // UDP links logged in
  tcp_frame_read tcp_frame_;  // the TCP frame being read
  std::int32_t invalid_tcp_ = 0;
  bool keyed_ = false;
  link_rc4 send_rc4_, recv_rc4_;
  int udp_class_ = -1;  // pooled size class of UDP datagrams

  std::int32_t stat_period_ = 0;
  std::int32_t last_total_ = 0, period_value_a_ = 0, period_value_b_ = 0;
  std::int32_t enable_compress_ = -1;

  // resend cache and packing
  static constexpr int kResendSlots = 40;
  output_packet* resend_[kResendSlots] = {};
  std::uint32_t resend_lo_ = 0, resend_hi_ = 0;
  std::uint32_t audio_seq_ = 0;
  audio_buffer pending_{};  // list head of frames not yet packed
  std::int32_t pending_count_ = 0;
  std::int32_t pending_payload_type_ = 0;
  std::uint32_t last_frame_ms_ = 0;
  std::int32_t frames_per_packet_ = 0, packing_mode_ = 0;
  std::int32_t requested_frames_ = 4, requested_mode_ = 0;
  std::int32_t frame_counter_ = 0, spurt_counter_ = 0;
  std::int32_t delay_ms_ = 400;

  // switch, sub-channel and call
  bool accept_text_ = true, accept_voice_ = true;
  std::int32_t switch_state_ = 0;
  std::atomic<std::uint32_t> ssid_{0};
  std::atomic<std::uint32_t> call_peer_{0};
  std::uint32_t last_stranger_ = 0;
  // False for a call's packet from someone else than its other party (logged once per sender).
  bool from_call_peer(std::uint32_t uid);
  std::uint32_t announced_ssid_ = 0;
  bool announced_any_ = false;
  std::int32_t local_state_ = 2, remote_state_ = 2;
  std::uint32_t notify_at_ = kNever;

  // RTT and time totals
  std::uint32_t rtt_interval_s_ = 15, rtt_at_ = kNever;
  std::int32_t best_rtt_ms_ = 0;
  std::uint32_t best_stamp_ = 0;
  std::int32_t time_lock_ = 0;  // the speaking-time totals' lock (pool mutex)
  std::uint32_t speak_start_ms_ = kNever;
  std::uint64_t speak_total_ms_ = 0;
  std::uint32_t last_voice_ms_ = 0;
  bool heard_voice_ = false;
  std::uint64_t silence_total_ms_ = 0;
  std::uint64_t bytes_in_seen_ = 0, bytes_out_seen_ = 0;
  chan_stat* stat_request_ = nullptr;
  std::condition_variable stat_done_;  // with the channel lock
  std::atomic<std::uint64_t> bytes_in_total_{0}, bytes_out_total_{0};
};

}  // namespace zorva::media
