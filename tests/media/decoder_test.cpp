#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "media/base/MediaPacket.h"
#include "media/base/TrackedAlloc.h"
#include "media/protocol/Builders.h"
#include "media/protocol/Decoder.h"
#include "media/protocol/Messages.h"
#include "media/protocol/Records.h"
#include "tests/media/support/Hex.h"

namespace zorva::media {
namespace {

using testing::buffer_of;
using testing::bytes_of;
using testing::from_hex;
using testing::LogCapture;
using testing::release_chain;
using testing::to_hex;

// A proxy compact packet: uri 2 with the given flags and frame count, then the rest.
std::string compact(std::uint8_t flags, int frames, const std::string& rest_hex, char uri = 2) {
  std::string bytes = from_hex("00000000 11000000");
  bytes[0] = uri;
  bytes[2] = static_cast<char>(frames << 5);
  bytes[3] = static_cast<char>(flags);
  return bytes + from_hex(rest_hex);
}

// A message 280 around a frame block; length and count follow the bytes unless overridden.
std::string message_280(const std::string& block_hex, int length_delta = 0, int count_delta = 0) {
  const std::string block = from_hex(block_hex);
  std::string out;
  const auto total = static_cast<std::uint32_t>(10 + 16 + 2 + block.size() + 4 + length_delta);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(total >> (8 * i)));
  out += from_hex("02180100 c800 07000000 08000000 09000000 0a000000");
  const auto count = static_cast<std::uint16_t>(block.size() + count_delta);
  out.push_back(static_cast<char>(count & 0xFF));
  out.push_back(static_cast<char>(count >> 8));
  return out + block + from_hex("eeeeeeee");
}

struct Case {
  const char* name;
  std::string bytes;
  std::int32_t uri;
  unpack_status status;
};

TEST(PacketDecoder, MalformedOrUnknownPacketsAreDroppedWithoutReadingPast) {
  const std::string speex2 = "00" + to_hex(std::string(38, 'a')) + "01" + to_hex(std::string(38, 'b'));
  const Case cases[] = {
      {"shorter than a first word", from_hex("0102"), -1, unpack_status::malformed},
      {"seven bytes", from_hex("0a000000 024200"), -1, unpack_status::malformed},
      {"full header cut at nine bytes", from_hex("0a000000 02420000 c8"), -1, unpack_status::malformed},
      {"stop body cut short", from_hex("12000000 02420000 c800 07000000 0900"), -1, unpack_status::malformed},
      {"text string past the end", from_hex("20000000 02240000 c800 01000000 02000000 ff00 0102"), -1,
       unpack_status::malformed},
      {"empty public text", from_hex("12000000 02240000 c800 01000000 02000000 0000"), -1, unpack_status::malformed},
      {"absurd report count", from_hex("00000000 02a10000 c800 02000000 01000000 03000000 01 ffffffff"), -1,
       unpack_status::malformed},
      {"unknown full message", from_hex("0a000000 02990900 c800"), -1, unpack_status::unknown},
      {"result code 201", from_hex("12000000 02420000 c900 07000000 09000000"), kMsgStopVoice, unpack_status::failed},
      {"compact uri 1 is the client's own form", compact(0xA8, 1, "22000000 33000000 44 00 00000000 00 61", 1), -1,
       unpack_status::unknown},
      {"compact without frames", compact(0xB0, 0, "22000000 77000000 44 00 00000000 00"), -1,
       unpack_status::malformed},
      {"compact without a stamp", compact(0x90, 1, "77000000 44 00 00000000 00 61"), 2, unpack_status::failed},
      {"compact without a uid", compact(0xA0, 1, "22000000 44 00 00000000 00 61"), 2, unpack_status::failed},
      {"compact announcing three of two frames", compact(0xB0, 3, "22000000 77000000 44 00 00000000" + speex2), 2,
       unpack_status::failed},
      {"compact of eight bytes", compact(0xB0, 1, ""), 2, unpack_status::failed},
      {"compact with fields but no frame byte", compact(0xB0, 1, "22000000 77000000 44 00 00000000"), 2,
       unpack_status::failed},
      {"compact AAC payload past the end", compact(0xB0, 1, "22000000 77000000 44 01 00000000 00 0900aabb"), 2,
       unpack_status::failed},
      {"280 of 39 bytes", message_280("05 01 0000 00000000 0000 00").substr(0, 39), kMsgQualityVoice2Res,
       unpack_status::failed},
      {"280 without frames", message_280("05 00 0000 00000000 0000 00 61 62"), -1, unpack_status::malformed},
      {"280 whose length disagrees", message_280("05 01 0000 00000000 0000 00 61 62", 3), -1,
       unpack_status::malformed},
      {"280 whose string count disagrees", message_280("05 01 0000 00000000 0000 00 61 62", 0, 40), -1,
       unpack_status::malformed},
      {"280 whose frame runs past", message_280("05 02 0000 00000000 0000 00" + to_hex(std::string(30, 'a'))),
       kMsgQualityVoice2Res, unpack_status::failed},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const std::int64_t live = debug_live_blocks();
    const std::uint64_t malformed = proto_malformed_count();
    audio_buffer* packet = buffer_of(c.bytes);
    std::int32_t uri = 0;
    unpack_status status = unpack_status::ok;
    EXPECT_EQ(proto_packet_unpack(packet, &uri, nullptr, &status), nullptr) << c.name;
    EXPECT_EQ(uri, c.uri) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(proto_malformed_count() - malformed, c.status == unpack_status::malformed ? 1u : 0u) << c.name;
    packet->release(packet);
    EXPECT_EQ(debug_live_blocks(), live) << c.name << ": buffers of a failed chain are released";
  }
}

TEST(PacketDecoder, CompactFlagFailuresAreLogged) {
  struct LogCase {
    std::uint8_t flags;
    const char* line;
  };
  for (const LogCase c : {LogCase{0x90, "bugs: stream_4 has no ts field"}, LogCase{0xA0, "bugs: stream_4 has no uid fields"}}) {
    LogCapture log;
    audio_buffer* packet = buffer_of(compact(c.flags, 1, "22000000 77000000 44 00 00000000 00 61"));
    std::int32_t uri = 0;
    EXPECT_EQ(proto_packet_unpack(packet, &uri), nullptr);
    EXPECT_TRUE(log.contains(c.line)) << c.line;
    packet->release(packet);
  }
}

TEST(PacketDecoder, SingleFrameTakesEveryByteAndFramesChainThroughAnEmptyHead) {
  // One frame of an unknown payload type: all the remaining bytes, whatever their length.
  audio_buffer* packet = buffer_of(message_280("05 01 6300 20000000 0000 03 616263"));
  std::int32_t uri = 0;
  audio_buffer* frame = proto_packet_unpack(packet, &uri);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(uri, static_cast<std::int32_t>(kMsgQualityVoice2Res));
  const media_packet_header h = packet_header(frame);
  EXPECT_EQ(h.kind, kKindFullMessage);
  EXPECT_EQ(h.seq, 7u);
  EXPECT_EQ(h.stamp, 8u);
  EXPECT_EQ(h.uid, 9u);
  EXPECT_EQ(h.ssid, 10u);
  EXPECT_EQ(h.frame_seq, 0x23u);
  EXPECT_EQ(h.payload_type, 0x63u);
  EXPECT_EQ(bytes_of(frame).substr(kMediaHeaderSize), "abc");
  ASSERT_NE(frame->next, frame);
  EXPECT_EQ(frame->next->length, 0);  // the empty head closes the chain
  EXPECT_EQ(frame->next->next, frame);
  EXPECT_EQ(frame->prev, frame->next);
  release_chain(frame);
  packet->release(packet);
}

TEST(PacketDecoder, VoiceAndCallMessagesBecomeMediaPackets) {
  protocol::session::VoiceChat voice;
  voice.marker = 0xFFFF;
  voice.payload_type = 21;
  voice.frames = "xyz";
  protocol::session::PChatQualityVoiceRes res;
  res.seq = 4;
  res.stamp = 5;
  res.uid = 6;
  res.ssid = 7;
  res.voice = voice.toString();
  res.extra = 1;
  std::string bytes;
  zorvap::packMessage(uri_of(kMsgQualityVoiceRes), res, bytes);
  audio_buffer* packet = buffer_of(bytes);
  std::int32_t uri = 0;
  audio_buffer* frame = proto_packet_unpack(packet, &uri);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->next, frame);
  const media_packet_header h = packet_header(frame);
  EXPECT_EQ(h.kind, kKindFullMessage);
  EXPECT_EQ(h.frame_seq, 0xFFFFFFFFu);
  EXPECT_EQ(h.payload_type, 21u);
  EXPECT_EQ(h.seq, 4u);
  EXPECT_EQ(bytes_of(frame).substr(kMediaHeaderSize), "xyz");
  frame->release(frame);
  packet->release(packet);

