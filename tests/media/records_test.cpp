// The packet records: the bytes each one writes, the record it reads back from them, and what it
// makes of bytes that are refused, cut short or of another message.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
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

// The words of the two records that carry a caller's string.
bool same_words(const zorvap::ChatQualityVoice2& a, const zorvap::ChatQualityVoice2& b) {
  return a.seq == b.seq && a.uid == b.uid && a.ssid == b.ssid && a.stamp == b.stamp;
}
bool same_words(const zorvap::Opaque& a, const zorvap::Opaque& b) {
  return a.ssid == b.ssid && a.uid == b.uid && a.third == b.third;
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
            Record copy = record;  // writing a key exchange empties its record
            copy.serialTo(out);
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

// A record that writes a string of the caller's and reads into one (member names it).
template <typename Record>
RecordCase with_caller_string(const char* name, Record record, std::string* Record::*member, std::string content,
                              const char* hex) {
  return {name,
          [record, member, content]() mutable {
            record.*member = &content;
            std::string out;
            record.serialTo(out);
            return out;
          },
          hex,
          [record, member, content](const std::string& bytes) {
            std::string read;
            Record back;
            back.*member = &read;
            const zorvap::parsed result = parse(bytes, back);
            Record expected = record;
            expected.*member = &read;
            if (result == zorvap::parsed::ok && (read != content || !same_words(back, expected)))
              return zorvap::parsed::malformed;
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
      round_trip("key exchange on the login service: modulus, then exponent", zorvap::ExchangeKey{"\x03", "\xc1\xc2"},
                 "11000000 04110000 c800 0200 c1c2 0100 03"),
      round_trip("key answer", zorvap::ExchangeKeyRes{"sea"}, "0f000000 02870000 c800 0300 736561"),
      round_trip("login: uid, sid, reserved, cookie, start, flag", zorvap::LoginMediaProxy{1, 2, 0, "ck", 3, 1},
                 "22000000 02790300 c800 01000000 02000000 00000000 0200 636b 03000000 01000000"),
      round_trip("login answer", zorvap::LoginMediaProxyRes{1, 2}, "12000000 02240300 c800 01000000 02000000"),
      round_trip("ping", zorvap::MediaProxyPing{1, 2, 0x10, 3},
                 "1a000000 022e0300 c800 01000000 02000000 10000000 03000000"),
      round_trip("ping answer", zorvap::MediaProxyPingRes{0x10, 2, 3},
                 "16000000 022f0300 c800 10000000 02000000 03000000"),
      round_trip("leave", zorvap::LeaveMediaProxyUdp{1, 2, 3}, "16000000 02780300 c800 01000000 02000000 03000000"),
      round_trip("switch: voice off, text on", zorvap::MobileVoiceTextSwitch{1, 0, 1, 3},
                 "14000000 02204e00 c800 01000000 00 01 03000000"),
      round_trip("switch answer: voice on, text off", zorvap::MobileVoiceTextSwitchRes{1, 0},
                 "0c000000 02214e00 c800 01 00"),
      round_trip("parameters in ascending key order",
                 zorvap::MediaParam{0, 0, {{0x1001, 1}, {5, 9}, {2, 7}}},
                 "28000000 02b13600 c800 00000000 00000000 03000000 0200 07000000 0500 09000000 0110 01000000"),
      with_caller_string("voice 279 around its frame block", zorvap::ChatQualityVoice2{4, 7, 3, 5, nullptr},
                         &zorvap::ChatQualityVoice2::block,
                         from_hex("05 02 1500 10000000 0500 00 6162 02 63"),
                         "2b000000 02170100 c800 04000000 05000000 07000000 03000000 0f00 05 02 1500 10000000 "
                         "0500 00 6162 02 63"),
      with_caller_string("a call's word: ssid, uid, third, data", zorvap::Opaque{7, 6, 0, nullptr},
                         &zorvap::Opaque::data, from_hex("02000000"),
                         "1c000000 02b23600 c800 07000000 06000000 00000000 0400 02000000"),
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

// Reads bytes into a record that starts as a sentinel: what parseFrom found, and whether the
// record (and a caller's string) is as it was.
using Reader = std::function<std::pair<zorvap::parsed, bool>(const std::string&)>;

template <typename Record>
Reader reader(Record sentinel) {
  return [sentinel](const std::string& bytes) {
    Record out = sentinel;
    const zorvap::parsed result = parse(bytes, out);
    return std::pair{result, out == sentinel};
  };
}

template <typename Record>
Reader caller_string_reader(Record sentinel, std::string* Record::*member) {
  return [sentinel, member](const std::string& bytes) {
    std::string held = "held";
    Record out = sentinel;
    out.*member = &held;
    const zorvap::parsed result = parse(bytes, out);
    return std::pair{result, held == "held" && same_words(out, sentinel) && out.*member == &held};
  };
}

template <typename Record>
std::string serialised(Record record) {
  std::string out;
  record.serialTo(out);
  return out;
}

TEST(PacketRecords, LinkRecordsRefusedCutShortOrOfAnotherMessageFillNothing) {
  std::string block = "frames";
  std::string word = "word";
  struct Case {
    const char* name;
    std::string bytes;
    Reader read;
    std::size_t optional_tail = 0;  // the last bytes may be left out
  };
  const Case cases[] = {
      {"key exchange", serialised(zorvap::ExchangeKey{"\x03", "\xc1\xc2"}), reader(zorvap::ExchangeKey{"e", "m"})},
      {"key answer", serialised(zorvap::ExchangeKeyRes{"sealed"}), reader(zorvap::ExchangeKeyRes{"k"})},
      // A login read without its flag (or with fewer than four bytes of it) has flag 0.
      {"login", serialised(zorvap::LoginMediaProxy{1, 2, 0, "ck", 3, 1}), reader(zorvap::LoginMediaProxy{9, 9, 9, "c", 9, 9}),
       4},
      {"login answer", serialised(zorvap::LoginMediaProxyRes{1, 2}), reader(zorvap::LoginMediaProxyRes{9, 9})},
      {"ping", serialised(zorvap::MediaProxyPing{1, 2, 3, 4}), reader(zorvap::MediaProxyPing{9, 9, 9, 9})},
      {"ping answer", serialised(zorvap::MediaProxyPingRes{1, 2, 3}), reader(zorvap::MediaProxyPingRes{9, 9, 9})},
      {"leave", serialised(zorvap::LeaveMediaProxyUdp{1, 2, 3}), reader(zorvap::LeaveMediaProxyUdp{9, 9, 9})},
      {"switch", serialised(zorvap::MobileVoiceTextSwitch{1, 1, 0, 3}), reader(zorvap::MobileVoiceTextSwitch{9, 9, 9, 9})},
      {"switch answer", serialised(zorvap::MobileVoiceTextSwitchRes{1, 1}), reader(zorvap::MobileVoiceTextSwitchRes{9, 9})},
      {"parameters", serialised(zorvap::MediaParam{1, 2, {{4097, 1}}}), reader(zorvap::MediaParam{9, 9, {{9, 9}}})},
      {"voice 279", serialised(zorvap::ChatQualityVoice2{4, 7, 3, 5, &block}),
       caller_string_reader(zorvap::ChatQualityVoice2{9, 9, 9, 9, nullptr}, &zorvap::ChatQualityVoice2::block)},
      {"a call's word", serialised(zorvap::Opaque{7, 6, 0, &word}),
       caller_string_reader(zorvap::Opaque{9, 9, 9, nullptr}, &zorvap::Opaque::data)},
  };
  const std::string stop = serialised(zorvap::MediaStop{7, 9});
  for (const auto& c : cases) {
    ASSERT_EQ(c.read(c.bytes), std::pair(zorvap::parsed::ok, false)) << c.name;
    std::string refused = c.bytes;
    refused[8] = static_cast<char>(0xC9);  // result code 201
    EXPECT_EQ(c.read(refused), std::pair(zorvap::parsed::refused, true)) << c.name;
    EXPECT_EQ(c.read(stop), std::pair(zorvap::parsed::malformed, true)) << c.name << ": another message's bytes";
    for (std::size_t cut = 0; cut < c.bytes.size() - c.optional_tail; ++cut) {
      EXPECT_EQ(c.read(c.bytes.substr(0, cut)), std::pair(zorvap::parsed::malformed, true)) << c.name << " cut at "
                                                                                             << cut;
    }
  }
  zorvap::LoginMediaProxy login;
  const std::string without_flag = serialised(zorvap::LoginMediaProxy{1, 2, 0, "ck", 3, 1});
  ASSERT_EQ(parse(without_flag.substr(0, without_flag.size() - 1), login), zorvap::parsed::ok);
  EXPECT_EQ(login, (zorvap::LoginMediaProxy{1, 2, 0, "ck", 3, 0}));

  // Counts that announce more than the bytes hold.
  const Case oversize[] = {
      {"key answer of 65535 bytes in 3", from_hex("0f000000 02870000 c800 ffff 736561"),
       reader(zorvap::ExchangeKeyRes{"k"})},
      {"2^31 parameters in 2 bytes", from_hex("1a000000 02b13600 c800 00000000 00000000 ffffff7f 0500"),
       reader(zorvap::MediaParam{9, 9, {{9, 9}}})},
      {"call data of 65535 bytes in 4", from_hex("16000000 02b23600 c800 07000000 06000000 00000000 ffff 02000000"),
       caller_string_reader(zorvap::Opaque{9, 9, 9, nullptr}, &zorvap::Opaque::data)},
  };
  for (const auto& c : oversize) {
    EXPECT_EQ(c.read(c.bytes), std::pair(zorvap::parsed::malformed, true)) << c.name;
  }
}

TEST(PacketRecords, ParametersReadIntoTheCallersArrayOnlyWhenAccepted) {
  // On the wire in the proxy's order; read back in ascending key order, at most n / 2 pairs.
  const std::string params = from_hex(
      "26000000 02b13600 c800 00000000 00000000 03000000 0500 09000000 0110 01000000 0200 07000000");
  std::uint32_t out[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  std::int32_t pairs = -1;
  const std::vector<std::uint8_t> exact(params.begin(), params.end());
  ASSERT_EQ(zorvap::MediaParam::parseFrom(exact.data(), exact.size(), out, 5, pairs), zorvap::parsed::ok);
  EXPECT_EQ(pairs, 2);
  EXPECT_EQ(std::vector<std::uint32_t>(out, out + 6), (std::vector<std::uint32_t>{2, 7, 5, 9, 0xAA, 0xAA}));

  std::vector<std::uint8_t> refused = exact;
  refused[8] = 0xC9;
  const std::uint32_t untouched[2] = {0xBB, 0xBB};
  std::uint32_t none[2] = {0xBB, 0xBB};
  EXPECT_EQ(zorvap::MediaParam::parseFrom(refused.data(), refused.size(), none, 2, pairs), zorvap::parsed::refused);
  EXPECT_EQ(pairs, 0);
  EXPECT_EQ(std::vector<std::uint32_t>(none, none + 2), std::vector<std::uint32_t>(untouched, untouched + 2));
  EXPECT_EQ(zorvap::MediaParam::parseFrom(exact.data(), exact.size() - 1, none, 2, pairs), zorvap::parsed::malformed);
  EXPECT_EQ(pairs, 0);
  EXPECT_EQ(std::vector<std::uint32_t>(none, none + 2), std::vector<std::uint32_t>(untouched, untouched + 2));
}

TEST(PacketRecords, WritingMovesTheKeyOutAndRefusesStringsPastTheWiresLimit) {
  zorvap::ExchangeKey key{"\x03", "\xc1\xc2"};
  std::string out;
  key.serialTo(out);
  EXPECT_EQ(key, zorvap::ExchangeKey{}) << "the key's strings are moved into the message";

  const std::string big(65536, 'x');
  std::string big_block = big;
  std::string big_data = big;
  struct Case {
    const char* name;
    std::function<void(std::string&)> write;
  };
  const Case cases[] = {
      {"key exchange", [&](std::string& o) { zorvap::ExchangeKey{"\x03", big}.serialTo(o); }},
      {"key answer", [&](std::string& o) { zorvap::ExchangeKeyRes{big}.serialTo(o); }},
      {"login cookie", [&](std::string& o) { zorvap::LoginMediaProxy{1, 2, 0, big, 3, 1}.serialTo(o); }},
      {"frame block", [&](std::string& o) { zorvap::ChatQualityVoice2{1, 2, 3, 4, &big_block}.serialTo(o); }},
      {"call data", [&](std::string& o) { zorvap::Opaque{1, 2, 3, &big_data}.serialTo(o); }},
  };
  for (const auto& c : cases) {
    std::string o;
    try {
      c.write(o);
      ADD_FAILURE() << c.name << ": written";
    } catch (const sox::WireError& error) {
      EXPECT_STREQ(error.what(), "push_varstr: varstr too big") << c.name;
    }
    EXPECT_TRUE(o.empty()) << c.name << ": nothing appended";
  }
}

}  // namespace
}  // namespace zorva::media
