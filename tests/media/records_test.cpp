// The packet records: the bytes each one writes, the record it reads back from them, and what it
// makes of bytes that are refused, cut short or of another message.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/protocol/Records.h"
#include "tests/media/support/Hex.h"

namespace zorva::media {
namespace {

using testing::from_hex;
using testing::to_hex;

// Parses bytes held in a buffer of exactly their length, so that any read past them is caught.
template <typename Record>
zorvap::parsed parse(const std::string& bytes, Record& out) {
  const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  return Record::parseFrom(exact.data(), exact.size(), out);
}

std::string utf16(const char* ascii) {
  std::string out;
  for (const char* c = ascii; *c; ++c) out += std::string{*c, '\0'};
  return out;
}

// One record: what it writes, and a check that reading those bytes gives the record back.
struct RecordCase {
  const char* name;
  std::function<std::string()> write;
  std::string hex;
  std::function<zorvap::parsed(const std::string&)> read_back;  // ok when the record came back equal
};

template <typename Record>
RecordCase round_trip(const char* name, Record record, const char* hex) {
  return {name,
          [record] {
            std::string out;
            record.serialTo(out);
            return out;
          },
          hex,
          [record](const std::string& bytes) {
            Record back;
            const zorvap::parsed result = parse(bytes, back);
            if (result == zorvap::parsed::ok && !(back == record)) return zorvap::parsed::malformed;
            return result;
          }};
}

zorvap::SessionPubText pub_text() {
  zorvap::SessionPubText r;
  r.uid = 1;
  r.ssid = 2;
  r.text = utf16("AB");
  r.send_ms = 9;
  r.color = 0;
  r.height = 0xFFFFFFF0;
  return r;
}

zorvap::SessionVoice session_voice() {
  std::string frames = "abc";
  return zorvap::SessionVoice(0xFFFF, 21, frames, 7, 3, 4, 5);
}

zorvap::ChatQualityVoiceRes voice_answer() {
  zorvap::ChatQualityVoiceRes r;
  static_cast<zorvap::SessionVoice&>(r) = session_voice();
  r.extra = 0xEEEEEEEE;
  return r;
}

TEST(PacketRecords, EachRecordWritesItsWireBytesAndReadsThemBack) {
  const RecordCase cases[] = {
      round_trip("stop", zorvap::MediaStop{7, 9}, "12000000 02420000 c800 07000000 09000000"),
      round_trip("resend 73", zorvap::PacketLost{5, 6}, "12000000 02490000 c800 05000000 06000000"),
      round_trip("resend 88: requester, uid, count, seq", zorvap::PacketLost2{10, 6, 5, 1},
                 "1a000000 02580000 c800 0a000000 05000000 01000000 06000000"),
      round_trip("statistics: sent, uid, value_a, value_b, voice_sent", zorvap::PacketNotifyNum{2, 1, 5, 3, 4},
                 "1e000000 025e0300 c800 01000000 02000000 03000000 04000000 05000000"),
      round_trip("sub-channel move", zorvap::SubChanNotify{1, 2, 3, 4},
                 "1a000000 02f53300 c800 01000000 02000000 03000000 04000000"),
      round_trip("public text of two characters", pub_text(),
                 "31000000 02240000 c800 01000000 02000000 1d00 00000000 0100000041 00000000 f0ffffff 04000000 "
                 "41004200 09000000"),
      round_trip("voice 38", session_voice(),
                 "25000000 02260000 c800 04000000 05000000 07000000 03000000 0900 ffff 1500 0300 616263"),
      round_trip("voice answer 180 with its extra word", voice_answer(),
                 "29000000 02b40000 c800 04000000 05000000 07000000 03000000 0900 ffff 1500 0300 616263 eeeeeeee"),
  };
  for (const auto& c : cases) {
    const std::string bytes = c.write();
    EXPECT_EQ(to_hex(bytes), to_hex(from_hex(c.hex))) << c.name;
    EXPECT_EQ(c.read_back(bytes), zorvap::parsed::ok) << c.name;
  }
}

TEST(PacketRecords, ClientVoiceAndRoundTripReportsWriteTheirMessages) {
  std::string frames = "abc";
  const zorvap::ChatQualityVoice voice(0xFFFF, 21, frames, 7, 3, 4, 5);
  EXPECT_TRUE(frames.empty()) << "the frames are swapped in";
  std::string out;
  voice.serialTo(out);
  EXPECT_EQ(to_hex(out), to_hex(from_hex("25000000 02b30000 c800 04000000 05000000 07000000 03000000 0900 ffff 1500 "
                                         "0300 616263")));

  zorvap::RttMeasure rtt;
  rtt.sid = 2;
  rtt.uid = 1;
  rtt.counter = 3;
  rtt.rtt_ms = 250;
  out.clear();
  rtt.serialTo(out);
  EXPECT_EQ(to_hex(out), to_hex(from_hex("27000000 02a10000 c800 02000000 01000000 03000000 01 01000000 "
                                         "0000000000000000 fa000000")));
  zorvap::RttMeasure back;
  ASSERT_EQ(parse(out, back), zorvap::parsed::ok);
  EXPECT_EQ(back.rtt_sum, 250u);
  EXPECT_EQ(back.rtt_count, 1u);
  EXPECT_EQ(back.flag, 1u);
  EXPECT_EQ(back.counter, 3u);

  // A report's values over 4999 ms are left out of the sum and the count.
  const std::string report = from_hex(
      "00000000 02a10000 c800 02000000 01000000 03000000 00 03000000 0000000000000000 64000000 "
      "0000000000000000 88130000 0000000000000000 87130000");
  ASSERT_EQ(parse(report, back), zorvap::parsed::ok);
  EXPECT_EQ(back.rtt_sum, 5099u);
  EXPECT_EQ(back.rtt_count, 2u);
  EXPECT_EQ(back.flag, 0u);
}

TEST(PacketRecords, RefusedCutShortOrOtherMessagesFillNothing) {
  std::string stop;
  zorvap::MediaStop{7, 9}.serialTo(stop);
  std::string text;
  pub_text().serialTo(text);
  std::string voice;
  voice_answer().serialTo(voice);

  const zorvap::MediaStop untouched{0xAA, 0xBB};
  zorvap::MediaStop out = untouched;
  std::string refused = stop;
  refused[8] = static_cast<char>(0xC9);  // result code 201
  EXPECT_EQ(parse(refused, out), zorvap::parsed::refused);
  EXPECT_EQ(parse(text, out), zorvap::parsed::malformed) << "another message's bytes";
  for (std::size_t cut = 0; cut < stop.size(); ++cut) {
    EXPECT_EQ(parse(stop.substr(0, cut), out), zorvap::parsed::malformed) << cut;
  }
  EXPECT_EQ(out, untouched);

  zorvap::SessionPubText line;
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    EXPECT_EQ(parse(text.substr(0, cut), line), zorvap::parsed::malformed) << cut;
  }
  // An empty text record is no line.
  EXPECT_EQ(parse(from_hex("12000000 02240000 c800 01000000 02000000 0000"), line), zorvap::parsed::malformed);
  EXPECT_EQ(line, zorvap::SessionPubText{});

  zorvap::ChatQualityVoiceRes answer;
  for (std::size_t cut = 0; cut < voice.size(); ++cut) {
    EXPECT_EQ(parse(voice.substr(0, cut), answer), zorvap::parsed::malformed) << cut;
  }
  // A voice message whose voice record is cut inside its payload type.
  zorvap::SessionVoice plain;
  EXPECT_EQ(parse(from_hex("1f000000 02260000 c800 04000000 05000000 07000000 03000000 0300 ffff 15"), plain),
            zorvap::parsed::malformed);
  EXPECT_EQ(plain, zorvap::SessionVoice{});
}

}  // namespace
}  // namespace zorva::media
