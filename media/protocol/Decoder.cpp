#include "media/protocol/Decoder.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "media/base/MediaLog.h"
#include "media/base/MediaPacket.h"
#include "media/protocol/Messages.h"
#include "media/protocol/Records.h"

namespace zorva::media {

namespace {

std::atomic<std::uint64_t> g_malformed{0};

constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::int32_t kDecoderPayloadAac = 1;

std::uint32_t le32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) | (std::uint32_t{at[3]} << 24);
}
std::uint16_t le16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

void put_le32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A result record of u32 fields, little-endian.
audio_buffer* record(std::initializer_list<std::uint32_t> fields, const void* tail = nullptr, std::size_t tail_len = 0) {
  const auto size = static_cast<std::int32_t>(fields.size() * 4 + tail_len);
  audio_buffer* b = buf_alloc2(size);
  if (!b) return nullptr;
  std::uint8_t* at = b->data;
  for (auto f : fields) {
    put_le32(at, f);
    at += 4;
  }
  if (tail_len) std::memcpy(at, tail, tail_len);
  return b;
}

audio_buffer* media_packet(const media_packet_header& h, const void* payload, std::size_t len) {
  audio_buffer* b = buf_alloc2(static_cast<std::int32_t>(kMediaHeaderSize + len));
  if (!b) return nullptr;
  set_packet_header(b, h);
  if (len) std::memcpy(b->data + kMediaHeaderSize, payload, len);
  return b;
}

// The chain of per-frame buffers: an empty head made first, frames linked after it.
class Chain {
 public:
  bool start() {
    head_ = buf_alloc2(0);
    return head_ != nullptr;
  }
  void add(audio_buffer* frame) { buf_link_tail(head_, frame); }
  // The first frame; the chain stays closed through the empty head.
  audio_buffer* finish() {
    audio_buffer* first = head_->next;
    head_ = nullptr;
    return first;
  }
  ~Chain() {
    if (!head_) return;
    buf_list_release(head_);
    head_->release(head_);
  }

 private:
  audio_buffer* head_ = nullptr;
};

struct FrameSource {
  const std::uint8_t* at;
  std::int64_t left;
  std::uint32_t frame_count;
  media_packet_header header;  // frame_seq holds the first frame's number
  bool compact;
};

enum class split_result { ok, malformed, failed };

// Splits the frames of a 280 or compact packet into media packets.
split_result split_frames(FrameSource src, audio_buffer** out) {
  if (src.frame_count == 0) return split_result::malformed;
  Chain chain;
  if (!chain.start()) return split_result::failed;
  const std::uint32_t first_seq = src.header.frame_seq;
  for (std::uint32_t i = 0; i < src.frame_count; ++i) {
    if (src.left <= 0) return split_result::failed;
    const std::uint8_t index = src.at[0];
    const std::uint8_t* frame = src.at + 1;
    std::int64_t occupied;
    audio_buffer* b;
    media_packet_header h = src.header;
    h.frame_seq = first_seq + (index & 0x0F);
    if (src.compact && static_cast<std::int32_t>(h.payload_type) == kDecoderPayloadAac) {
      // A shortened AAC frame: a u16 L, then (L & 0x3FF) bytes; its 7-byte header is restored.
      if (src.left <= 2) return split_result::failed;
      const std::uint16_t l = le16(frame);
      const std::int64_t payload = l & 0x3FF;
      occupied = 2 + payload;
      if (occupied > src.left - 1) return split_result::failed;
      const auto full = static_cast<std::uint32_t>(payload + 7);
      b = buf_alloc2(static_cast<std::int32_t>(kMediaHeaderSize + full));
      if (!b) return split_result::failed;
      set_packet_header(b, h);
      std::uint8_t* out_frame = b->data + kMediaHeaderSize;
      // The first three header bytes carry no meaning; they are what precedes in the packet.
      std::memcpy(out_frame, src.at - 4, 3);
      out_frame[3] = 0;
      out_frame[4] = static_cast<std::uint8_t>(full >> 3);
      out_frame[5] = static_cast<std::uint8_t>((full & 7) << 5);
      out_frame[6] = static_cast<std::uint8_t>(l >> 8);
      if (payload) std::memcpy(out_frame + 7, frame + 2, static_cast<std::size_t>(payload));
    } else {
      if (src.frame_count == 1) {
        occupied = src.left - 1;
      } else {
        occupied = proto_frame_length(static_cast<std::int32_t>(h.payload_type), frame,
                                      static_cast<std::int32_t>(src.left - 1));
        if (occupied < 0) return split_result::failed;
      }
      b = media_packet(h, frame, static_cast<std::size_t>(occupied));
      if (!b) return split_result::failed;
    }
    chain.add(b);
    src.at += 1 + occupied;
    src.left -= 1 + occupied;
  }
  *out = chain.finish();
  return split_result::ok;
}

