#include "media/protocol/Builders.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/base/MediaPacket.h"
#include "media/base/TrackedAlloc.h"
#include "media/protocol/Messages.h"
#include "media/protocol/Records.h"
#include "media/protocol/Utf16.h"

namespace zorva::media {

namespace ps = protocol::session;

namespace {

std::atomic<std::uint32_t> g_local_seq{2};

audio_buffer* to_buffer(const std::string& bytes) {
  audio_buffer* b = buf_alloc2(static_cast<std::int32_t>(bytes.size()));
  if (b && !bytes.empty()) std::memcpy(b->data, bytes.data(), bytes.size());
  return b;
}

// Lets a packet record write its message into a new buffer; nullptr when a field cannot be written.
template <typename Record>
audio_buffer* build_record(Record&& record) {
  std::string bytes;
  try {
    record.serialTo(bytes);
  } catch (const sox::WireError& error) {
    media_log("cannot build message %u: %s", std::remove_cvref_t<Record>::kNumber, error.what());
    return nullptr;
  }
  return to_buffer(bytes);
}

void put_le16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

constexpr std::int32_t kPayloadAac = 1;
constexpr std::int32_t kAdtsHeader = 7;
constexpr std::int32_t kAacCut = 5;

// Cuts the first five bytes of each AAC frame's header and writes the shortened length into
// the two that remain. False (nothing changed) when a frame is shorter than its header.
bool shorten_aac(const voice_frames& frames) {
  if (frames.payload_type != kPayloadAac) return true;
  for (audio_buffer* f = frames.head->next; f != frames.head; f = f->next) {
    if (f->length < kAdtsHeader) return false;
  }
  for (audio_buffer* f = frames.head->next; f != frames.head; f = f->next) {
    f->data += kAacCut;
    f->length -= kAacCut;
    f->data[0] = static_cast<std::uint8_t>(f->length & 0xFF);
    f->data[1] = static_cast<std::uint8_t>((f->length >> 8) & 0xFF);
  }
  return true;
}

audio_buffer* message_179(const voice_meta& meta, const voice_frames& frames) {
  std::string joined;
  for (const audio_buffer* f = frames.head->next; f != frames.head; f = f->next) {
    joined.append(reinterpret_cast<const char*>(f->data), static_cast<std::size_t>(f->length));
  }
  const zorvap::ChatQualityVoice record(0xFFFF, static_cast<std::uint16_t>(frames.payload_type), joined, meta.uid,
                                        meta.ssid, meta.seq, meta.stamp);
  return build_record(record);
}

// The frames as the frame block and the compact packet carry them: an index byte before each.
void append_indexed_frames(std::string& out, const voice_meta& meta, const voice_frames& frames) {
  std::uint32_t index = 0;
  const std::uint32_t step = meta.packing_mode == 1 ? 2 : 1;
  for (const audio_buffer* f = frames.head->next; f != frames.head; f = f->next) {
    out.push_back(static_cast<char>(index & 0xFF));
    out.append(reinterpret_cast<const char*>(f->data), static_cast<std::size_t>(f->length));
    index += step;
  }
}

void count_frames(const voice_frames& frames, std::uint32_t& count, std::uint64_t& sum) {
  count = 0;
  sum = 0;
  for (const audio_buffer* f = frames.head->next; f != frames.head; f = f->next) {
    ++count;
    sum += static_cast<std::uint64_t>(f->length);
  }
}

bool is_compact(const audio_buffer* packet) { return packet->length >= 4 && (packet->data[3] & 0x80) != 0; }

std::uint32_t full_message_number(const audio_buffer* packet) {
  if (packet->length < 8) return 0;
  std::uint32_t uri;
  std::memcpy(&uri, packet->data + 4, 4);
  return uri >> 8;  // the wire is little-endian, as is every host this client runs on
}

}  // namespace

audio_buffer* proto_exchange_key_req(const std::string& modulus, const std::string& exponent) {
  if (modulus.empty() || exponent.empty()) return nullptr;
  return build_record(zorvap::ExchangeKey{exponent, modulus});
}

audio_buffer* proto_login_req(std::uint32_t uid, std::uint32_t sid, std::uint32_t, std::uint32_t start_ms,
                              const void* cookie, std::int32_t cookie_len, std::uint32_t client_flag) {
  zorvap::LoginMediaProxy record;
  record.uid = uid;
  record.sid = sid;
  record.reserved = 0;
  if (cookie && cookie_len > 0) {
    record.cookie.assign(static_cast<const char*>(cookie), static_cast<std::size_t>(cookie_len));
  }
  record.start_ms = start_ms;
  record.client_flag = client_flag;
  audio_buffer* b = build_record(record);
  std::fill(record.cookie.begin(), record.cookie.end(), '\0');  // the cookie is a credential
  return b;
}

audio_buffer* proto_ping_req(std::uint32_t uid, std::uint32_t sid, std::uint32_t start_ms) {
  return build_record(zorvap::MediaProxyPing{uid, sid, now(), start_ms});
}

audio_buffer* proto_leave_req(std::uint32_t uid, std::uint32_t sid, std::uint32_t start_ms) {
  return build_record(zorvap::LeaveMediaProxyUdp{uid, sid, start_ms});
}

audio_buffer* proto_rtt_req(std::uint32_t uid, std::uint32_t sid, std::uint32_t counter, std::uint32_t rtt_ms) {
  zorvap::RttMeasure record;
  record.sid = sid;
  record.uid = uid;
  record.counter = counter;
  record.rtt_ms = rtt_ms;
  return build_record(record);
}

audio_buffer* proto_statis_req(std::uint32_t uid, std::uint32_t sent, std::uint32_t value_a, std::uint32_t voice_sent,
                               std::uint32_t value_b) {
  return build_record(zorvap::PacketNotifyNum{uid, sent, voice_sent, value_a, value_b});
}

audio_buffer* proto_packet_req(std::int32_t requester, std::uint32_t uid, std::uint32_t seq) {
  if (requester == -1) return build_record(zorvap::PacketLost{uid, seq});
  return build_record(zorvap::PacketLost2{static_cast<std::uint32_t>(requester), seq, uid, 1});
}

audio_buffer* proto_stop_req(std::uint32_t uid, std::uint32_t ssid) {
  return build_record(zorvap::MediaStop{uid, ssid});
}

audio_buffer* proto_subchan_req(std::uint32_t uid, std::uint32_t sid, std::uint32_t from_ssid, std::uint32_t to_ssid) {
  return build_record(zorvap::SubChanNotify{uid, sid, from_ssid, to_ssid});
}

audio_buffer* proto_media_conf(std::uint32_t uid, std::uint8_t text_on, std::uint8_t voice_on,
                               std::uint32_t switch_kind) {
  return build_record(zorvap::MobileVoiceTextSwitch{uid, voice_on, text_on, switch_kind});
}

audio_buffer* proto_pubtext_packet(std::uint32_t uid, std::uint32_t ssid, std::uint32_t send_ms, std::uint32_t color,
                                   std::uint32_t height, const char* utf8_text) {
  std::uint8_t* utf16 = nullptr;
  const std::int32_t bytes = utf16_le_from_utf8(utf8_text, &utf16);
  if (bytes < 1) return nullptr;
  zorvap::SessionPubText record;
  record.uid = uid;
  record.ssid = ssid;
  record.text.assign(reinterpret_cast<const char*>(utf16), static_cast<std::size_t>(bytes));
  record.send_ms = send_ms;
  record.color = color;
  record.height = height;
  debug_free(utf16);
  return build_record(record);
}

audio_buffer* proto_sigdetect_req(const audio_buffer* ping) {
  media_log("%s get called ", "proto_sigdetect_req");
  std::string bytes;
  try {
    core::Request request(ping->data, static_cast<std::size_t>(ping->length));
    request.head();
    if (request.resCode == core::kResOk) {
      ps::PMediaProxyDetectPing message;
      message.unmarshal(request.reader());
      for (auto it = message.entries.begin(); it != message.entries.end();) {
        it = it->first != 0 ? message.entries.erase(it) : std::next(it);
      }
      zorvap::packMessage(uri_of(kMsgMediaDetectPing), message, bytes);
    }
  } catch (const sox::WireError& error) {
    media_log("malformed detection ping dropped: %s", error.what());
    return nullptr;
  }
  return to_buffer(bytes);
}

audio_buffer* proto_audio_packet(const voice_meta& meta, const voice_frames& frames) {
  if (meta.packing_mode == 0) return message_179(meta, frames);
  std::uint32_t count;
  std::uint64_t sum;
  count_frames(frames, count, sum);
  if (count > 255 || count + sum > 0xFFFF) return nullptr;
  std::string block;
  put_le32(block, (meta.turn & 0xFF) | (count << 8) | (static_cast<std::uint32_t>(frames.payload_type) << 16));
  put_le32(block, meta.frame_seq);
  put_le16(block, static_cast<std::uint32_t>(count + sum));
  append_indexed_frames(block, meta, frames);
  return build_record(zorvap::ChatQualityVoice2{meta.seq, meta.uid, meta.ssid, meta.stamp, &block});
}

audio_buffer* proto_audio_packet2(const voice_meta& meta, const voice_frames& frames) {
  std::uint32_t count;
  std::uint64_t sum;
  count_frames(frames, count, sum);
  if (meta.packing_mode != 0) {
    const bool aac = frames.payload_type == kPayloadAac;
    const std::uint64_t total = 22 + count + sum - (aac ? std::uint64_t{kAacCut} * count : 0);
    if (count > 7 || total > 0xFFF) return nullptr;
    if (!shorten_aac(frames)) return nullptr;
    std::string out;
    const std::uint32_t first = 0xA8000001u | static_cast<std::uint32_t>((total & 0xFFF) << 4) |
                                (((count << 5) | (meta.packing_mode == 1 ? 1u : 0u)) << 16);
    put_le32(out, first);
    put_le32(out, meta.seq);
    put_le32(out, meta.stamp);
    put_le32(out, meta.ssid);
    out.push_back(static_cast<char>(meta.turn & 0xFF));
    out.push_back(static_cast<char>(frames.payload_type & 0xFF));
    put_le32(out, meta.frame_seq);
    append_indexed_frames(out, meta, frames);
    return to_buffer(out);
  }
  if (!shorten_aac(frames)) return nullptr;
  return message_179(meta, frames);
}

audio_buffer* local_stream(std::uint32_t uid, std::uint32_t ssid, std::uint32_t payload_type, const void* frame,
                           std::int32_t length) {
  if (length < 0) return nullptr;
  audio_buffer* b = buf_alloc2(kMediaHeaderSize + length);
  if (!b) return nullptr;
  const std::uint32_t seq = g_local_seq.fetch_add(2);
  set_packet_header(b, media_packet_header{kKindLocalCopy, uid, ssid, seq, now(), 0, payload_type});
  if (length > 0) std::memcpy(b->data + kMediaHeaderSize, frame, static_cast<std::size_t>(length));
  return b;
}

void local_stream_reset() { g_local_seq.store(2); }

int proto_write_count(const audio_buffer* packet) {
  if (is_compact(packet)) return 2;
  const std::uint32_t number = full_message_number(packet);
  return number == kMsgQualityVoice || number == kMsgQualityVoice2 ? 2 : 1;
}

audio_buffer* proto_mark_resend(audio_buffer* packet) {
  if (is_compact(packet)) packet->data[0] |= 0x20;
  return packet;
}

}  // namespace zorva::media
