#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mediapeer/PeerWire.h"

// What the simulated members of the local world say: the committed speech file (16-bit mono at
// 22050 Hz) encoded once as Speex narrowband frames of 20 bytes per 20 ms (payload type 21) or, for a
// channel whose codec is AMR-WB, as AMR-WB frames of 41 bytes per 20 ms at 16 kHz (mode 4 in the
// storage format, a ToC byte first; payload type 3), handed out four frames a packet or whole as a
// voice note, and the message a line of their public text travels in.
namespace zorva::mediapeer {

class PeerSpeech {
 public:
  enum class Codec { speex, amrWb };
  static constexpr std::uint32_t kPayloadType = 21;
  static constexpr std::uint32_t kAmrWbPayloadType = 3;
  static constexpr int kFramesPerPacket = 4;
  static constexpr int kFrameBytes = 20;
  static constexpr int kAmrWbFrameBytes = 41;
  static constexpr int kPacketMs = 80;

  // Reads and encodes the file; empty() when it cannot be read.
  explicit PeerSpeech(const std::string& rawPath, Codec codec = Codec::speex);
  bool empty() const { return frames_.empty(); }
  std::uint32_t payload_type() const { return codec_ == Codec::amrWb ? kAmrWbPayloadType : kPayloadType; }
  std::size_t packets() const { return frames_.size() / kFramesPerPacket; }
  // The frames of packet `index`, counted around the end of the speech.
  std::string packet(std::size_t index) const;
  // The whole speech as a voice-note file (".aud"): the 20-byte little-endian header (magic
  // 0xAAAA at 8, version 1, the payload type at 12, the frame size at 14, the duration in ms at 16)
  // and the frames back to back. Empty when there is no speech.
  std::string voice_note() const;

 private:
  void encode_speex(const std::vector<std::int16_t>& source);
  void encode_amr_wb(const std::vector<std::int16_t>& source);

  Codec codec_;
  std::vector<std::string> frames_;
};

// A member's line of public text as the proxy relays it (PChatText: uid, sub-channel and the text
// record with its UTF-16 text).
Bytes chat_text_message(std::uint32_t uid, std::uint32_t ssid, const std::string& utf8, std::uint32_t send_ms);

}  // namespace zorva::mediapeer
