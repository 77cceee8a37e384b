#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "media/protocol/Wire.h"

// The messages of the media link: key exchange, logins, pings, statistics, resend requests,
// switches, parameters, detection pings, text and voice. Bodies are written in wire order.
namespace zorva::media {

constexpr std::uint32_t kServiceLogin = 4;
constexpr std::uint32_t kServiceSession = 2;
constexpr std::uint32_t uri_of(std::uint32_t number, std::uint32_t service = kServiceSession) {
  return (number << 8) | service;
}

// Message numbers.
enum : std::uint32_t {
  kMsgExchangeKey = 17,
  kMsgExchangeKeyRes = 135,
  kMsgLogin = 889,
  kMsgLoginRes = 804,
  kMsgPing = 814,
  kMsgPingRes = 815,
  kMsgLeaveUdp = 888,
  kMsgRttReport = 161,
  kMsgStopVoice = 66,
  kMsgResend = 73,
  kMsgResend2 = 88,
  kMsgStatistics = 862,
  kMsgSubChannelChanged = 13301,
  kMsgSwitch = 20000,
  kMsgSwitchRes = 20001,
  kMsgMediaParam = 14001,
  kMsgOpaque = 14002,
  kMsgSignalDetectPing = 878,
  kMsgMediaDetectPing = 879,
  kMsgChatText = 36,
  kMsgChatVoice = 38,
  kMsgQualityVoice = 179,
  kMsgQualityVoiceRes = 180,
  kMsgQualityVoice2 = 279,
  kMsgQualityVoice2Res = 280,
};

// The length of the RC4 key that the proxy's key exchange answer carries.
constexpr std::size_t kLinkKeyBytes = 16;

// The parameter key of compact voice in the proxy's parameters.
constexpr std::uint16_t kParamCompactVoice = 0x1001;

}  // namespace zorva::media

namespace zorva::media::protocol {

using sox::Marshallable;
using sox::Pack;
using sox::Unpack;

// A record of plain u32 fields in wire order.
template <std::size_t N>
struct U32Body : Marshallable {
  std::uint32_t v[N] = {};
  void marshal(Pack& pk) const override {
    for (auto x : v) pk.push_uint32(x);
  }
  void unmarshal(const Unpack& up) override {
    for (auto& x : v) x = up.pop_uint32();
  }
};

struct FONT {
  std::uint32_t value = 0;
  // The system's constructor takes the word Arial as a zero-terminated byte string of its
  // UTF-16LE form, so the name on the wire is the single byte 'A'; peers have always seen that.
  std::string name = "A";
};

}  // namespace zorva::media::protocol

namespace zorva::media::protocol::login {

struct PExchangeKey : Marshallable {
  std::string modulus, exponent;
  void marshal(Pack& pk) const override { pk.push_varstr(modulus).push_varstr(exponent); }
  void unmarshal(const Unpack& up) override { up >> modulus >> exponent; }
};

struct PExchangeKeyRes : Marshallable {
  std::string key;
  void marshal(Pack& pk) const override { pk.push_varstr(key); }
  void unmarshal(const Unpack& up) override { up >> key; }
};

}  // namespace zorva::media::protocol::login

