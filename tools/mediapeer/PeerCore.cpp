#include "tools/mediapeer/PeerCore.h"

#include "tools/mediapeer/PeerKey.h"

namespace zorva::mediapeer {

namespace {

enum : std::uint32_t {
  kExchangeKey = 17,
  kExchangeKeyRes = 135,
  kLogin = 889,
  kLoginRes = 804,
  kPing = 814,
  kPingRes = 815,
  kLeave = 888,
  kSwitch = 20000,
  kSwitchRes = 20001,
  kParams = 14001,
  kDetect = 878,
  kText = 36,
  kStop = 66,
  kVoice = 179,
  kVoiceRes = 180,
  kVoice2 = 279,
  kVoice2Res = 280,
  kResend = 73,
  kResend2 = 88,
  kOpaque = 14002,
  kRttReport = 161,
  kSubChannelChanged = 13301,
  kPhoneMessagePayload = 98,
};

}  // namespace

std::string PeerCore::link_key(int client) const {
  auto it = sessions_.find(client);
  return it == sessions_.end() ? std::string() : it->second.link_key;
}

bool PeerCore::logged_in(int client) const {
  auto it = sessions_.find(client);
  return it != sessions_.end() && it->second.logged_in;
}

// One copy per other user of the sender's sub-channel, on that user's UDP session when it has one.
void PeerCore::relay(int from, const Bytes& bytes, std::vector<Outgoing>& out) const {
  const Session& sender = sessions_.at(from);
  std::map<std::uint32_t, int> target;
  for (const auto& [client, session] : sessions_) {
    if (!session.logged_in || session.sid != sender.sid || session.ssid != sender.ssid || session.uid == sender.uid)
      continue;
    auto it = target.find(session.uid);
    if (it == target.end() || (session.datagram && !sessions_.at(it->second).datagram)) target[session.uid] = client;
  }
  for (const auto& [uid, client] : target) out.push_back({client, bytes});
}

void PeerCore::forget(int client) {
  auto it = sessions_.find(client);
  if (it == sessions_.end()) return;
  const std::uint32_t uid = it->second.uid;
  const bool datagram = it->second.datagram;
  sessions_.erase(it);
  if (datagram) return;
  for (auto s = sessions_.begin(); s != sessions_.end();) {
    s = s->second.datagram && s->second.uid == uid ? sessions_.erase(s) : std::next(s);
  }
}

std::vector<Outgoing> PeerCore::handle(int client, const Bytes& packet, bool datagram) {
  std::vector<Outgoing> out;
  sessions_[client].datagram = datagram;
  if (packet.size() >= 4 && (packet[3] & 0x80)) {
    auto voice = read_client_compact(packet);
    received_.push_back(0x10000u + (packet[0] & 0xFu));
    if (!voice || !logged_in(client)) {
      ++dropped_;
      return out;
    }
    voice->uri = 2;
    voice->uid = sessions_.at(client).uid;
    relay(client, write_proxy_compact(*voice), out);
    return out;
  }
  auto m = read_message(packet);
  if (!m || m->result != 200) {
    ++dropped_;
    return out;
  }
  received_.push_back(m->number);
  return handle_full(client, *m);
}

std::vector<Outgoing> PeerCore::handle_full(int client, const Message& m) {
  std::vector<Outgoing> out;
  Reader r(reinterpret_cast<const std::uint8_t*>(m.body.data()), m.body.size());
  Session& session = sessions_[client];
  switch (m.number) {
    case kExchangeKey: {
      // The only message on the login service; its answer comes on the session service.
      auto modulus = r.str16();
      auto exponent = r.str16();
      if (!exponent || m.service != 4) {
        ++dropped_;
        break;
      }
      const std::string key = random_key(16);
      const std::string sealed = seal_to_client(*modulus, *exponent, key);
      if (sealed.empty()) {
        ++dropped_;
        break;
      }
      session.link_key = key;
      Writer answer;
      answer.str16(sealed);
      out.push_back({client, answer.message(kExchangeKeyRes)});
      break;
    }
    case kLogin: {
      auto uid = r.u32();
      auto sid = r.u32();
      auto reserved = r.u32();
      auto cookie = r.str16();
      auto start = r.u32();
      if (!start || !reserved || !cookie || options_.refuse_logins) {
        ++dropped_;
        break;
      }
      session.logged_in = true;
      session.uid = *uid;
      session.sid = *sid;
      // A member starts in the channel's own room; a link that logs in later (UDP after TCP, or a
      // TCP link again after a reconnection) finds the member where it was.
      const auto member = members_.find({*uid, *sid});
      session.ssid = member == members_.end() ? *sid : member->second;
      Writer answer;
      answer.u32(*sid).u32(*uid);
      out.push_back({client, answer.message(kLoginRes)});
      out.push_back({client, media_param()});
      break;
    }
    case kPing: {
      r.u32();
      r.u32();
      auto sent = r.u32();
      if (!sent) break;
      out.push_back({client, ping_answer(*sent)});
      break;
    }
    case kLeave:
      // Sent on TCP: the user's UDP sessions end, and the member is no longer in the channel.
      for (auto& [other, s] : sessions_) {
        if (s.datagram && s.uid == session.uid) s.logged_in = false;
      }
      members_.erase({session.uid, session.sid});
      break;
    case kSwitch: {
      r.u32();
      auto voice = r.u8();
      auto text = r.u8();
      if (!text) break;
      Writer answer;
      answer.u8(*voice ? 1 : 0).u8(*text ? 1 : 0);
      out.push_back({client, answer.message(kSwitchRes)});
      break;
    }
    case kVoice:
    case kVoice2: {
      auto seq = r.u32();
      auto stamp = r.u32();
      auto uid = r.u32();
      auto ssid = r.u32();
      auto voice = r.str16();
      // Only the logged-in speaker's own voice is relayed.
      if (!voice || !session.logged_in || *uid != session.uid) {
        ++dropped_;
        break;
      }
      Writer relayed;
      relayed.u32(*seq).u32(*stamp).u32(*uid).u32(*ssid).str16(*voice).u32(0);
      relay(client, relayed.message(m.number == kVoice ? kVoiceRes : kVoice2Res), out);
      break;
    }
    case kSubChannelChanged: {
      // The member moved to another sub-channel: every link of the member is there from now on.
      auto uid = r.u32();
      auto sid = r.u32();
      auto from = r.u32();
      auto to = r.u32();
      if (!to || !from || !session.logged_in || *uid != session.uid || *sid != session.sid) {
        ++dropped_;
        break;
      }
      for (auto& [other, s] : sessions_)
        if (s.logged_in && s.uid == session.uid && s.sid == session.sid) s.ssid = *to;
      members_[{session.uid, session.sid}] = *to;
      break;
    }
    case kText:
    case kStop:
    case kOpaque:
    case kRttReport: {
      if (!session.logged_in) break;
      Writer same;
      same.raw(m.body);
      relay(client, same.message(m.number), out);
      break;
    }
    default:
      break;  // statistics, resend requests, detection answers: taken note of only
  }
  return out;
}

Bytes PeerCore::media_param() const {
  Writer w;
  w.u32(0).u32(0).u32(1).u16(0x1001).u32(options_.compact_voice);
  return w.message(kParams);
}

Bytes PeerCore::detect_ping(const std::map<std::uint32_t, std::string>& entries) const {
  Writer w;
  w.u32(1).u32(2).u32(3).u32(4).u32(static_cast<std::uint32_t>(entries.size()));
  for (const auto& [key, value] : entries) w.u32(key).str16(value);
  return w.message(kDetect);
}

Bytes PeerCore::voice_message(std::uint32_t uid, std::uint32_t ssid, std::uint32_t seq, std::uint32_t payload_type,
                              const std::string& frames) const {
  Writer voice;
  voice.u16(0xFFFF).u16(static_cast<std::uint16_t>(payload_type)).str16(frames);
  const Bytes& inner = voice.bytes();
  Writer w;
  w.u32(seq).u32(seq * 10).u32(uid).u32(ssid).str16(std::string(inner.begin(), inner.end())).u32(0);
  return w.message(kVoiceRes);
}

Bytes PeerCore::call_message(std::uint32_t uid, std::uint32_t ssid, std::uint32_t kind, std::uint32_t link_kind) const {
  const std::uint32_t word = ((kind & 0xFF) << 8) | ((link_kind & 0xF) << 4) | 1;
  std::string payload(4, '\0');
  for (int i = 0; i < 4; ++i) payload[static_cast<std::size_t>(i)] = static_cast<char>(word >> (8 * i));
  return voice_message(uid, ssid, 0, kPhoneMessagePayload, payload);
}

Bytes PeerCore::rtt_report(std::uint32_t uid, std::uint32_t sid, std::uint32_t counter, std::uint32_t rtt_ms) const {
  Writer w;
  w.u32(sid).u32(uid).u32(counter).u8(1).u32(1).u32(0).u32(0).u32(rtt_ms);
  return w.message(kRttReport);
}

Bytes PeerCore::ping_answer(std::uint32_t send_ms) const {
  Writer answer;
  answer.u32(send_ms).u32(0).u32(0);
  return answer.message(kPingRes);
}

Bytes PeerCore::resend_request(std::uint32_t seq, std::uint32_t count) const {
  Writer w;
  if (count == 0) {
    w.u32(0).u32(seq);
    return w.message(kResend);
  }
  w.u32(0).u32(0).u32(count).u32(seq);
  return w.message(kResend2);
}

}  // namespace zorva::mediapeer