constexpr std::size_t k280Min = 40;

split_result unpack_280(const audio_buffer* packet, audio_buffer** out) {
  const std::uint8_t* p = packet->data;
  const auto size = static_cast<std::size_t>(packet->length);
  if (size < k280Min) return split_result::failed;
  // The fixed offsets hold only when the header's length and the string's count agree with
  // the bytes received: 10 header, 16 of numbers, the u16 count, the block, 4 of extra.
  if (le32(p) != size || le16(p + 26) + 32u != size) return split_result::malformed;
  FrameSource src;
  src.header = media_packet_header{kKindFullMessage, le32(p + 18), le32(p + 22), le32(p + 10), le32(p + 14),
                                   le32(p + 32), le16(p + 30)};
  src.frame_count = p[29] & 0x0F;
  src.at = p + 38;
  src.left = static_cast<std::int64_t>(size) - 42;
  src.compact = false;
  return split_frames(src, out);
}

split_result unpack_compact(const audio_buffer* packet, audio_buffer** out) {
  const std::uint8_t* p = packet->data;
  const auto size = static_cast<std::int64_t>(packet->length);
  if (size <= 8) return split_result::failed;
  const std::uint32_t first = le32(p);
  const std::uint8_t flags = static_cast<std::uint8_t>(first >> 24);
  FrameSource src;
  src.header = media_packet_header{0, 0, kNone, le32(p + 4), 0, 0, 0};
  src.frame_count = (first >> 21) & 0x7;
  std::int64_t at = 8;
  // Each announced field must leave at least one byte after it.
  auto take = [&](std::int64_t n) { return at + n < size; };
  if (flags & 0x40) {
    if (!take(2)) return split_result::failed;
    at += 2;
  }
  if (!(flags & 0x20)) {
    media_log("bugs: stream_4 has no ts field");
    return split_result::failed;
  }
  if (!take(4)) return split_result::failed;
  src.header.stamp = le32(p + at);
  at += 4;
  if (!(flags & 0x10)) {
    media_log("bugs: stream_4 has no uid fields");
    return split_result::failed;
  }
  if (!take(4)) return split_result::failed;
  src.header.uid = le32(p + at);
  at += 4;
  if (flags & 0x08) {
    if (!take(4)) return split_result::failed;
    src.header.ssid = le32(p + at);
    at += 4;
  }
  if (!take(6)) return split_result::failed;
  src.header.payload_type = p[at + 1];
  src.header.frame_seq = le32(p + at + 2);
  at += 6;
  src.at = p + at;
  src.left = size - at;
  src.compact = true;
  return split_frames(src, out);
}

struct Outcome {
  audio_buffer* buffer = nullptr;
  unpack_status status = unpack_status::ok;
};

Outcome fail() { return {nullptr, unpack_status::failed}; }
Outcome made(audio_buffer* b) { return b ? Outcome{b, unpack_status::ok} : fail(); }

Outcome from_split(split_result r, audio_buffer* b) {
  if (r == split_result::ok) return {b, unpack_status::ok};
  return {nullptr, r == split_result::malformed ? unpack_status::malformed : unpack_status::failed};
}

