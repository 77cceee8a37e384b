#pragma once

#include <cstdint>
#include <string>

#include "media/base/AudioBuffer.h"

// Builders of every packet the client sends on the media link. Each returns a new buffer holding
// exactly the packet's bytes (the caller releases it), or nullptr when it cannot be built.
namespace zorva::media {

// Key exchange: the client's RSA public key as unsigned big-endian bytes. nullptr without a key.
audio_buffer* proto_exchange_key_req(const std::string& modulus, const std::string& exponent);
audio_buffer* proto_login_req(std::uint32_t uid, std::uint32_t sid, std::uint32_t ssid, std::uint32_t start_ms,
                              const void* cookie, std::int32_t cookie_len, std::uint32_t client_flag);
audio_buffer* proto_ping_req(std::uint32_t uid, std::uint32_t sid, std::uint32_t start_ms);
audio_buffer* proto_leave_req(std::uint32_t uid, std::uint32_t sid, std::uint32_t start_ms);
audio_buffer* proto_rtt_req(std::uint32_t uid, std::uint32_t sid, std::uint32_t counter, std::uint32_t rtt_ms);
audio_buffer* proto_statis_req(std::uint32_t uid, std::uint32_t sent, std::uint32_t value_a, std::uint32_t voice_sent,
                               std::uint32_t value_b);
// requester -1: the short resend request (73); otherwise the long one (88) with count 1.
audio_buffer* proto_packet_req(std::int32_t requester, std::uint32_t uid, std::uint32_t seq);
audio_buffer* proto_stop_req(std::uint32_t uid, std::uint32_t ssid);
audio_buffer* proto_subchan_req(std::uint32_t uid, std::uint32_t sid, std::uint32_t from_ssid, std::uint32_t to_ssid);
audio_buffer* proto_media_conf(std::uint32_t uid, std::uint8_t text_on, std::uint8_t voice_on,
                               std::uint32_t switch_kind);
// nullptr when the text converts to nothing.
audio_buffer* proto_pubtext_packet(std::uint32_t uid, std::uint32_t ssid, std::uint32_t send_ms, std::uint32_t color,
                                   std::uint32_t height, const char* utf8_text);
// The answer to a received detection ping (an empty buffer when its result code is not 200,
// nullptr when it cannot be read).
audio_buffer* proto_sigdetect_req(const audio_buffer* ping);

// What the voice builders take: the list of encoded frames (a head that is not itself a frame).
struct voice_frames {
  audio_buffer* head;
  std::int32_t payload_type;
};
struct voice_meta {
  std::uint32_t frame_seq;
  std::int32_t packing_mode;
  std::uint32_t turn;
  std::uint32_t uid, ssid, seq, stamp;
};
// Message 179 (packing mode 0) or 279 (other modes).
audio_buffer* proto_audio_packet(const voice_meta& meta, const voice_frames& frames);
// The compact packet (packing mode other than 0) or message 179; AAC frames are shortened in
// place in both. nullptr for more than 7 frames, a packet past 4095 bytes or an AAC frame
// shorter than its 7-byte header.
audio_buffer* proto_audio_packet2(const voice_meta& meta, const voice_frames& frames);
// The local copy of one own frame for the channel's own receive cache.
audio_buffer* local_stream(std::uint32_t uid, std::uint32_t ssid, std::uint32_t payload_type, const void* frame,
                           std::int32_t length);
// Restarts the local sequence numbers at 2 (for tests).
void local_stream_reset();

// How many times the UDP sender sends a queued packet: 2 for voice, else 1.
int proto_write_count(const audio_buffer* packet);
// Sets the resend mark (bit 5 of the first byte) of a compact packet; returns the packet.
audio_buffer* proto_mark_resend(audio_buffer* packet);

}  // namespace zorva::media
