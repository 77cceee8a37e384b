#include <gtest/gtest.h>

#include "protocol/messages/common/Common.pb.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using namespace wiretest;

// 10.0.0.1: the first octet is the least significant byte, so the wire shows the address in order.
constexpr std::uint32_t kTenDotOne = 0x0100000A;

void fillServer(pb::ServerInfo& m) {
  m.set_ipv4(kTenDotOne);
  m.mutable_tcpports()->add_port(8080);
  m.mutable_tcpports()->add_port(443);
}

const MessageWireCase kServerInfoCases[] = {
    {"server with two packed TCP ports", message<pb::ServerInfo>(fillServer), "0D 0A 00 00 01 12 06 0A 04 90 3F BB 03"},
    {"with its operator class", message<pb::ServerInfo>([](auto& m) {
       fillServer(m);
       m.set_isptype(pb::IspType4);
     }),
     "0D 0A 00 00 01 12 06 0A 04 90 3F BB 03 20 04"},
    {"an empty port list writes nothing", message<pb::ServerInfo_Ports>([](auto&) {}), ""},
};

TEST(ServerInfo, EncodesAndDecodes) {
  for (const MessageWireCase& c : kServerInfoCases) checkMessageWireCase(c);
}

TEST(ServerInfo, RefusedOperatorClassIsKeptAtTheEnd) {
  const ReencodeCase c{"isp 3", fresh<pb::ServerInfo>, "0D 0A 00 00 01 20 03 12 06 0A 04 90 3F BB 03",
                       "0D 0A 00 00 01 12 06 0A 04 90 3F BB 03 20 03"};
  checkReencodeCase(c);
  auto server = decode<pb::ServerInfo>(c.input);
  EXPECT_FALSE(server.has_isptype());
  EXPECT_EQ(server.isptype(), pb::IspType0);
  EXPECT_TRUE(server.IsInitialized());
}

TEST(ServerInfo, RepeatedPortFieldsMergeAndMissingFieldsAreAccepted) {
  auto server = decode<pb::ServerInfo>("12 03 0A 01 01 12 03 0A 01 02");
  ASSERT_EQ(server.tcpports().port_size(), 2);
  EXPECT_EQ(server.tcpports().port(1), 2u);
  EXPECT_FALSE(server.has_ipv4());
  EXPECT_FALSE(server.IsInitialized());
  EXPECT_FALSE(decode<pb::ServerInfo>("0D 0A 00 00 01").IsInitialized());
}

TEST(ServerInfo, OperatorClasses) {
  for (int value : {0, 1, 2, 4, 8, 16}) EXPECT_TRUE(pb::IspType_IsValid(value)) << value;
  for (int value : {3, 5, 17, 32, -1}) EXPECT_FALSE(pb::IspType_IsValid(value)) << value;
}

}  // namespace
}  // namespace zorva