  audio_buffer* call = buffer_of(from_hex("16000000 02b23600 c800 07000000 06000000 00000000 0400 02000000"));
  frame = proto_packet_unpack(call, &uri);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(uri, static_cast<std::int32_t>(kMsgOpaque));
  EXPECT_EQ(packet_header(frame).ssid, 7u);
  EXPECT_EQ(packet_header(frame).uid, 6u);
  EXPECT_EQ(packet_header(frame).payload_type, kPayloadPhoneMessage);
  EXPECT_EQ(to_hex(bytes_of(frame).substr(kMediaHeaderSize)), "02000000");
  frame->release(frame);
  call->release(call);
}

TEST(PacketDecoder, KeyAnswerIsOpenedWithTheChannelKey) {
  audio_buffer* packet = buffer_of(from_hex("0f000000 02870000 c800 0300 736561"));
  const key_opener opener = [](const std::string& sealed) -> std::optional<std::string> {
    if (sealed != "sea") return std::nullopt;
    return std::string("0123456789abcdef");
  };
  const key_opener refusing = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  std::int32_t uri = 0;
  audio_buffer* key = proto_packet_unpack(packet, &uri, &opener);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(bytes_of(key), "0123456789abcdef");
  key->release(key);
  unpack_status status;
  EXPECT_EQ(proto_packet_unpack(packet, &uri, &refusing, &status), nullptr);
  EXPECT_EQ(uri, static_cast<std::int32_t>(kMsgExchangeKeyRes));
  EXPECT_EQ(status, unpack_status::failed);
  packet->release(packet);
}