namespace zorva::media::protocol::session {

struct PLoginMediaProxy : Marshallable {
  std::uint32_t uid = 0, sid = 0, reserved = 0;
  std::string cookie;
  std::uint32_t start_ms = 0, client_flag = 0;
  PLoginMediaProxy() = default;
  PLoginMediaProxy(std::uint32_t sid_, std::uint32_t uid_, std::string cookie_, std::uint32_t start, std::uint32_t res,
                   std::uint32_t flag)
      : uid(uid_), sid(sid_), reserved(res), cookie(std::move(cookie_)), start_ms(start), client_flag(flag) {}
  void marshal(Pack& pk) const override;
  // client_flag is optional on reading: read only when four or more bytes are left.
  void unmarshal(const Unpack& up) override;
};
struct PLoginMediaProxy2 : PLoginMediaProxy {
  using PLoginMediaProxy::PLoginMediaProxy;
};

// Two u32, not interpreted: the arrival is what counts.
struct PLoginMediaProxyRes : U32Body<2> {};
// uid, sid, send_ms, start_ms
struct PMediaProxyPing : U32Body<4> {};
// send_ms, two more u32
struct PMediaProxyPingRes : U32Body<3> {};
// uid, sid, start_ms
struct PLeaveMediaProxyUdp : U32Body<3> {};

struct MeasureValueType : Marshallable {
  std::uint64_t reserved = 0;
  std::uint32_t rtt_ms = 0;
  void marshal(Pack& pk) const override { pk.push_uint64(reserved).push_uint32(rtt_ms); }
  void unmarshal(const Unpack& up) override {
    reserved = up.pop_uint64();
    rtt_ms = up.pop_uint32();
  }
};

struct PP2pPing3 : Marshallable {
  std::uint32_t sid = 0, uid = 0, counter = 0;
  std::uint8_t flag = 0;
  std::vector<MeasureValueType> values;
  void marshal(Pack& pk) const override;
  void unmarshal(const Unpack& up) override;
};

struct PStopVoice : sox::Voidmable {
  std::uint32_t uid = 0, ssid = 0;
  void marshal(Pack& pk) const override { pk.push_uint32(uid).push_uint32(ssid); }
  void unmarshal(const Unpack& up) override {
    uid = up.pop_uint32();
    ssid = up.pop_uint32();
  }
};

// uid, seq
struct PReSendVoice : U32Body<2> {};
// requester, uid, count, seq
struct PReSendVoice2 : U32Body<4> {};
// sent, uid, value_a, value_b, voice_sent
struct PNotifyVoicePkgNum2 : U32Body<5> {};
// uid, sid, from_ssid, to_ssid
struct PNotifyMPSubChannelChanged : U32Body<4> {};

struct PMobileVoiceTextSwitch : Marshallable {
  std::uint32_t uid = 0;
  bool voice_on = false, text_on = false;
  std::uint32_t switch_kind = 0;
  void marshal(Pack& pk) const override {
    pk.push_uint32(uid).push_bool(voice_on).push_bool(text_on).push_uint32(switch_kind);
  }
  void unmarshal(const Unpack& up) override {
    uid = up.pop_uint32();
    voice_on = up.pop_bool();
    text_on = up.pop_bool();
    switch_kind = up.pop_uint32();
  }
};

struct PMobileVoiceTextSwitchRes : Marshallable {
  bool voice_on = false, text_on = false;
  void marshal(Pack& pk) const override { pk.push_bool(voice_on).push_bool(text_on); }
  void unmarshal(const Unpack& up) override {
    voice_on = up.pop_bool();
    text_on = up.pop_bool();
  }
};

struct PMediaParam : Marshallable {
  std::uint32_t a = 0, b = 0;
  std::map<std::uint16_t, std::uint32_t> params;
  void marshal(Pack& pk) const override {
    pk.push_uint32(a).push_uint32(b);
    sox::marshal_container(pk, params);
  }
  void unmarshal(const Unpack& up) override {
    a = up.pop_uint32();
    b = up.pop_uint32();
    sox::unmarshal_container(up, params);
  }
};

struct POpaque : Marshallable {
  std::uint32_t uid = 0, third = 0, ssid = 0;
  std::string* data = nullptr;  // caller-owned
  void marshal(Pack& pk) const override;
  void unmarshal(const Unpack& up) override;
};

struct PSignalProxyDetectPing : Marshallable {
  std::uint32_t a = 0, b = 0, c = 0, d = 0;
  std::map<std::uint32_t, std::string> entries;
  PSignalProxyDetectPing() = default;
  PSignalProxyDetectPing(std::uint32_t a_, std::uint32_t b_, std::uint32_t c_, std::uint32_t d_)
      : a(a_), b(b_), c(c_), d(d_) {}
  void marshal(Pack& pk) const override {
    pk.push_uint32(a).push_uint32(b).push_uint32(c).push_uint32(d);
    sox::marshal_container(pk, entries);
  }
  void unmarshal(const Unpack& up) override {
    a = up.pop_uint32();
    b = up.pop_uint32();
    c = up.pop_uint32();
    d = up.pop_uint32();
    sox::unmarshal_container(up, entries);
  }
};
struct PMediaProxyDetectPing : PSignalProxyDetectPing {
  using PSignalProxyDetectPing::PSignalProxyDetectPing;
};

struct PChatText : Marshallable {
  std::uint32_t uid = 0, ssid = 0;
  std::string text;  // a serialised TextChat
  void marshal(Pack& pk) const override { pk.push_uint32(uid).push_uint32(ssid).push_varstr(text); }
  void unmarshal(const Unpack& up) override {
    uid = up.pop_uint32();
    ssid = up.pop_uint32();
    up >> text;
  }
};

struct PPartChatVoice : Marshallable {
  std::uint32_t seq = 0, stamp = 0;
  void marshal(Pack& pk) const override { pk.push_uint32(seq).push_uint32(stamp); }
  void unmarshal(const Unpack& up) override {
    seq = up.pop_uint32();
    stamp = up.pop_uint32();
  }
};

struct PChatVoice : PPartChatVoice {
  std::uint32_t uid = 0, ssid = 0;
  std::string voice;
  void marshal(Pack& pk) const override {
    PPartChatVoice::marshal(pk);
    pk.push_uint32(uid).push_uint32(ssid).push_varstr(voice);
  }
  void unmarshal(const Unpack& up) override {
    PPartChatVoice::unmarshal(up);
    uid = up.pop_uint32();
    ssid = up.pop_uint32();
    up >> voice;
  }
};
struct PChatQualityVoice : PChatVoice {};
struct PChatQualityVoice2 : PChatVoice {};
struct PChatQualityVoiceRes : PChatQualityVoice {
  std::uint32_t extra = 0;
  void marshal(Pack& pk) const override {
    PChatVoice::marshal(pk);
    pk.push_uint32(extra);
  }
  void unmarshal(const Unpack& up) override {
    PChatVoice::unmarshal(up);
    extra = up.pop_uint32();
  }
};

struct VoiceChat : Marshallable {
  std::uint16_t marker = 0, payload_type = 0;
  std::string frames;
  void marshal(Pack& pk) const override { pk.push_uint16(marker).push_uint16(payload_type).push_varstr(frames); }
  void unmarshal(const Unpack& up) override {
    marker = up.pop_uint16();
    payload_type = up.pop_uint16();
    up >> frames;
  }
  std::string toString() const;
  static VoiceChat fromString(const std::string& bytes);
};

struct TextChatFormat : Marshallable {
  FONT font;
  std::uint32_t color = 0, height = 0;
  void marshal(Pack& pk) const override {
    pk.push_uint32(font.value).push_varstr32(font.name).push_uint32(color).push_uint32(height);
  }
  void unmarshal(const Unpack& up) override {
    font.value = up.pop_uint32();
    font.name = up.pop_varstr32();
    color = up.pop_uint32();
    height = up.pop_uint32();
  }
};

struct TextChat : TextChatFormat {
  std::string text;  // UTF-16LE
  std::uint32_t send_ms = 0;
  void marshal(Pack& pk) const override {
    TextChatFormat::marshal(pk);
    pk.push_varstr32(text).push_uint32(send_ms);
  }
  void unmarshal(const Unpack& up) override {
    TextChatFormat::unmarshal(up);
    text = up.pop_varstr32();
    send_ms = up.pop_uint32();
  }
  std::string toString() const;
  // Throws WireError on bytes that do not hold a whole record (an empty string included).
  static TextChat fromString(const std::string& bytes);
};

// The marshal output of a record as raw bytes.
std::string to_bytes(const Marshallable& record);

}  // namespace zorva::media::protocol::session
