#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/protocol/Messages.h"

// The packet records of the media link: each plain record writes its full message (header and
// body) with serialTo and reads one back with parseFrom. The builders fill a record and let it
// write the packet; the decoder reads full messages into records and lays them out for the
// channel. Only records travel between the channel and the message classes.
namespace zorva::media::zorvap {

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

}  // namespace zorva::media::zorvap
