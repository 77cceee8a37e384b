#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "media/protocol/Messages.h"

// The packet records of the media link: each plain record writes its full message (header and
// body) with serialTo and reads one back with parseFrom. The builders fill a record and let it
// write the packet; the decoder reads full messages into records and lays them out for the
// channel. Only records travel between the channel and the message classes.
namespace zorva::media::zorvap {

// Appends one full message (header and body) to out: the road every record writes by.
void packMessage(std::uint32_t uri, const sox::Marshallable& message, std::string& out);

// What parseFrom found. Only ok fills the record; refused is a result code other than 200 (the
// channel breaks the link); malformed is a header or body cut short or lengths that do not add
// up, read within the given bytes only.
enum class parsed { ok, refused, malformed };

// The stop of a speaker's voice: message 66.
struct MediaStop {
  std::uint32_t uid = 0, ssid = 0;
  static constexpr std::uint32_t kNumber = kMsgStopVoice;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, MediaStop& out);
  bool operator==(const MediaStop&) const = default;
};

// The short resend request: message 73.
struct PacketLost {
  std::uint32_t uid = 0, seq = 0;
  static constexpr std::uint32_t kNumber = kMsgResend;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, PacketLost& out);
  bool operator==(const PacketLost&) const = default;
};

// The long resend request: message 88 (requester, uid, count, seq on the wire); a request the
// client writes asks for one packet.
struct PacketLost2 {
  std::uint32_t requester = 0, seq = 0, uid = 0, count = 1;
  static constexpr std::uint32_t kNumber = kMsgResend2;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, PacketLost2& out);
  bool operator==(const PacketLost2&) const = default;
};

// The packet counts: message 862 (sent, uid, value_a, value_b, voice_sent on the wire).
struct PacketNotifyNum {
  std::uint32_t uid = 0, sent = 0, voice_sent = 0, value_a = 0, value_b = 0;
  static constexpr std::uint32_t kNumber = kMsgStatistics;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, PacketNotifyNum& out);
  bool operator==(const PacketNotifyNum&) const = default;
};

// The round-trip report: message 161. The client writes one value, rtt_ms, with flag 1; a read
// report gives the sum and the count of its values of at most 4999 ms (longer ones are lost
// measurements) and its flag.
struct RttMeasure {
  std::uint32_t sid = 0, uid = 0, counter = 0, rtt_ms = 0;
  std::uint32_t rtt_sum = 0, rtt_count = 0, flag = 1;
  static constexpr std::uint32_t kNumber = kMsgRttReport;
  static constexpr std::uint32_t kLongestRtt = 4999;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, RttMeasure& out);
  bool operator==(const RttMeasure&) const = default;
};

// The move to another sub-channel: message 13301.
struct SubChanNotify {
  std::uint32_t uid = 0, sid = 0, from_ssid = 0, to_ssid = 0;
  static constexpr std::uint32_t kNumber = kMsgSubChannelChanged;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, SubChanNotify& out);
  bool operator==(const SubChanNotify&) const = default;
};

// A public text line: message 36, whose text field is a serialised text record (the font's
// defaults, color, height, the UTF-16LE text and send_ms). A text record that is empty or cut
// short is malformed.
struct SessionPubText {
  std::uint32_t uid = 0, ssid = 0;
  std::string text;  // UTF-16LE
  std::uint32_t send_ms = 0, color = 0, height = 0;
  static constexpr std::uint32_t kNumber = kMsgChatText;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, SessionPubText& out);
  bool operator==(const SessionPubText&) const = default;
};

// The voice record inside a voice message: marker, payload type and the frames.
struct VoicePackect {
  std::uint16_t marker = 0, payload_type = 0;
  std::string frames;
  VoicePackect() = default;
  // Takes the frames by swapping them in: the caller's string is left empty.
  VoicePackect(std::uint16_t marker_, std::uint16_t payload_type_, std::string& frames_);
  bool operator==(const VoicePackect&) const = default;
};

// A speaker's voice as one message: message 38 (the frames of one packet, no frame numbers).
struct SessionVoice : VoicePackect {
  std::uint32_t uid = 0, ssid = 0, seq = 0, stamp = 0;
  static constexpr std::uint32_t kNumber = kMsgChatVoice;
  SessionVoice() = default;
  SessionVoice(std::uint16_t marker_, std::uint16_t payload_type_, std::string& frames_, std::uint32_t uid_,
               std::uint32_t ssid_, std::uint32_t seq_, std::uint32_t stamp_);
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, SessionVoice& out);
  bool operator==(const SessionVoice&) const = default;

 protected:
  void serialAs(std::uint32_t number, std::string& out) const;
};

// The client's own voice in packing mode 0: message 179, laid out as message 38.
struct ChatQualityVoice : SessionVoice {
  static constexpr std::uint32_t kNumber = kMsgQualityVoice;
  using SessionVoice::SessionVoice;
  void serialTo(std::string& out) const;
};

// The proxy's form of message 179: message 180, with one more word after the voice.
struct ChatQualityVoiceRes : SessionVoice {
  std::uint32_t extra = 0;
  static constexpr std::uint32_t kNumber = kMsgQualityVoiceRes;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, ChatQualityVoiceRes& out);
  bool operator==(const ChatQualityVoiceRes&) const = default;
};

