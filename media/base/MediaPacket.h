#pragma once

#include <cstdint>
#include <cstring>

#include "media/base/AudioBuffer.h"

// The media packet: a 28-byte header of seven 32-bit words in host order, then one encoded frame
// or payload to the end of the buffer. The recording studio stores these bytes as they are.
namespace zorva::media {

struct media_packet_header {
  std::uint32_t kind;  // bits 16-31: 1 from a full message or the local copy; bits 0-15: mode
  std::uint32_t uid;
  std::uint32_t ssid;  // 0xFFFFFFFF when none
  std::uint32_t seq;
  std::uint32_t stamp;
  std::uint32_t frame_seq;  // 0xFFFFFFFF when the message numbers no frames
  std::uint32_t payload_type;
};
static_assert(sizeof(media_packet_header) == 28);
constexpr std::int32_t kMediaHeaderSize = 28;

constexpr std::uint32_t kKindFullMessage = 0x00010000;
constexpr std::uint32_t kKindLocalCopy = 0x00010002;
constexpr std::uint32_t kPayloadPhoneMessage = 98;

inline media_packet_header packet_header(const audio_buffer* b) {
  media_packet_header h;
  std::memcpy(&h, b->data, sizeof(h));
  return h;
}
inline void set_packet_header(audio_buffer* b, const media_packet_header& h) { std::memcpy(b->data, &h, sizeof(h)); }

}  // namespace zorva::media