// Reads a full message into its packet record (fields, ready for reading: a record that fills a
// caller's string holds it); lay_out makes the channel's buffer from it, none fails the packet.
template <typename Record, typename LayOut>
Outcome through(const audio_buffer* packet, LayOut lay_out, Record fields = Record{}) {
  switch (Record::parseFrom(packet->data, static_cast<std::size_t>(packet->length), fields)) {
    case zorvap::parsed::ok:
      return made(lay_out(fields));
    case zorvap::parsed::refused:
      return fail();
    case zorvap::parsed::malformed:
      break;
  }
  media_log("malformed packet %u dropped", Record::kNumber);
  return {nullptr, unpack_status::malformed};
}

audio_buffer* voice_packet(const zorvap::SessionVoice& v) {
  return media_packet({kKindFullMessage, v.uid, v.ssid, v.seq, v.stamp, kNone, v.payload_type}, v.frames.data(),
                      v.frames.size());
}

// Full messages read through the packet records and the message classes. The message classes
// throw WireError on a body that is short.
Outcome unpack_full(audio_buffer* packet, std::uint32_t number, const key_opener* opener) {
  switch (number) {
    case kMsgRttReport:
      return through<zorvap::RttMeasure>(packet, [](const zorvap::RttMeasure& r) {
        return record({r.uid, r.sid, r.counter, r.flag, r.rtt_sum, r.rtt_count});
      });
    case kMsgStopVoice:
      return through<zorvap::MediaStop>(packet, [](const zorvap::MediaStop& r) { return record({r.uid, r.ssid}); });
    case kMsgResend:
      return through<zorvap::PacketLost>(packet, [](const zorvap::PacketLost& r) { return record({r.uid, r.seq}); });
    case kMsgResend2:
      return through<zorvap::PacketLost2>(
          packet, [](const zorvap::PacketLost2& r) { return record({r.requester, r.seq, r.count}); });
    case kMsgExchangeKeyRes:
      return through<zorvap::ExchangeKeyRes>(packet, [opener](const zorvap::ExchangeKeyRes& r) -> audio_buffer* {
        if (!opener || !*opener) return nullptr;
        const std::optional<std::string> key = (*opener)(r.key);
        if (!key) return nullptr;
        // The proxy's key is the 16-byte RC4 key; a key of another length (none at all, say)
        // would make a cipher the proxy does not share, or none: the link breaks instead.
        if (key->size() != kLinkKeyBytes) {
          media_log("link key of %d bytes refused", static_cast<int>(key->size()));
          return nullptr;
        }
        audio_buffer* b = buf_alloc2(static_cast<std::int32_t>(key->size()));
        if (b) std::memcpy(b->data, key->data(), key->size());
        return b;
      });
    case kMsgLoginRes:
      return through<zorvap::LoginMediaProxyRes>(
          packet, [](const zorvap::LoginMediaProxyRes& r) { return record({r.second, r.first}); });
    case kMsgPingRes:
      return through<zorvap::MediaProxyPingRes>(
          packet, [](const zorvap::MediaProxyPingRes& r) { return record({r.send_ms, r.second, r.third}); });
    case kMsgChatText:
      return through<zorvap::SessionPubText>(packet, [](const zorvap::SessionPubText& r) {
        return record({r.uid, r.ssid, r.send_ms, r.color, r.height}, r.text.data(), r.text.size());
      });
    case kMsgSwitchRes:
      return through<zorvap::MobileVoiceTextSwitchRes>(packet, [](const zorvap::MobileVoiceTextSwitchRes& r) {
        return record({r.voice_on, r.text_on});
      });
    case kMsgOpaque: {
      std::string data;
      return through<zorvap::Opaque>(packet, [&data](const zorvap::Opaque& r) {
        return media_packet({kKindFullMessage, r.uid, r.ssid, kNone, kNone, kNone, kPayloadPhoneMessage},
                            data.data(), data.size());
      }, zorvap::Opaque{0, 0, 0, &data});
    }
    case kMsgChatVoice:
      return through<zorvap::SessionVoice>(packet, voice_packet);
    case kMsgQualityVoiceRes:
      return through<zorvap::ChatQualityVoiceRes>(packet, voice_packet);
    case kMsgMediaParam:
    case kMsgSignalDetectPing:
      return {packet, unpack_status::ok};
    case kMsgQualityVoice2Res: {
      audio_buffer* out = nullptr;
      const split_result r = unpack_280(packet, &out);
      return from_split(r, out);
    }
    default:
      return {nullptr, unpack_status::unknown};
  }
}

}  // namespace

