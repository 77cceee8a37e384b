#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/mediapeer/PeerWire.h"

// The proxy side of the media link's messages, without sockets: each client is a number; a
// packet from a client gives the packets the proxy sends back or relays. The key exchange (a
// random 16-byte RC4 key sealed to the client's RSA key), logins, pings, switch
// answers, parameters, detection pings, resend requests, moves to another sub-channel; voice
// relayed between the logged-in clients of a sub-channel (179 as 180, 279 as 280, the client's compact form as the proxy's, with
// the speaker's uid), text, stop and round-trip report messages relayed as they are.
namespace zorva::mediapeer {

struct Outgoing {
  int client;
  Bytes bytes;
};

class PeerCore {
 public:
  struct Options {
    bool refuse_logins = false;
    std::uint32_t compact_voice = 1;  // parameter 0x1001 sent after a login
  };
  PeerCore() = default;
  explicit PeerCore(Options options) : options_(options) {}

  // datagram: the client is a UDP source (voice is relayed to a user's UDP session when it has one).
  std::vector<Outgoing> handle(int client, const Bytes& packet, bool datagram = false);
  // The client's link is gone; a TCP client takes its user's UDP sessions with it.
  void forget(int client);

  // Messages the proxy starts itself.
  Bytes media_param() const;
  Bytes detect_ping(const std::map<std::uint32_t, std::string>& entries) const;
  // Voice of a member the proxy makes up (message 180): frames of one payload type.
  Bytes voice_message(std::uint32_t uid, std::uint32_t ssid, std::uint32_t seq, std::uint32_t payload_type,
                      const std::string& frames) const;
  // The sequence number a client puts on its packet `packet` (counted from 0): even numbers from
  // 2, growing by 2, so that a receiver keeps the speaker's parity.
  static constexpr std::uint32_t speaker_seq(std::uint32_t packet) { return 2 * (packet + 1); }
  // A one-to-one call's message of a member the proxy makes up: voice (message 180) of payload
  // type 98 whose one word holds the kind (1 asks whether the other party is there, 2 takes the
  // call, 4 says the sender is there) and the sender's link kind (0 direct, 1 through a gateway).
  Bytes call_message(std::uint32_t uid, std::uint32_t ssid, std::uint32_t kind, std::uint32_t link_kind) const;
  // A member's round-trip report (message 161): one value, rtt_ms.
  Bytes rtt_report(std::uint32_t uid, std::uint32_t sid, std::uint32_t counter, std::uint32_t rtt_ms) const;
  Bytes resend_request(std::uint32_t seq, std::uint32_t count) const;  // count 0: the short form
  // A ping answer echoing send_ms (a late or repeated answer, when the test sends it itself).
  Bytes ping_answer(std::uint32_t send_ms) const;

  bool logged_in(int client) const;
  // The channel a client logged in to; 0 before its login.
  std::uint32_t client_sid(int client) const {
    const auto it = sessions_.find(client);
    return it == sessions_.end() || !it->second.logged_in ? 0 : it->second.sid;
  }
  // The sub-channel a client's member is in (the channel itself until the member moves); 0
  // before its login.
  std::uint32_t client_ssid(int client) const {
    const auto it = sessions_.find(client);
    return it == sessions_.end() || !it->second.logged_in ? 0 : it->second.ssid;
  }
  // The sub-channel the member uid of the channel sid is in, as the proxy knows it: where it told
  // the proxy it moved, else the channel itself while it is logged in; 0 when it is not there.
  std::uint32_t member_ssid(std::uint32_t uid, std::uint32_t sid) const {
    if (const auto it = members_.find({uid, sid}); it != members_.end()) return it->second;
    for (const auto& [client, session] : sessions_)
      if (session.logged_in && session.uid == uid && session.sid == sid) return session.ssid;
    return 0;
  }
  // The uid a client logged in with; 0 before its login.
  std::uint32_t client_uid(int client) const {
    const auto it = sessions_.find(client);
    return it == sessions_.end() ? 0 : it->second.uid;
  }
  // The RC4 key sent to a client in the key exchange; empty before it.
  std::string link_key(int client) const;
  // Message numbers received from clients, in order (compact voice as 0x10000 + its uri).
  const std::vector<std::uint32_t>& received() const { return received_; }
  std::uint32_t dropped() const { return dropped_; }

 private:
  struct Session {
    bool logged_in = false;
    bool datagram = false;
    std::uint32_t uid = 0, sid = 0;
    std::uint32_t ssid = 0;  // the sub-channel the member is in: where its voice goes and comes from
    std::string link_key;
  };
  void relay(int from, const Bytes& bytes, std::vector<Outgoing>& out) const;
  std::vector<Outgoing> handle_full(int client, const Message& m);

  Options options_;
  std::map<int, Session> sessions_;
  // The sub-channel each member (uid, sid) moved to, kept across its reconnections until it leaves.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> members_;
  std::vector<std::uint32_t> received_;
  std::uint32_t dropped_ = 0;
};

}  // namespace zorva::mediapeer
