#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "foundation/net/InterfaceAddresses.h"
#include "foundation/net/nettype.h"

namespace zorva {
namespace {

TEST(Carrier, EnglishTagTakesTheFirstMatchingWord) {
  EXPECT_EQ(nettype::spNameInEnglishFor(std::nullopt), "uninet");
  EXPECT_EQ(nettype::spNameInEnglishFor("中国联通"), "uninet");
  EXPECT_EQ(nettype::spNameInEnglishFor("中国移动"), "cmnet");
  EXPECT_EQ(nettype::spNameInEnglishFor("中国电信"), "ctl");
  EXPECT_EQ(nettype::spNameInEnglishFor("移动联通"), "uninet");
  EXPECT_EQ(nettype::spNameInEnglishFor("Other"), "Other");
  EXPECT_EQ(nettype::spNameInEnglishFor(""), "");
  EXPECT_EQ(nettype::SPNameInEnglish(), "uninet");  // no telephony here
}

TEST(Carrier, MobileOperatorCode) {
  const struct {
    std::optional<std::string> name, country, code;
    std::int32_t type;
  } cases[] = {
      {"中国联通", std::nullopt, std::nullopt, 3},
      {"中国移动", "460", "01", 2},
      {std::nullopt, "460", "02", 2},
      {std::nullopt, "310", "02", 5},
      {std::nullopt, "460", "001", 3},
      {std::nullopt, "460", "05", 4},
      {std::nullopt, "460", "99", 5},
      {std::nullopt, std::nullopt, "02", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(nettype::mobileTypeFor(c.name, c.country, c.code), c.type);
  EXPECT_EQ(nettype::GetCurrentMobileType(), 5);
}

InterfaceAddressEntry entry(const char* name, int family, const char* ip, bool up) {
  InterfaceAddressEntry e{name, family, 0, up};
  if (family == AF_INET) inet_pton(AF_INET, ip, &e.address);
  return e;
}

TEST(InterfaceList, OneSlotPerUpIpv4InterfaceInSystemOrder) {
  InterfaceAddressesFill({
      entry("lo", AF_INET, "127.0.0.1", true),
      entry("en0", AF_INET6, "", true),
      entry("en0", AF_INET, "192.168.1.5", true),
      entry("en0:1", AF_INET, "192.168.1.6", true),
      entry("en1", AF_INET, "10.0.0.1", false),
      entry("en2", AF_INET, "10.0.0.2", true),
  });
  const auto& t = interfaceTables();
  ASSERT_EQ(t.InterfaceCount, 3);
  EXPECT_EQ(t.InterfaceNames[0], "lo");
  EXPECT_EQ(t.InterfaceIpStrings[1], "192.168.1.5");
  EXPECT_EQ(t.InterfaceNames[2], "en2");
  EXPECT_EQ(t.InterfaceIpAddresses[2], htonl(0x0A000002));
  EXPECT_EQ(t.InterfaceNames[3], std::nullopt);
  EXPECT_EQ(t.InterfaceIpAddresses[3], 0u);
}

TEST(InterfaceList, MoreThanThirtyTwoInterfacesFillThirtyTwoSlots) {
  std::vector<InterfaceAddressEntry> many;
  for (int i = 0; i < 40; ++i) many.push_back(entry(("d" + std::to_string(i)).c_str(), AF_INET, "10.1.1.1", true));
  InterfaceAddressesFill(many);
  EXPECT_EQ(interfaceTables().InterfaceCount, kInterfaceSlots);
  EXPECT_EQ(interfaceTables().InterfaceNames[31], "d31");
}

TEST(InterfaceList, TheSystemListHasTheLoopback) {
  InterfaceAddressesRead();
  const auto& t = interfaceTables();
  bool loopback = false;
  for (int i = 0; i < t.InterfaceCount; ++i) loopback |= t.InterfaceIpStrings[i] == "127.0.0.1";
  EXPECT_TRUE(loopback);
  InterfaceAddressesReset();
  EXPECT_EQ(interfaceTables().InterfaceNames[0], std::nullopt);
}

}  // namespace
}  // namespace zorva
