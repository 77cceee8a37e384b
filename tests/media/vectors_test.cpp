// The wire's byte vectors, written out by hand, checked both ways: what the builders write and
// what the decoder makes of the same bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "media/base/MediaClock.h"
#include "media/base/MediaPacket.h"
#include "media/base/TrackedAlloc.h"
#include "media/protocol/Builders.h"
#include "media/protocol/Decoder.h"
#include "media/protocol/Messages.h"
#include "media/protocol/Records.h"
#include "media/protocol/Utf16.h"
#include "tests/media/support/Hex.h"

namespace zorva::media {
namespace {

using testing::buffer_of;
using testing::bytes_of;
using testing::from_hex;
using testing::release_chain;
using testing::to_hex;

std::string frame_bytes(int n, char fill) { return std::string(static_cast<std::size_t>(n), fill); }

// A frame list for the voice builders; the list owns its frames.
struct FrameList {
  audio_buffer head;
  FrameList() { buf_list_init(&head); }
  ~FrameList() { buf_list_release(&head); }
  void add(const std::string& bytes) { buf_link_tail(&head, buffer_of(bytes)); }
};

std::string speex4_compact() {
  std::string hex = "210b80a8 11000000 22000000 33000000 44 00 55000000";
  for (int i = 0; i < 4; ++i) hex += "0" + std::to_string(i) + to_hex(frame_bytes(38, static_cast<char>('a' + i)));
  return hex;
}

struct BuildCase {
  const char* name;
  std::function<audio_buffer*()> build;
  std::string hex;
};

TEST(ByteVectors, BuildersWriteTheWireBytes) {
  auto clock = std::make_shared<ManualClock>();
  media_clock_use(clock);
  clock->advance(std::chrono::milliseconds(16));
  const BuildCase cases[] = {
      {"empty body: 10 bytes",
       [] {
         std::string out;
         zorvap::packMessage(uri_of(kMsgStopVoice), sox::Voidmable(), out);
         return buffer_of(out);
       },
       "0a000000 02420000 c800"},
      {"statistics: 30 bytes", [] { return proto_statis_req(1, 2, 3, 4, 5); },
       "1e000000 025e0300 c800 02000000 01000000 03000000 05000000 04000000"},
      {"stop: 18 bytes", [] { return proto_stop_req(7, 9); }, "12000000 02420000 c800 07000000 09000000"},
      {"ping: 26 bytes", [] { return proto_ping_req(1, 2, 3); },
       "1a000000 022e0300 c800 01000000 02000000 10000000 03000000"},
      {"resend 73", [] { return proto_packet_req(-1, 5, 6); }, "12000000 02490000 c800 05000000 06000000"},
      {"resend 88", [] { return proto_packet_req(10, 5, 6); },
       "1a000000 02580000 c800 0a000000 05000000 01000000 06000000"},
      {"switch: voice off, text on", [] { return proto_media_conf(1, 1, 0, 3); },
       "14000000 02204e00 c800 01000000 00 01 03000000"},
      {"leave", [] { return proto_leave_req(1, 2, 3); }, "16000000 02780300 c800 01000000 02000000 03000000"},
      {"sub-channel move", [] { return proto_subchan_req(1, 2, 3, 4); },
       "1a000000 02f53300 c800 01000000 02000000 03000000 04000000"},
      {"round-trip report", [] { return proto_rtt_req(1, 2, 3, 250); },
       "27000000 02a10000 c800 02000000 01000000 03000000 01 01000000 0000000000000000 fa000000"},
      {"login", [] { return proto_login_req(1, 2, 99, 3, "ck", 2, 1); },
       "22000000 02790300 c800 01000000 02000000 00000000 0200 636b 03000000 01000000"},
      {"key exchange on the login service", [] { return proto_exchange_key_req(from_hex("c1c2"), from_hex("03")); },
       "11000000 04110000 c800 0200 c1c2 0100 03"},
      {"compact: four Speex frames",
       [] {
         FrameList frames;
         for (int i = 0; i < 4; ++i) frames.add(frame_bytes(38, static_cast<char>('a' + i)));
         return proto_audio_packet2({0x55, 2, 0x44, 0, 0x33, 0x11, 0x22}, {&frames.head, 0});
       },
       speex4_compact()},
      {"compact: AAC frame shortened by five",
       [] {
         FrameList frames;
         frames.add(from_hex("fff15080 015ffc aabbcc"));
         return proto_audio_packet2({0x55, 1, 0x44, 0, 0x33, 0x11, 0x22}, {&frames.head, 1});
       },
       "c10121a8 11000000 22000000 33000000 44 01 55000000 00 0500aabbcc"},
      {"message 179",
       [] {
         FrameList frames;
         frames.add("ab");
         frames.add("c");
         return proto_audio_packet({0xFFFFFFFF, 0, 0, 7, 3, 4, 5}, {&frames.head, 21});
       },
       "25000000 02b30000 c800 04000000 05000000 07000000 03000000 0900 ffff 1500 0300 616263"},
      {"message 279 with a frame block",
       [] {
         FrameList frames;
         frames.add("ab");
         frames.add("c");
         return proto_audio_packet({0x10, 1, 0x105, 7, 3, 4, 5}, {&frames.head, 21});
       },
       "2b000000 02170100 c800 04000000 05000000 07000000 03000000 0f00 05 02 1500 10000000 0500 00 6162 02 63"},
  };
  for (const auto& c : cases) {
    audio_buffer* b = c.build();
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(to_hex(bytes_of(b)), to_hex(from_hex(c.hex))) << c.name;
    b->release(b);
  }
  media_clock_use(nullptr);
}

struct DecodeCase {
  const char* name;
  std::string packet_hex;
  std::int32_t uri;
  std::string result_hex;  // the result buffer's bytes
};

TEST(ByteVectors, DecoderReadsTheWireBytes) {
  const DecodeCase cases[] = {
      {"stop", "12000000 02420000 c800 07000000 09000000", kMsgStopVoice, "07000000 09000000"},
      {"resend 73", "12000000 02490000 c800 05000000 06000000", kMsgResend, "05000000 06000000"},
      {"resend 88: requester, seq, count", "1a000000 02580000 c800 0a000000 05000000 01000000 06000000", kMsgResend2,
       "0a000000 06000000 01000000"},
      {"login answer: second word first", "12000000 02240300 c800 01000000 02000000", kMsgLoginRes,
       "02000000 01000000"},
      {"ping answer", "16000000 022f0300 c800 10000000 02000000 03000000", kMsgPingRes,
       "10000000 02000000 03000000"},
      {"switch answer", "0c000000 02214e00 c800 02 00", kMsgSwitchRes, "01000000 00000000"},
      {"report: values 100, 5000, 4999",
       "00000000 02a10000 c800 02000000 01000000 03000000 01 03000000 0000000000000000 64000000 "
       "0000000000000000 88130000 0000000000000000 87130000",
       kMsgRttReport, "01000000 02000000 03000000 01000000 eb130000 02000000"},
      {"public text of two characters",
       "00000000 02240000 c800 01000000 02000000 1d00 00000000 0100000041 00000000 f0ffffff 04000000 41004200 "
       "09000000",
       kMsgChatText, "01000000 02000000 09000000 00000000 f0ffffff 41004200"},
  };
  for (const auto& c : cases) {
    audio_buffer* packet = buffer_of(from_hex(c.packet_hex));
    std::int32_t uri = 0;
    audio_buffer* out = proto_packet_unpack(packet, &uri);
    EXPECT_EQ(uri, c.uri) << c.name;
    ASSERT_NE(out, nullptr) << c.name;
    EXPECT_EQ(to_hex(bytes_of(out)), to_hex(from_hex(c.result_hex))) << c.name;
    out->release(out);
    packet->release(packet);
  }
}

TEST(ByteVectors, CompactSpeexPacketSplitsIntoFourMediaPackets) {
  // The proxy's form: uri 2, a uid after the stamp, a sub-channel, packing mode 1 indexes.
  std::string hex = "02000000 11000000 22000000 77000000 33000000 44 00 50000000";
  hex[0 * 2 + 0] = '0';
  std::string bytes = from_hex(hex);
  bytes[3] = static_cast<char>(0xB8);  // compact, stamp, uid, sub-channel
  bytes[2] = static_cast<char>(4 << 5);
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<char>(2 * i));
    bytes += frame_bytes(38, static_cast<char>('a' + i));
  }
  audio_buffer* packet = buffer_of(bytes);
  std::int32_t uri = 0;
  audio_buffer* first = proto_packet_unpack(packet, &uri);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(uri, 2);
  int count = 0;
  for (audio_buffer* f = first; f->length != 0; f = f->next, ++count) {
    EXPECT_EQ(f->length, kMediaHeaderSize + 38);
    const media_packet_header h = packet_header(f);
    EXPECT_EQ(h.kind, 0u);
    EXPECT_EQ(h.uid, 0x77u);
    EXPECT_EQ(h.ssid, 0x33u);
    EXPECT_EQ(h.seq, 0x11u);
    EXPECT_EQ(h.stamp, 0x22u);
    EXPECT_EQ(h.frame_seq, 0x50u + 2 * static_cast<unsigned>(count));
    EXPECT_EQ(f->data[kMediaHeaderSize], 'a' + count);
  }
  EXPECT_EQ(count, 4);
  release_chain(first);
  packet->release(packet);
}