TEST(PacketDecoder, AKeyOfAnyLengthButTheExchangedOneIsRefused) {
  // The proxy sends a 16-byte RC4 key; anything else opened from its answer never keys a link.
  for (const std::size_t length : {0u, 1u, 15u, 17u, 32u, 256u}) {
    audio_buffer* packet = buffer_of(from_hex("0f000000 02870000 c800 0300 736561"));
    const key_opener opener = [length](const std::string&) -> std::optional<std::string> {
      return std::string(length, 'k');
    };
    std::int32_t uri = 0;
    unpack_status status = unpack_status::ok;
    EXPECT_EQ(proto_packet_unpack(packet, &uri, &opener, &status), nullptr) << length;
    EXPECT_EQ(uri, static_cast<std::int32_t>(kMsgExchangeKeyRes)) << length;
    EXPECT_EQ(status, unpack_status::failed) << length;
    packet->release(packet);
  }
}

TEST(PacketDecoder, ParametersAndDetectionPingsComeBackAsReceived) {
  const std::string params = from_hex("26000000 02b13600 c800 00000000 00000000 03000000 0500 09000000 0110 01000000 0200 07000000");
  audio_buffer* packet = buffer_of(params);
  std::int32_t uri = 0;
  EXPECT_EQ(proto_packet_unpack(packet, &uri), packet);
  EXPECT_EQ(uri, static_cast<std::int32_t>(kMsgMediaParam));
  std::uint32_t pairs[4] = {};
  EXPECT_EQ(proto_media_param(packet, pairs, 2), 1);
  EXPECT_EQ(pairs[0], 2u);  // the smallest key
  EXPECT_EQ(pairs[1], 7u);
  EXPECT_EQ(proto_media_param(packet, pairs, 4), 2);
  EXPECT_EQ(pairs[2], 5u);
  packet->release(packet);

  audio_buffer* absurd = buffer_of(from_hex("1a000000 02b13600 c800 00000000 00000000 ffffff7f 0500"));
  EXPECT_EQ(proto_media_param(absurd, pairs, 2), 0);
  absurd->release(absurd);

  // The answer keeps the four values and only the entries of key 0, as message 879.
  audio_buffer* ping = buffer_of(from_hex(
      "2c000000 026e0300 c800 01000000 02000000 03000000 04000000 02000000 00000000 0100 61 05000000 0100 62"));
  EXPECT_EQ(proto_packet_unpack(ping, &uri), ping);
  audio_buffer* answer = proto_sigdetect_req(ping);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(to_hex(bytes_of(answer)),
            to_hex(from_hex("25000000 026f0300 c800 01000000 02000000 03000000 04000000 01000000 00000000 0100 61")));
  answer->release(answer);
  ping->data[8] = 0xC9;  // result code 201: an empty answer
  answer = proto_sigdetect_req(ping);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->length, 0);
  answer->release(answer);
  ping->release(ping);
}

