#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "media/protocol/Messages.h"
#include "media/protocol/Wire.h"
#include "tests/media/support/Hex.h"

namespace zorva::media {
namespace {

using testing::from_hex;
using testing::to_hex;

std::string written(const std::function<void(sox::Pack&)>& write) {
  sox::PackBuffer buffer;
  sox::Pack pk(buffer);
  write(pk);
  return std::string(reinterpret_cast<const char*>(pk.data()), pk.size());
}

TEST(WireWriter, PrimitivesAreLittleEndianAndStringsCounted) {
  struct Case {
    const char* name;
    std::function<void(sox::Pack&)> write;
    const char* hex;
  };
  const std::string big(65535, 'x');
  const Case cases[] = {
      {"integers", [](sox::Pack& p) { p.push_uint8(1).push_uint16(0x0203).push_uint32(0x04050607); }, "01030207060504"},
      {"u64", [](sox::Pack& p) { p.push_uint64(0x0102030405060708ull); }, "0807060504030201"},
      {"empty varstr", [](sox::Pack& p) { p.push_varstr("", 0); }, "0000"},
      {"empty varstr32", [](sox::Pack& p) { p.push_varstr32("", 0); }, "00000000"},
      {"varstr", [](sox::Pack& p) { p.push_varstr("ab", 2); }, "02006162"},
      {"bool", [](sox::Pack& p) { p.push_bool(true).push_bool(false); }, "0100"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_hex(written(c.write)), c.hex) << c.name;
  EXPECT_EQ(written([&](sox::Pack& p) { p.push_varstr(big); }).substr(0, 2), from_hex("ffff"));
}

TEST(WireWriter, OversizedVarstrThrowsBeforeWriting) {
  sox::PackBuffer buffer;
  sox::Pack pk(buffer);
  const std::string too_big(65536, 'x');
  try {
    pk.push_varstr(too_big);
    FAIL() << "no error";
  } catch (const sox::WireError& e) {
    EXPECT_STREQ(e.what(), "push_varstr: varstr too big");
  }
  EXPECT_EQ(pk.size(), 0u);
}

TEST(WireReader, ShortReadsThrowWithoutMoving) {
  struct Case {
    const char* hex;
    std::function<void(const sox::Unpack&)> read;
    const char* text;
    std::uint32_t left;
  };
  const Case cases[] = {
      {"010203", [](const sox::Unpack& u) { u.pop_uint32(); }, "pop_uint32: not enough data", 3},
      {"01", [](const sox::Unpack& u) { u.pop_uint16(); }, "pop_uint16: not enough data", 1},
      {"", [](const sox::Unpack& u) { u.pop_uint8(); }, "pop_uint8: not enough data", 0},
      {"01020304050607", [](const sox::Unpack& u) { u.pop_uint64(); }, "pop_uint64: not enough data", 7},
      // the count is taken, then the missing bytes throw
      {"0500616263", [](const sox::Unpack& u) { u.pop_varstr(); }, "pop_fetch_ptr: not enough data", 3},
      {"ffffffff00", [](const sox::Unpack& u) { u.pop_varstr32(); }, "pop_fetch_ptr: not enough data", 1},
  };
  for (const auto& c : cases) {
    const std::string bytes = from_hex(c.hex);
    sox::Unpack up(bytes.data(), bytes.size());
    try {
      c.read(up);
      ADD_FAILURE() << c.hex << ": no error";
    } catch (const sox::WireError& e) {
      EXPECT_STREQ(e.what(), c.text) << c.hex;
    }
    EXPECT_EQ(up.size(), c.left) << c.hex;
  }
  const std::string four = from_hex("78563412");
  sox::Unpack up(four.data(), four.size());
  EXPECT_EQ(up.pop_uint32(), 0x12345678u);
  EXPECT_EQ(up.size(), 0u);
}

TEST(BlockBuffer, ReplaceAppendsCutsOrOverwrites) {
  struct Case {
    std::uint32_t pos;
    const char* src;
    const char* expect;
  };
  const Case cases[] = {
      {5, "XY", "abcdeXY"},   // at size: appended
      {9, "XY", "abcdeXY"},   // beyond size: appended at the end
      {3, "XY", "abcXY"},     // ends exactly at size: cut and append, same as an overwrite
      {1, "XY", "aXYde"},     // strictly inside: overwritten in place
      {4, "XYZ", "abcdXYZ"},  // reaches past the end
  };
  for (const auto& c : cases) {
    sox::BlockBuffer<4096, 4> buffer;
    ASSERT_TRUE(buffer.append("abcde", 5));
    ASSERT_TRUE(buffer.replace(c.pos, c.src, static_cast<std::uint32_t>(std::strlen(c.src))));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), buffer.size()), c.expect) << c.pos;
  }
}