TEST(ByteVectors, ShortenedAacFrameHeaderIsRestored) {
  std::string bytes = from_hex("00000000 11000000 22000000 77000000 55 01 50000000 00 0300aabbcc");
  bytes[3] = static_cast<char>(0xB0);
  bytes[2] = static_cast<char>(1 << 5);
  bytes[0] = 0x02;
  audio_buffer* packet = buffer_of(bytes);
  std::int32_t uri = 0;
  audio_buffer* frame = proto_packet_unpack(packet, &uri);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(packet_header(frame).ssid, 0xFFFFFFFFu);  // no sub-channel announced
  ASSERT_EQ(frame->length, kMediaHeaderSize + 10);
  const std::string restored = bytes_of(frame).substr(kMediaHeaderSize);
  EXPECT_EQ(to_hex(restored.substr(3)), "00014000aabbcc");
  EXPECT_EQ(proto_frame_length(1, frame->data + kMediaHeaderSize, 10), 10);
  release_chain(frame);
  packet->release(packet);
}

TEST(ByteVectors, Utf16Conversion) {
  struct Case {
    const char* utf8;
    std::int32_t result;
    const char* hex;
  };
  const Case cases[] = {
      {"A", 2, "4100"},
      {"\xC3\xA9", 2, "e900"},
      {"\xE4\xBD\xA0", 2, "604f"},
      {"\xF0\x9F\x98\x80", 2, "3f00"},
      {"", -1, ""},
      {"A\xFF", -1, ""},
      {"\xC3", 0, ""},          // the only character is cut off
      {"\x80\x80", -1, ""},     // continuation bytes only: no characters
      {"\x80" "A", 2, "0100"},  // a stray continuation byte reads as a two-byte lead, in bounds
      {"\xE4\xBD", 0, ""},
  };
  for (const auto& c : cases) {
    std::uint8_t* out = nullptr;
    EXPECT_EQ(utf16_le_from_utf8(c.utf8, &out), c.result) << to_hex(c.utf8);
    if (c.result > 0) {
      EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(c.result))), c.hex);
    } else {
      EXPECT_EQ(out, nullptr);
    }
    debug_free(out);
  }
}

