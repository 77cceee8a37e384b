#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "media/base/AudioBuffer.h"

// The decoder of every packet read from the media link.
namespace zorva::media {

// Opens the key-exchange answer with the channel's RSA private key (PKCS#1 v1.5); nullopt when
// decryption fails.
using key_opener = std::function<std::optional<std::string>(const std::string& sealed)>;

// What the caller learns besides the buffer.
enum class unpack_status {
  ok,         // a new buffer (or the received one for 14001 and 878)
  unknown,    // a kind the client does not handle; dropped quietly, uri -1
  malformed,  // too short, fields past the end, no frames, lengths that disagree; dropped, uri -1
  failed,     // result code not 200, frames that do not add up, key not opened, no memory; uri kept
};

// Decodes one received packet. uri receives the message number (the header's uri shifted right
// by 8) or, for a compact packet, its 4-bit uri. Returns a buffer or nullptr as described above;
// voice comes out as media packets, several frames as a chain closed through an empty buffer.
// Malformed input never ends the process and is never read past its length.
audio_buffer* proto_packet_unpack(audio_buffer* packet, std::int32_t* uri, const key_opener* opener = nullptr,
                                  unpack_status* status = nullptr);

// Length of one frame of a multi-frame packet, or -1.
std::int32_t proto_frame_length(std::int32_t payload_type, const std::uint8_t* bytes, std::int32_t count);

// Reads the proxy's parameters (message 14001) into out as key, value pairs in ascending key
// order, at most n / 2 pairs; nothing when its result code is not 200 or it cannot be read.
// Returns the number of pairs written; the message stays the caller's.
std::int32_t proto_media_param(const audio_buffer* message, std::uint32_t* out, std::int32_t n);

// The largest packet the link carries: a 64 KiB string field and the fields around it.
constexpr std::int32_t kMaxLinkPacket = 65536 + 1024;

// The length of the packet that starts a byte stream (the TCP link), from its first four bytes:
// bits 4-15 of a compact packet's first word, else the full message's length. -1 when that
// length is shorter than the packet's own first part or longer than kMaxLinkPacket: the stream
// cannot be framed any further and the link must be broken.
std::int32_t proto_stream_packet_length(const std::uint8_t first_word[4]);

// Packets dropped as malformed since the process started.
std::uint64_t proto_malformed_count();

}  // namespace zorva::media
