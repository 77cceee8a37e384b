#include "media/protocol/Records.h"

#include <algorithm>
#include <utility>

namespace zorva::media::zorvap {

namespace ps = protocol::session;

void packMessage(std::uint32_t uri, const sox::Marshallable& message, std::string& out) {
  core::Sender sender(uri, message);
  sender.endPack();
  out.append(reinterpret_cast<const char*>(sender.header()), sender.headerSize() + sender.bodySize());
}

namespace {

// Reads one full message of the given number into message. The header must name that message
// and its length must be the bytes given; every field is read within them.
parsed open(const std::uint8_t* data, std::size_t length, std::uint32_t number, sox::Marshallable& message) {
  try {
    core::Request request(data, length);
    request.head();
    if (request.uri >> 8 != number) return parsed::malformed;
    if (request.resCode != core::kResOk) return parsed::refused;
    message.unmarshal(request.reader());
    return parsed::ok;
  } catch (const sox::WireError&) {
    return parsed::malformed;
  }
}

template <std::size_t N>
void write(std::uint32_t number, const std::uint32_t (&fields)[N], std::string& out) {
  protocol::U32Body<N> body;
  for (std::size_t k = 0; k < N; ++k) body.v[k] = fields[k];
  packMessage(uri_of(number), body, out);
}

// Reads a message of N u32 fields; make builds the record from them.
template <std::size_t N, typename Record, typename Make>
parsed read(const std::uint8_t* data, std::size_t length, Record& out, Make make) {
  protocol::U32Body<N> body;
  const parsed result = open(data, length, Record::kNumber, body);
  if (result == parsed::ok) out = make(body.v);
  return result;
}

}  // namespace

void MediaStop::serialTo(std::string& out) const {
  ps::PStopVoice message;
  message.uid = uid;
  message.ssid = ssid;
  packMessage(uri_of(kNumber), message, out);
}

parsed MediaStop::parseFrom(const std::uint8_t* data, std::size_t length, MediaStop& out) {
  ps::PStopVoice message;
  const parsed result = open(data, length, kNumber, message);
  if (result == parsed::ok) out = MediaStop{message.uid, message.ssid};
  return result;
}

void PacketLost::serialTo(std::string& out) const { write(kNumber, {uid, seq}, out); }

parsed PacketLost::parseFrom(const std::uint8_t* data, std::size_t length, PacketLost& out) {
  return read<2>(data, length, out, [](const std::uint32_t* f) { return PacketLost{f[0], f[1]}; });
}

void PacketLost2::serialTo(std::string& out) const { write(kNumber, {requester, uid, count, seq}, out); }

parsed PacketLost2::parseFrom(const std::uint8_t* data, std::size_t length, PacketLost2& out) {
  return read<4>(data, length, out, [](const std::uint32_t* f) { return PacketLost2{f[0], f[3], f[1], f[2]}; });
}

void PacketNotifyNum::serialTo(std::string& out) const {
  write(kNumber, {sent, uid, value_a, value_b, voice_sent}, out);
}

parsed PacketNotifyNum::parseFrom(const std::uint8_t* data, std::size_t length, PacketNotifyNum& out) {
  return read<5>(data, length, out,
                 [](const std::uint32_t* f) { return PacketNotifyNum{f[1], f[0], f[4], f[2], f[3]}; });
}

void RttMeasure::serialTo(std::string& out) const {
  ps::PP2pPing3 message;
  message.sid = sid;
  message.uid = uid;
  message.counter = counter;
  message.flag = 1;
  ps::MeasureValueType value;
  value.rtt_ms = rtt_ms;
  message.values.push_back(value);
  packMessage(uri_of(kNumber), message, out);
}

parsed RttMeasure::parseFrom(const std::uint8_t* data, std::size_t length, RttMeasure& out) {
  ps::PP2pPing3 message;
  const parsed result = open(data, length, kNumber, message);
  if (result != parsed::ok) return result;
  RttMeasure record;
  record.sid = message.sid;
  record.uid = message.uid;
  record.counter = message.counter;
  record.flag = message.flag;
  for (const auto& v : message.values) {
    if (v.rtt_ms <= kLongestRtt) {
      record.rtt_sum += v.rtt_ms;
      ++record.rtt_count;
    }
  }
  out = record;
  return result;
}

void SubChanNotify::serialTo(std::string& out) const { write(kNumber, {uid, sid, from_ssid, to_ssid}, out); }

parsed SubChanNotify::parseFrom(const std::uint8_t* data, std::size_t length, SubChanNotify& out) {
  return read<4>(data, length, out, [](const std::uint32_t* f) { return SubChanNotify{f[0], f[1], f[2], f[3]}; });
}

void SessionPubText::serialTo(std::string& out) const {
  ps::TextChat chat;
  chat.color = color;
  chat.height = height;
  chat.text = text;
  chat.send_ms = send_ms;
  ps::PChatText message;
  message.uid = uid;
  message.ssid = ssid;
  message.text = chat.toString();
  packMessage(uri_of(kNumber), message, out);
}

parsed SessionPubText::parseFrom(const std::uint8_t* data, std::size_t length, SessionPubText& out) {
  ps::PChatText message;
  const parsed result = open(data, length, kNumber, message);
  if (result != parsed::ok) return result;
  try {
    ps::TextChat chat = ps::TextChat::fromString(message.text);
    out.uid = message.uid;
    out.ssid = message.ssid;
    out.text = std::move(chat.text);
    out.send_ms = chat.send_ms;
    out.color = chat.color;
    out.height = chat.height;
  } catch (const sox::WireError&) {
    return parsed::malformed;
  }
  return result;
}

VoicePackect::VoicePackect(std::uint16_t marker_, std::uint16_t payload_type_, std::string& frames_)
    : marker(marker_), payload_type(payload_type_) {
  frames.swap(frames_);
}

SessionVoice::SessionVoice(std::uint16_t marker_, std::uint16_t payload_type_, std::string& frames_,
                           std::uint32_t uid_, std::uint32_t ssid_, std::uint32_t seq_, std::uint32_t stamp_)
    : VoicePackect(marker_, payload_type_, frames_), uid(uid_), ssid(ssid_), seq(seq_), stamp(stamp_) {}

namespace {

// The voice fields of a record into a voice message.
void fillVoice(const SessionVoice& record, ps::PChatVoice& message) {
  ps::VoiceChat voice;
  voice.marker = record.marker;
  voice.payload_type = record.payload_type;
  voice.frames = record.frames;
  message.seq = record.seq;
  message.stamp = record.stamp;
  message.uid = record.uid;
  message.ssid = record.ssid;
  message.voice = voice.toString();
}

}  // namespace

void SessionVoice::serialAs(std::uint32_t number, std::string& out) const {
  ps::PChatVoice message;
  fillVoice(*this, message);
  packMessage(uri_of(number), message, out);
}

void SessionVoice::serialTo(std::string& out) const { serialAs(kNumber, out); }

namespace {

// The voice fields of a read message into the record; the voice record may be empty (no frames).
parsed takeVoice(const ps::PChatVoice& message, SessionVoice& out) {
  try {
    ps::VoiceChat voice = ps::VoiceChat::fromString(message.voice);
    out.marker = voice.marker;
    out.payload_type = voice.payload_type;
    out.frames = std::move(voice.frames);
  } catch (const sox::WireError&) {
    return parsed::malformed;
  }
  out.uid = message.uid;
  out.ssid = message.ssid;
  out.seq = message.seq;
  out.stamp = message.stamp;
  return parsed::ok;
}

}  // namespace

parsed SessionVoice::parseFrom(const std::uint8_t* data, std::size_t length, SessionVoice& out) {
  ps::PChatVoice message;
  const parsed result = open(data, length, kNumber, message);
  return result == parsed::ok ? takeVoice(message, out) : result;
}

void ChatQualityVoice::serialTo(std::string& out) const { serialAs(kNumber, out); }

void ChatQualityVoiceRes::serialTo(std::string& out) const {
  ps::PChatQualityVoiceRes message;
  fillVoice(*this, message);
  message.extra = extra;
  packMessage(uri_of(kNumber), message, out);
}

parsed ChatQualityVoiceRes::parseFrom(const std::uint8_t* data, std::size_t length, ChatQualityVoiceRes& out) {
  ps::PChatQualityVoiceRes message;
  const parsed result = open(data, length, kNumber, message);
  if (result != parsed::ok) return result;
  const parsed voice = takeVoice(message, out);
  if (voice == parsed::ok) out.extra = message.extra;
  return voice;
}

namespace {

// Wipes a credential's bytes when it goes out of scope, however the writing ended.
struct Wipe {
  std::string& bytes;
  ~Wipe() { std::fill(bytes.begin(), bytes.end(), '\0'); }
};

}  // namespace

void ExchangeKey::serialTo(std::string& out) {
  protocol::login::PExchangeKey message;
  message.modulus = std::move(modulus);
  message.exponent = std::move(exponent);
  modulus.clear();
  exponent.clear();
  packMessage(uri_of(kNumber, kServiceLogin), message, out);
}

parsed ExchangeKey::parseFrom(const std::uint8_t* data, std::size_t length, ExchangeKey& out) {
  protocol::login::PExchangeKey message;
  const parsed result = open(data, length, kNumber, message);
  if (result == parsed::ok) out = ExchangeKey{std::move(message.exponent), std::move(message.modulus)};
  return result;
}

void ExchangeKeyRes::serialTo(std::string& out) const {
  protocol::login::PExchangeKeyRes message;
  message.key = key;
  packMessage(uri_of(kNumber), message, out);
}

parsed ExchangeKeyRes::parseFrom(const std::uint8_t* data, std::size_t length, ExchangeKeyRes& out) {
  protocol::login::PExchangeKeyRes message;
  const parsed result = open(data, length, kNumber, message);
  if (result == parsed::ok) out.key = std::move(message.key);
  return result;
}

void LoginMediaProxy::serialTo(std::string& out) const {
  ps::PLoginMediaProxy2 message(sid, uid, cookie, start_ms, reserved, client_flag);
  const Wipe wipe{message.cookie};
  packMessage(uri_of(kNumber), message, out);
}

parsed LoginMediaProxy::parseFrom(const std::uint8_t* data, std::size_t length, LoginMediaProxy& out) {
  ps::PLoginMediaProxy2 message;
  const parsed result = open(data, length, kNumber, message);
  if (result == parsed::ok) {
    out = LoginMediaProxy{message.uid,      message.sid,      message.reserved,
                          std::move(message.cookie), message.start_ms, message.client_flag};
  }
  return result;
}

void LoginMediaProxyRes::serialTo(std::string& out) const { write(kNumber, {first, second}, out); }

parsed LoginMediaProxyRes::parseFrom(const std::uint8_t* data, std::size_t length, LoginMediaProxyRes& out) {
  return read<2>(data, length, out, [](const std::uint32_t* f) { return LoginMediaProxyRes{f[0], f[1]}; });
}

void MediaProxyPing::serialTo(std::string& out) const { write(kNumber, {uid, sid, send_ms, start_ms}, out); }

parsed MediaProxyPing::parseFrom(const std::uint8_t* data, std::size_t length, MediaProxyPing& out) {
  return read<4>(data, length, out, [](const std::uint32_t* f) { return MediaProxyPing{f[0], f[1], f[2], f[3]}; });
}

void MediaProxyPingRes::serialTo(std::string& out) const { write(kNumber, {send_ms, second, third}, out); }

parsed MediaProxyPingRes::parseFrom(const std::uint8_t* data, std::size_t length, MediaProxyPingRes& out) {
  return read<3>(data, length, out, [](const std::uint32_t* f) { return MediaProxyPingRes{f[0], f[1], f[2]}; });
}

void LeaveMediaProxyUdp::serialTo(std::string& out) const { write(kNumber, {uid, sid, start_ms}, out); }

parsed LeaveMediaProxyUdp::parseFrom(const std::uint8_t* data, std::size_t length, LeaveMediaProxyUdp& out) {
  return read<3>(data, length, out, [](const std::uint32_t* f) { return LeaveMediaProxyUdp{f[0], f[1], f[2]}; });
}

void MobileVoiceTextSwitch::serialTo(std::string& out) const {
  ps::PMobileVoiceTextSwitch message;
  message.uid = uid;
  message.voice_on = voice_on != 0;
  message.text_on = text_on != 0;
  message.switch_kind = switch_kind;
  packMessage(uri_of(kNumber), message, out);
}

parsed MobileVoiceTextSwitch::parseFrom(const std::uint8_t* data, std::size_t length, MobileVoiceTextSwitch& out) {
  ps::PMobileVoiceTextSwitch message;
  const parsed result = open(data, length, kNumber, message);
  if (result == parsed::ok) {
    out = MobileVoiceTextSwitch{message.uid, message.voice_on ? std::uint8_t{1} : std::uint8_t{0},
                                message.text_on ? std::uint8_t{1} : std::uint8_t{0}, message.switch_kind};
  }
  return result;
}

void MobileVoiceTextSwitchRes::serialTo(std::string& out) const {
  ps::PMobileVoiceTextSwitchRes message;
  message.voice_on = voice_on != 0;
  message.text_on = text_on != 0;
  packMessage(uri_of(kNumber), message, out);
}

parsed MobileVoiceTextSwitchRes::parseFrom(const std::uint8_t* data, std::size_t length,
                                           MobileVoiceTextSwitchRes& out) {
  ps::PMobileVoiceTextSwitchRes message;
  const parsed result = open(data, length, kNumber, message);
  if (result == parsed::ok) {
    out = MobileVoiceTextSwitchRes{message.voice_on ? std::uint8_t{1} : std::uint8_t{0},
                                   message.text_on ? std::uint8_t{1} : std::uint8_t{0}};
  }
  return result;
}

void ChatQualityVoice2::serialTo(std::string& out) const {
  ps::PChatQualityVoice2 message;
  message.seq = seq;
  message.stamp = stamp;
  message.uid = uid;
  message.ssid = ssid;
  if (block) message.voice = *block;
  packMessage(uri_of(kNumber), message, out);
}

parsed ChatQualityVoice2::parseFrom(const std::uint8_t* data, std::size_t length, ChatQualityVoice2& out) {
  ps::PChatQualityVoice2 message;
  const parsed result = open(data, length, kNumber, message);
  if (result != parsed::ok) return result;
  out.seq = message.seq;
  out.uid = message.uid;
  out.ssid = message.ssid;
  out.stamp = message.stamp;
  if (out.block) *out.block = std::move(message.voice);
  return result;
}

void Opaque::serialTo(std::string& out) const {
  ps::POpaque message;
  message.ssid = ssid;
  message.uid = uid;
  message.third = third;
  message.data = data;
  packMessage(uri_of(kNumber), message, out);
}

parsed Opaque::parseFrom(const std::uint8_t* data, std::size_t length, Opaque& out) {
  std::string bytes;
  ps::POpaque message;
  message.data = &bytes;
  const parsed result = open(data, length, kNumber, message);
  if (result != parsed::ok) return result;
  out.ssid = message.ssid;
  out.uid = message.uid;
  out.third = message.third;
  if (out.data) *out.data = std::move(bytes);
  return result;
}

void MediaParam::serialTo(std::string& out) const {
  ps::PMediaParam message;
  message.a = first;
  message.b = second;
  message.params = params;
  packMessage(uri_of(kNumber), message, out);
}

parsed MediaParam::parseFrom(const std::uint8_t* data, std::size_t length, MediaParam& out) {
  ps::PMediaParam message;
  const parsed result = open(data, length, kNumber, message);
  if (result == parsed::ok) out = MediaParam{message.a, message.b, std::move(message.params)};
  return result;
}

parsed MediaParam::parseFrom(const std::uint8_t* data, std::size_t length, std::uint32_t* out, std::int32_t n,
                             std::int32_t& pairs) {
  pairs = 0;
  MediaParam record;
  const parsed result = parseFrom(data, length, record);
  if (result != parsed::ok) return result;
  for (const auto& [key, value] : record.params) {
    if (pairs >= n / 2) break;
    out[2 * pairs] = key;
    out[2 * pairs + 1] = value;
    ++pairs;
  }
  return result;
}

}  // namespace zorva::media::zorvap