TEST(ByteVectors, FrameLengthsPerPayloadType) {
  const std::int32_t amr_wb[16] = {18, 24, 33, 37, 41, 47, 51, 59, 61, 6, 6, 0, 0, 0, 1, 1};
  std::uint8_t bytes[64] = {};
  for (int ft = 0; ft < 16; ++ft) {
    bytes[0] = static_cast<std::uint8_t>(ft << 3 | 0x04);
    EXPECT_EQ(proto_frame_length(3, bytes, 64), amr_wb[ft]) << ft;
  }
  bytes[0] = 0x44;
  EXPECT_EQ(proto_frame_length(3, bytes, 61), 61);
  EXPECT_EQ(proto_frame_length(3, bytes, 60), -1);
  EXPECT_EQ(proto_frame_length(0, bytes, 64), 38);
  EXPECT_EQ(proto_frame_length(21, bytes, 64), 20);
  EXPECT_EQ(proto_frame_length(23, bytes, 64), 15);
  EXPECT_EQ(proto_frame_length(0, bytes, 37), -1);
  bytes[0] = 0x05;
  bytes[1] = 0xFC;  // low 10 bits: 5
  EXPECT_EQ(proto_frame_length(2, bytes, 64), 7);
  EXPECT_EQ(proto_frame_length(22, bytes, 64), 7);
  EXPECT_EQ(proto_frame_length(2, bytes, 1), -1);
  EXPECT_EQ(proto_frame_length(1, bytes, 6), -1);
  EXPECT_EQ(proto_frame_length(5, bytes, 64), -1);
}

}  // namespace
}  // namespace zorva::media