TEST(PacketDecoder, StreamFramingRefusesImpossibleLengths) {
  struct Case {
    const char* first_word_hex;
    std::int32_t length;
  };
  const Case cases[] = {
      {"0a000000", 10},           // an empty full message
      {"09000000", -1},           // shorter than its header
      {"00000000", -1},
      {"00040100", 66560},        // the cap itself
      {"01040100", -1},           // past the cap
      {"ffffff7f", -1},
      {"210b80a8", 178},          // a compact packet: bits 4-15
      {"710080a8", -1},           // a compact length of 7: shorter than its first part
  };
  for (const auto& c : cases) {
    const std::string word = from_hex(c.first_word_hex);
    EXPECT_EQ(proto_stream_packet_length(reinterpret_cast<const std::uint8_t*>(word.data())), c.length)
        << c.first_word_hex;
  }
}

TEST(PacketBuilders, SendCountsResendMarksAndLocalRecords) {
  audio_buffer* text = proto_pubtext_packet(1, 2, 3, 0, 0xFFFFFFF0, "hi");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(proto_write_count(text), 1);
  const std::string before = bytes_of(text);
  EXPECT_EQ(bytes_of(proto_mark_resend(text)), before);
  text->release(text);
  EXPECT_EQ(proto_pubtext_packet(1, 2, 3, 0, 0, ""), nullptr);
  EXPECT_EQ(proto_pubtext_packet(1, 2, 3, 0, 0, "\xFF"), nullptr);
  EXPECT_EQ(proto_pubtext_packet(1, 2, 3, 0, 0, "\xE4\xBD"), nullptr);

  audio_buffer frames;
  buf_list_init(&frames);
  buf_link_tail(&frames, buffer_of("abc"));
  const voice_meta meta{0, 2, 0, 1, 2, 3, 4};
  audio_buffer* compact = proto_audio_packet2(meta, {&frames, 21});
  audio_buffer* q179 = proto_audio_packet({0xFFFFFFFF, 0, 0, 1, 2, 3, 4}, {&frames, 21});
  audio_buffer* q279 = proto_audio_packet(meta, {&frames, 21});
  for (audio_buffer* b : {compact, q179, q279}) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(proto_write_count(b), 2);
  }
  proto_mark_resend(compact);
  const std::string marked = bytes_of(compact);
  EXPECT_EQ(compact->data[0] & 0x20, 0x20);
  EXPECT_EQ(bytes_of(proto_mark_resend(compact)), marked);
  for (audio_buffer* b : {compact, q179, q279}) b->release(b);

  // Eight frames do not fit the three-bit count of a compact packet.
  for (int i = 0; i < 7; ++i) buf_link_tail(&frames, buffer_of("d"));
  EXPECT_EQ(proto_audio_packet2(meta, {&frames, 21}), nullptr);
  buf_list_release(&frames);

  local_stream_reset();
  audio_buffer* first = local_stream(5, 6, 21, "ab", 2);
  audio_buffer* second = local_stream(5, 6, 21, "cd", 2);
  EXPECT_EQ(packet_header(first).seq, 2u);
  EXPECT_EQ(packet_header(second).seq, 4u);
  EXPECT_EQ(packet_header(first).kind, kKindLocalCopy);
  EXPECT_EQ(packet_header(first).frame_seq, 0u);
  EXPECT_EQ(bytes_of(second).substr(kMediaHeaderSize), "cd");
  first->release(first);
  second->release(second);
}

TEST(PacketBuilders, OversizedFieldsGiveNoPacket) {
  const std::string cookie(65536, 'c');
  LogCapture log;
  EXPECT_EQ(proto_login_req(1, 2, 3, 4, cookie.data(), static_cast<std::int32_t>(cookie.size()), 1), nullptr);
  EXPECT_TRUE(log.contains("push_varstr: varstr too big"));
  EXPECT_EQ(proto_exchange_key_req("", "\x03"), nullptr);
}

}  // namespace
}  // namespace zorva::media