// The client's RSA public key, unsigned big-endian bytes: message 17 on the login service.
// Writing moves the strings into the message, so the record is empty afterwards.
struct ExchangeKey {
  std::string exponent, modulus;
  static constexpr std::uint32_t kNumber = kMsgExchangeKey;
  void serialTo(std::string& out);
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, ExchangeKey& out);
  bool operator==(const ExchangeKey&) const = default;
};

// The proxy's answer to the key exchange: message 135, the link key sealed with the client's
// public key.
struct ExchangeKeyRes {
  std::string key;
  static constexpr std::uint32_t kNumber = kMsgExchangeKeyRes;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, ExchangeKeyRes& out);
  bool operator==(const ExchangeKeyRes&) const = default;
};

// The login on the media proxy: message 889. The cookie is a credential: the message's copy of
// it is wiped once written.
struct LoginMediaProxy {
  std::uint32_t uid = 0, sid = 0, reserved = 0;
  std::string cookie;
  std::uint32_t start_ms = 0, client_flag = 0;
  static constexpr std::uint32_t kNumber = kMsgLogin;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, LoginMediaProxy& out);
  bool operator==(const LoginMediaProxy&) const = default;
};

// The proxy's answer to the login: message 804, two words that are not interpreted (its arrival
// is what counts).
struct LoginMediaProxyRes {
  std::uint32_t first = 0, second = 0;
  static constexpr std::uint32_t kNumber = kMsgLoginRes;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, LoginMediaProxyRes& out);
  bool operator==(const LoginMediaProxyRes&) const = default;
};

// The keep-alive ping: message 814.
struct MediaProxyPing {
  std::uint32_t uid = 0, sid = 0, send_ms = 0, start_ms = 0;
  static constexpr std::uint32_t kNumber = kMsgPing;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, MediaProxyPing& out);
  bool operator==(const MediaProxyPing&) const = default;
};

// The proxy's answer to a ping: message 815, the ping's send_ms and two more words.
struct MediaProxyPingRes {
  std::uint32_t send_ms = 0, second = 0, third = 0;
  static constexpr std::uint32_t kNumber = kMsgPingRes;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, MediaProxyPingRes& out);
  bool operator==(const MediaProxyPingRes&) const = default;
};

// The leave of the UDP link: message 888.
struct LeaveMediaProxyUdp {
  std::uint32_t uid = 0, sid = 0, start_ms = 0;
  static constexpr std::uint32_t kNumber = kMsgLeaveUdp;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, LeaveMediaProxyUdp& out);
  bool operator==(const LeaveMediaProxyUdp&) const = default;
};

// Which of voice and text the client takes: message 20000 (each switch one byte, 0 or 1 on the
// wire).
struct MobileVoiceTextSwitch {
  std::uint32_t uid = 0;
  std::uint8_t voice_on = 0, text_on = 0;
  std::uint32_t switch_kind = 0;
  static constexpr std::uint32_t kNumber = kMsgSwitch;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, MobileVoiceTextSwitch& out);
  bool operator==(const MobileVoiceTextSwitch&) const = default;
};

// The proxy's answer to the switch: message 20001, what it now sends (0 or 1 each).
struct MobileVoiceTextSwitchRes {
  std::uint8_t voice_on = 0, text_on = 0;
  static constexpr std::uint32_t kNumber = kMsgSwitchRes;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, MobileVoiceTextSwitchRes& out);
  bool operator==(const MobileVoiceTextSwitchRes&) const = default;
};

// The client's own voice in the other packing modes: message 279, whose voice is the frame
// block. The block belongs to the caller: serialTo writes it (none writes an empty voice),
// parseFrom fills it when one is given.
struct ChatQualityVoice2 {
  std::uint32_t seq = 0, uid = 0, ssid = 0, stamp = 0;
  std::string* block = nullptr;
  static constexpr std::uint32_t kNumber = kMsgQualityVoice2;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, ChatQualityVoice2& out);
};

// A call's signalling word and the like: message 14002. The data belong to the caller: serialTo
// writes them (none writes an empty string), parseFrom fills them when a string is given.
struct Opaque {
  std::uint32_t ssid = 0, uid = 0, third = 0;
  std::string* data = nullptr;
  static constexpr std::uint32_t kNumber = kMsgOpaque;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, Opaque& out);
};

// The proxy's parameters: message 14001, two words and a map of 16-bit keys to values.
struct MediaParam {
  std::uint32_t first = 0, second = 0;
  std::map<std::uint16_t, std::uint32_t> params;
  static constexpr std::uint32_t kNumber = kMsgMediaParam;
  void serialTo(std::string& out) const;
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, MediaParam& out);
  // The parameters as key, value, key, value... in ascending key order into out, at most n / 2
  // pairs; pairs receives how many were written. Nothing is written unless the result is ok.
  static parsed parseFrom(const std::uint8_t* data, std::size_t length, std::uint32_t* out, std::int32_t n,
                          std::int32_t& pairs);
  bool operator==(const MediaParam&) const = default;
};

}  // namespace zorva::media::zorvap