TEST(BlockBuffer, GrowsInWholeBlocksAndStopsAtItsLimit) {
  sox::BlockBuffer<16, 2> buffer;
  EXPECT_TRUE(buffer.append("0123456789", 10));
  EXPECT_EQ(buffer.blocks(), 1u);
  EXPECT_TRUE(buffer.append("abcdefghij", 10));
  EXPECT_EQ(buffer.blocks(), 2u);
  EXPECT_FALSE(buffer.append("0123456789abcdef", 16));  // a third block is past the limit
  EXPECT_TRUE(buffer.append("", 0));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), buffer.size()), "0123456789abcdefghij");
  EXPECT_TRUE(buffer.resize(24, 0x7A));
  EXPECT_EQ(buffer.data()[23], 0x7A);
  EXPECT_TRUE(buffer.resize(3));
  EXPECT_EQ(buffer.size(), 3u);
}

TEST(Request, HeadNeedsTenBytes) {
  const std::string nine = from_hex("0a000000 02420000 c8");
  core::Request short_request(nine.data(), nine.size());
  EXPECT_THROW(short_request.head(), sox::WireError);
  const std::string ten = from_hex("0a000000 02420000 c900");
  core::Request request(ten.data(), ten.size());
  request.head();
  EXPECT_EQ(request.length, 10u);
  EXPECT_EQ(request.uri, uri_of(kMsgStopVoice));
  EXPECT_EQ(request.resCode, 201);
  EXPECT_EQ(request.reader().size(), 0u);
}

template <typename M>
M read_body(const std::string& hex) {
  const std::string bytes = from_hex(hex);
  M message;
  message.unmarshal(sox::Unpack(bytes.data(), bytes.size()));
  return message;
}

TEST(Messages, LoginReadsItsFlagOnlyWhenFourBytesFollow) {
  const std::string body = "01000000 02000000 00000000 0200 6b6b 03000000";
  EXPECT_EQ(read_body<protocol::session::PLoginMediaProxy>(body).client_flag, 0u);
  EXPECT_EQ(read_body<protocol::session::PLoginMediaProxy>(body + "010203").client_flag, 0u);
  const auto full = read_body<protocol::session::PLoginMediaProxy>(body + "01000000");
  EXPECT_EQ(full.client_flag, 1u);
  EXPECT_EQ(full.cookie, "kk");
  EXPECT_EQ(full.start_ms, 3u);
}

TEST(Messages, MapsKeepTheFirstOfRepeatedKeysAndBoolsReadNonZero) {
  const auto ping = read_body<protocol::session::PSignalProxyDetectPing>(
      "01000000 02000000 03000000 04000000 03000000 05000000 0100 61 05000000 0100 62 00000000 0000");
  ASSERT_EQ(ping.entries.size(), 2u);
  EXPECT_EQ(ping.entries.at(5), "a");
  EXPECT_EQ(ping.entries.at(0), "");
  const auto answer = read_body<protocol::session::PMobileVoiceTextSwitchRes>("0200");
  EXPECT_TRUE(answer.voice_on);
  EXPECT_FALSE(answer.text_on);
}

TEST(Messages, InnerRecordsFromEmptyStrings) {
  const auto voice = protocol::session::VoiceChat::fromString("");
  EXPECT_EQ(voice.marker, 0);
  EXPECT_EQ(voice.payload_type, 0);
  EXPECT_TRUE(voice.frames.empty());
  EXPECT_THROW(protocol::session::TextChat::fromString(""), sox::WireError);

  protocol::session::TextChat text;
  text.text = std::string("A\0", 2);
  text.send_ms = 9;
  text.height = 0xFFFFFFF0;
  // font value, the one-byte font name "A", colour, height, text, send time
  EXPECT_EQ(to_hex(text.toString()), "00000000" "0100000041" "00000000" "f0ffffff" "020000004100" "09000000");
  const auto back = protocol::session::TextChat::fromString(text.toString());
  EXPECT_EQ(back.text, text.text);
  EXPECT_EQ(back.send_ms, 9u);
}

template <typename M>
std::string bytes_of(const M& message) {
  return written([&](sox::Pack& p) { message.marshal(p); });
}
// Reads the bytes into a fresh message and writes that again.
template <typename M>
std::string reread(const std::string& bytes) {
  M message;
  message.unmarshal(sox::Unpack(bytes.data(), bytes.size()));
  return bytes_of(message);
}
template <typename M, typename Fill>
M made(Fill fill) {
  M message;
  fill(message);
  return message;
}

