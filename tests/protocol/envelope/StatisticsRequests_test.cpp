#include "protocol/envelope/requests/StatisticsRequests.h"

#include <gtest/gtest.h>

#include <iterator>

#include "protocol/envelope/ZProtoCodec.h"
#include "tests/protocol/envelope/HexBytes.h"

namespace zorva {
namespace {

using testing::fromHex;
using testing::toHex;

std::string packBytes(const Value& report) {
  auto envelope = ZProtoCodec::parse(toProtobuf::toUploadStatistics(report));
  EXPECT_TRUE(envelope.ok());
  EXPECT_EQ(envelope.value().uploadstatistics().infos_size(), 1);
  return envelope.value().uploadstatistics().infos(0).SerializePartialAsString();
}

TEST(StatisticsRequestsTest, KeysFillTheirFields) {
  struct Case { const char* name; Value report; const char* pack; };
  const Case cases[] = {
      {"ActAlone", {{"act", "abc"}}, "0A 03 61 62 63"},
      {"ActAndCtp", {{"act", "abc"}, {"ctp", 3}}, "0A 03 61 62 63 10 03"},
      {"EmptyReportSendsEmptyAct", Value::object(), "0A 00"},
      {"NoDictionary", Value(), "0A 00"},
      {"TidOverSid", {{"sid", 5}, {"tid", 7}}, "0A 00 1D 07 00 00 00"},
      {"SidAlone", {{"sid", 5}}, "0A 00 1D 05 00 00 00"},
      {"IpsOverSipOverFip", {{"fip", "a"}, {"sip", "b"}, {"ips", "c"}}, "0A 00 72 01 63"},
      {"SipOverFip", {{"fip", "a"}, {"sip", "b"}}, "0A 00 72 01 62"},
      {"VocOverSts", {{"sts", 3}, {"voc", 4}}, "0A 00 98 01 04"},
      {"DecimalText", {{"ctp", "12"}}, "0A 00 10 0C"},
      {"ToAsText", {{"to", "2"}}, "0A 00 50 02"},
      {"TwoByteVarint", {{"ctp", 300}}, "0A 00 10 AC 02"},
      {"NegativeIsTwosComplement", {{"tts", -1}}, "0A 00 98 01 FF FF FF FF 0F"},
      {"CrOverResult", {{"result", 1}, {"cr", 2}}, "0A 00 F8 01 02"},
      {"Net2OverTnet", {{"tnet", 1}, {"net2", 2}}, "0A 00 58 02"},
      {"PidOverTuid", {{"tuid", 1}, {"pid", 2}}, "0A 00 65 02 00 00 00"},
      {"UnknownKeysIgnored", {{"act", "abc"}, {"uid", 7}, {"imei", "x"}}, "0A 03 61 62 63"},
      {"TextWithoutDigitsIsZero", {{"ctp", "abc"}}, "0A 00 10 00"},
      {"TextOverflowClamps", {{"ctp", "99999999999"}}, "0A 00 10 FF FF FF FF 07"},
      {"FlagIsOne", {{"ctp", true}}, "0A 00 10 01"},
      {"WrongTypesLeftOut", {{"sof", 5}, {"ctp", Value::array({1})}, {"act", 3}, {"fip", nullptr}}, "0A 00"},
  };
  for (const Case& c : cases) EXPECT_EQ(toHex(packBytes(c.report)), toHex(fromHex(c.pack))) << c.name;
}

// The report keys in the order the builder reads them, with the field each one feeds.
struct KeyRow {
  const char* key;
  int field;
  enum Kind { kVarint, kFixed, kText } kind;
};
const KeyRow kKeys[] = {
    {"ctp", 2, KeyRow::kVarint},  {"sid", 3, KeyRow::kFixed},    {"tid", 3, KeyRow::kFixed},
    {"sof", 4, KeyRow::kText},    {"sdt", 5, KeyRow::kVarint},   {"ec", 5, KeyRow::kVarint},
    {"err", 5, KeyRow::kVarint},  {"loc", 6, KeyRow::kVarint},   {"typ", 7, KeyRow::kVarint},
    {"ct", 7, KeyRow::kVarint},   {"mod", 8, KeyRow::kVarint},   {"ntm", 9, KeyRow::kText},
    {"to", 10, KeyRow::kVarint},  {"tnet", 11, KeyRow::kVarint}, {"net2", 11, KeyRow::kVarint},
    {"tuid", 12, KeyRow::kFixed}, {"pid", 12, KeyRow::kFixed},   {"evt", 13, KeyRow::kVarint},
    {"fip", 14, KeyRow::kText},   {"sip", 14, KeyRow::kText},    {"ips", 14, KeyRow::kText},
    {"sjp", 15, KeyRow::kText},   {"sjm", 16, KeyRow::kText},    {"from", 17, KeyRow::kVarint},
    {"szl", 18, KeyRow::kText},   {"tts", 19, KeyRow::kVarint},  {"sts", 19, KeyRow::kVarint},
    {"voc", 19, KeyRow::kVarint}, {"p1", 20, KeyRow::kVarint},   {"p2", 21, KeyRow::kVarint},
    {"p3", 22, KeyRow::kVarint},  {"rtt", 23, KeyRow::kVarint},  {"rttc", 24, KeyRow::kVarint},
    {"lac", 25, KeyRow::kVarint}, {"size", 26, KeyRow::kVarint}, {"rec", 27, KeyRow::kVarint},
    {"p4", 28, KeyRow::kVarint},  {"p5", 29, KeyRow::kVarint},   {"p6", 30, KeyRow::kVarint},
    {"result", 31, KeyRow::kVarint}, {"cr", 31, KeyRow::kVarint}, {"tts1", 32, KeyRow::kVarint},
    {"tts2", 33, KeyRow::kVarint},   {"tts3", 34, KeyRow::kVarint}, {"tts4", 35, KeyRow::kVarint},
};

std::string varint(std::uint32_t value) {
  std::string out;
  for (; value >= 0x80; value >>= 7) out += static_cast<char>(value | 0x80);
  return out + static_cast<char>(value);
}

// Each key gets a value of its own: its position in the table (plus 100), or a text naming it.
Value valueOf(std::size_t row) {
  const KeyRow& k = kKeys[row];
  if (k.kind == KeyRow::kText) return std::string("v-") + k.key;
  return static_cast<int>(100 + row);
}

// The pack with `act` empty and the field of the given key set to that key's value.
std::string packWith(std::size_t row) {
  const KeyRow& k = kKeys[row];
  std::string out = testing::fromHex("0A 00");
  const auto number = static_cast<std::uint32_t>(100 + row);
  switch (k.kind) {
    case KeyRow::kVarint:
      return out + varint(k.field << 3) + varint(number);
    case KeyRow::kFixed:
      out += varint(k.field << 3 | 5);
      for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(number >> shift & 0xFF);
      return out;
    case KeyRow::kText: {
      const std::string text = std::string("v-") + k.key;
      return out + varint(k.field << 3 | 2) + varint(static_cast<std::uint32_t>(text.size())) + text;
    }
  }
  return out;
}

TEST(StatisticsRequestsTest, EveryKeyFeedsItsFieldAndTheLastKeyOfAGroupWins) {
  for (std::size_t row = 0; row < std::size(kKeys); ++row) {
    SCOPED_TRACE(kKeys[row].key);
    EXPECT_EQ(toHex(packBytes(Value{{kKeys[row].key, valueOf(row)}})), toHex(packWith(row)));
  }
  // Every combination of two or more keys of one field: the one read last is sent.
  for (std::size_t first = 0; first < std::size(kKeys); ++first) {
    if (first > 0 && kKeys[first - 1].field == kKeys[first].field) continue;
    std::size_t end = first;
    while (end < std::size(kKeys) && kKeys[end].field == kKeys[first].field) ++end;
    const std::size_t members = end - first;
    for (unsigned subset = 1; subset < (1u << members); ++subset) {
      if ((subset & (subset - 1)) == 0) continue;  // a single key: checked above
      Value report = Value::object();
      std::size_t winner = first;
      for (std::size_t i = 0; i < members; ++i) {
        if (!(subset >> i & 1)) continue;
        report[kKeys[first + i].key] = valueOf(first + i);
        winner = first + i;
      }
      SCOPED_TRACE(report.dump());
      EXPECT_EQ(toHex(packBytes(report)), toHex(packWith(winner)));
    }
  }
}

}  // namespace
}  // namespace zorva