audio_buffer* proto_packet_unpack(audio_buffer* packet, std::int32_t* uri, const key_opener* opener,
                                  unpack_status* status) {
  Outcome outcome;
  *uri = -1;
  if (!packet || packet->length < 8) {
    outcome.status = unpack_status::malformed;
  } else if (packet->data[3] & 0x80) {
    const std::int32_t compact_uri = packet->data[0] & 0x0F;
    *uri = compact_uri;
    if (compact_uri == 2) {
      audio_buffer* out = nullptr;
      const split_result r = unpack_compact(packet, &out);
      outcome = from_split(r, out);
    } else {
      outcome.status = unpack_status::unknown;
    }
  } else {
    const std::uint32_t number = le32(packet->data + 4) >> 8;
    *uri = static_cast<std::int32_t>(number);
    try {
      outcome = unpack_full(packet, number, opener);
    } catch (const sox::WireError& error) {
      media_log("malformed packet %u dropped: %s", number, error.what());
      outcome = {nullptr, unpack_status::malformed};
    } catch (const std::bad_alloc&) {
      outcome = fail();
    }
  }
  if (outcome.status == unpack_status::unknown || outcome.status == unpack_status::malformed) *uri = -1;
  if (outcome.status == unpack_status::malformed) ++g_malformed;
  if (status) *status = outcome.status;
  return outcome.buffer;
}

std::int32_t proto_frame_length(std::int32_t payload_type, const std::uint8_t* bytes, std::int32_t count) {
  static constexpr std::int32_t kAmrWb[16] = {18, 24, 33, 37, 41, 47, 51, 59, 61, 6, 6, 0, 0, 0, 1, 1};
  std::int32_t length;
  switch (payload_type) {
    case 0:
      length = 38;
      break;
    case 21:
      length = 20;
      break;
    case 23:
      length = 15;
      break;
    case 1:
      if (count < 7) return -1;
      length = (bytes[4] << 3) | (bytes[5] >> 5);
      break;
    case 2:
    case 22:
      if (count < 2) return -1;
      length = (le16(bytes) & 0x3FF) + 2;
      break;
    case 3:
      if (count < 1) return -1;
      length = kAmrWb[(bytes[0] >> 3) & 0x0F];
      break;
    default:
      return -1;
  }
  return length > count ? -1 : length;
}

std::int32_t proto_media_param(const audio_buffer* message, std::uint32_t* out, std::int32_t n) {
  std::int32_t pairs = 0;
  const zorvap::parsed result = zorvap::MediaParam::parseFrom(
      message->data, static_cast<std::size_t>(message->length), out, n, pairs);
  if (result == zorvap::parsed::malformed) {
    media_log("malformed media parameters dropped");
    ++g_malformed;
  }
  return pairs;
}

std::int32_t proto_stream_packet_length(const std::uint8_t first_word[4]) {
  const std::uint32_t word = le32(first_word);
  if (word & 0x80000000u) {
    const std::uint32_t length = (word >> 4) & 0xFFF;
    return length < 8 ? -1 : static_cast<std::int32_t>(length);
  }
  if (word < core::kHeaderSize || word > static_cast<std::uint32_t>(kMaxLinkPacket)) return -1;
  return static_cast<std::int32_t>(word);
}

std::uint64_t proto_malformed_count() { return g_malformed.load(); }

}  // namespace zorva::media