// The proxy's side of the messages the client only sends or only reads: each body in wire order,
// written and read back, so that the two directions agree on the layout.
TEST(Messages, BothDirectionsKeepTheWireOrder) {
  namespace pl = protocol::login;
  namespace ps = protocol::session;
  std::string carried = "hi", received;
  ps::POpaque call = made<ps::POpaque>([&](ps::POpaque& m) {
    m.ssid = 3;
    m.uid = 4;
    m.third = 5;
    m.data = &carried;
  });
  ps::PSignalProxyDetectPing ping(1, 2, 3, 4);
  ping.entries = {{9, "x"}};
  struct Case {
    const char* name;
    std::string bytes;
    std::string (*again)(const std::string&);
    const char* hex;
  };
  const Case cases[] = {
      {"exchange key: modulus, exponent",
       bytes_of(made<pl::PExchangeKey>([](auto& m) { m.modulus = "ab"; m.exponent = std::string("\x01\x00\x01", 3); })),
       reread<pl::PExchangeKey>, "02006162" "0300010001"},
      {"exchange key answer: key", bytes_of(made<pl::PExchangeKeyRes>([](auto& m) { m.key = "k"; })),
       reread<pl::PExchangeKeyRes>, "01006b"},
      {"switch: uid, voice, text, kind",
       bytes_of(made<ps::PMobileVoiceTextSwitch>([](auto& m) { m.uid = 7; m.voice_on = true; m.switch_kind = 2; })),
       reread<ps::PMobileVoiceTextSwitch>, "07000000" "01" "00" "02000000"},
      {"switch answer: voice, text", bytes_of(made<ps::PMobileVoiceTextSwitchRes>([](auto& m) { m.text_on = true; })),
       reread<ps::PMobileVoiceTextSwitchRes>, "0001"},
      {"media parameters: two u32, u16 keys ascending",
       bytes_of(made<ps::PMediaParam>([](auto& m) { m.a = 1; m.b = 2; m.params = {{0x1001, 1}, {2, 5}}; })),
       reread<ps::PMediaParam>, "01000000" "02000000" "02000000" "0200" "05000000" "0110" "01000000"},
      {"call message without data", bytes_of(made<ps::POpaque>([](auto& m) { m.ssid = 3; })), reread<ps::POpaque>,
       "03000000" "00000000" "00000000" "0000"},
      {"signal detect ping: four u32, entries", bytes_of(ping), reread<ps::PSignalProxyDetectPing>,
       "01000000" "02000000" "03000000" "04000000" "01000000" "09000000" "010078"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_hex(c.bytes), c.hex);
    EXPECT_EQ(to_hex(c.again(from_hex(c.hex))), c.hex);
  }
  // The call message's data goes into the caller's text.
  EXPECT_EQ(to_hex(bytes_of(call)), "03000000" "04000000" "05000000" "02006869");
  const std::string bytes = bytes_of(call);
  ps::POpaque back;
  back.data = &received;
  back.unmarshal(sox::Unpack(bytes.data(), bytes.size()));
  EXPECT_EQ(received, "hi");
  EXPECT_EQ(bytes_of(back), bytes);
}

// The base's trace text (no message has its own), and the empty body: nothing written, nothing read.
TEST(Messages, TheBaseTraceAndTheEmptyBody) {
  sox::Voidmable empty;
  std::ostringstream trace;
  EXPECT_EQ(&empty.trace(trace), &trace);
  EXPECT_EQ(trace.str(), "trace Marshallable [ not immplement ]");
  EXPECT_EQ(bytes_of(empty), "");
  const std::string bytes = from_hex("0102");
  const sox::Unpack up(bytes.data(), bytes.size());
  empty.unmarshal(up);
  EXPECT_EQ(up.size(), 2u);
  EXPECT_EQ(up.data(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  EXPECT_EQ(up.pop_uint8(), 1);
  EXPECT_EQ(up.data(), reinterpret_cast<const std::uint8_t*>(bytes.data()) + 1) << "the reader moves past what it pops";
}

TEST(Messages, AbsurdCountsThrowInsteadOfGrowing) {
  const std::string body = from_hex("01000000 02000000 03000000 01 ffffffff 0000000000000000 05000000");
  protocol::session::PP2pPing3 report;
  EXPECT_THROW(report.unmarshal(sox::Unpack(body.data(), body.size())), sox::WireError);
  EXPECT_EQ(report.values.size(), 1u);
}

}  // namespace
}  // namespace zorva::media
