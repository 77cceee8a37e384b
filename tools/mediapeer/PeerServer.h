#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "tools/mediapeer/PeerCore.h"
#include "tools/mediapeer/PeerKey.h"

// The media proxy peer on loopback: one TCP port (continuous RC4 per direction once the key
// answer is out), two UDP ports, and a CONNECT gateway in front of the TCP port. One thread moves
// every byte; tests steer it with fault switches and wait on what it has seen.
namespace zorva::mediapeer {

class PeerServer {
 public:
  enum class GatewayAnswer { ok, forbidden, split };

  // The latest packets the peer has seen, read under its lock: the record keeps the last
  // kSeenKept, so a long session (the embedded world's) does not grow with every packet.
  static constexpr std::size_t kSeenKept = 4096;
  struct Seen {
    std::uint32_t number;  // message number, compact voice as 0x10000 + its uri
    bool datagram;
    int client;
    Bytes packet;  // as received (decrypted)
  };
  struct State {
    const PeerCore& core;
    const std::deque<Seen>& seen;
    long long packets_seen;                     // every packet since the start, dropped records included
    const std::map<int, long long>& voice_datagrams;  // by client, since the start
    int tcp_accepted;
    int tcp_open;
    int streams_refused;  // TCP streams closed because a packet did not frame or read
    int gateway_requests;
    int held_voice;  // relayed voice held back by hold_next_voice, not yet released
  };

  explicit PeerServer(PeerCore::Options options = {});
  ~PeerServer();
  PeerServer(const PeerServer&) = delete;
  PeerServer& operator=(const PeerServer&) = delete;

  std::uint16_t tcp_port() const { return tcp_port_; }
  std::uint16_t udp_port(int i) const { return udp_port_[i]; }
  std::uint16_t gateway_port() const { return gateway_port_; }

  void set_gateway_answer(GatewayAnswer answer) { gateway_answer_ = answer; }
  void withhold_pings(bool tcp, bool udp) {
    withhold_tcp_pings_ = tcp;
    withhold_udp_pings_ = udp;
  }
  // Keeps the answers to UDP pings until release_pings (a round trip as long as the test makes it).
  void hold_pings(bool on) { hold_pings_ = on; }
  void release_pings();
  // Holds what the next `datagrams` voice datagrams from clients make the peer relay, until
  // release_voice (voice that arrives late at the other members).
  void hold_next_voice(int datagrams) { hold_voice_ = datagrams; }
  void release_voice();
  // Leaves the key exchange unanswered (the clients stay unkeyed).
  void withhold_key(bool on) { withhold_key_ = on; }
  // Closes every TCP connection (the clients see the link broken and reconnect).
  void close_tcp();
  // Sends a message to every keyed TCP client, or to every UDP source.
  void send_tcp(const Bytes& message);
  void send_udp(const Bytes& message);
  // To every UDP source logged in to the channel sid.
  void send_udp_to_channel(std::uint32_t sid, const Bytes& message);
  // To every UDP source whose member is in the sub-channel ssid now (a channel's own room is the
  // sub-channel of the channel's id).
  void send_udp_to_sub_channel(std::uint32_t ssid, const Bytes& message);
  // The same from the other UDP port than the one each source talks to (a stranger's datagram).
  void send_udp_from_other_port(const Bytes& message);

  // Waits until pred holds (checked after every event the peer handles). The bound only keeps a
  // broken test from hanging; false when it passed.
  bool wait(const std::function<bool(const State&)>& pred, int bound_ms = 20000);
  // Runs f on the peer's state under its lock.
  void inspect(const std::function<void(const State&)>& f);

 private:
  struct Conn {
    int fd;
    int client;
    std::vector<std::uint8_t> raw;
    std::size_t plain = 0;
    PeerRc4 in, out;
  };
  struct UdpSource {
    int socket;
    std::uint32_t ip;
    std::uint16_t port;
  };

  void run();
  void run_commands();
  void accept_tcp();
  bool read_tcp(Conn& c);
  bool handle_tcp_packet(Conn& c, Bytes packet);
  void read_udp(int index);
  void deliver(const std::vector<Outgoing>& out);
  // Sends what a hold kept back, on the peer's thread.
  void release_held(std::vector<Outgoing> PeerServer::*held);
  void send_conn(Conn& c, Bytes bytes);
  void close_conn(int fd);
  void gateway(int fd);
  void notify();
  State state() const;

  PeerCore core_;
  int wake_[2] = {-1, -1};
  int tcp_listen_ = -1, gateway_listen_ = -1;
  int udp_[2] = {-1, -1};
  std::uint16_t tcp_port_ = 0, gateway_port_ = 0, udp_port_[2] = {0, 0};
  std::atomic<GatewayAnswer> gateway_answer_{GatewayAnswer::ok};
  std::atomic<bool> withhold_tcp_pings_{false}, withhold_udp_pings_{false}, withhold_key_{false}, hold_pings_{false};
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::function<void()>> commands_;
  std::map<int, Conn> conns_;  // by descriptor
  std::map<int, UdpSource> udp_clients_;
  std::map<std::tuple<int, std::uint32_t, std::uint16_t>, int> udp_ids_;
  void record(Seen seen);
  std::deque<Seen> seen_;
  long long packets_seen_ = 0;
  std::map<int, long long> voice_datagrams_;
  std::vector<Outgoing> held_, held_voice_;
  std::atomic<int> hold_voice_{0};
  int next_client_ = 1;
  int tcp_accepted_ = 0, streams_refused_ = 0, gateway_requests_ = 0;
  std::vector<std::thread> gateways_;
  std::vector<int> gateway_fds_;
  std::thread thread_;
};

}  // namespace zorva::mediapeer
