#include "protocol/envelope/requests/StatisticsRequests.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zorva
