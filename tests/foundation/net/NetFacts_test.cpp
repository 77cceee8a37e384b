#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/net/InterfaceAddresses.h"
#include "foundation/net/nettype.h"
#include "platform/InterfaceCalls.h"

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

// The system's interface list as a test gives it: the entries the configuration request
// returns, the up flag per interface name, and which call fails with which error.
struct FakeSystem {
  std::vector<ifreq> entries;
  std::vector<std::string> up;
  int failSocket = 0, failConfiguration = 0, failFlags = 0;
  int opened = 0, closed = 0, flagRequests = 0;
  int lastLength = 0;
};
FakeSystem fake;

constexpr int kFakeSocket = 42;

int fakeSocket(int domain, int type, int protocol) {
  if (fake.failSocket != 0) {
    errno = fake.failSocket;
    return -1;
  }
  EXPECT_EQ(domain, AF_INET);
  EXPECT_EQ(type, SOCK_DGRAM);
  EXPECT_EQ(protocol, 0);
  ++fake.opened;
  return kFakeSocket;
}
int fakeConfiguration(int socket, ifconf* request) {
  EXPECT_EQ(socket, kFakeSocket);
  fake.lastLength = request->ifc_len;
  if (fake.failConfiguration != 0) {
    errno = fake.failConfiguration;
    return -1;
  }
  const auto bytes = static_cast<int>(fake.entries.size() * sizeof(ifreq));
  EXPECT_LE(bytes, request->ifc_len);
  std::memcpy(request->ifc_buf, fake.entries.data(), static_cast<std::size_t>(bytes));
  request->ifc_len = bytes;
  return 0;
}
int fakeFlags(int socket, ifreq* request) {
  EXPECT_EQ(socket, kFakeSocket);
  ++fake.flagRequests;
  if (fake.failFlags != 0) {
    errno = fake.failFlags;
    return -1;
  }
  const bool up = std::find(fake.up.begin(), fake.up.end(), request->ifr_name) != fake.up.end();
  request->ifr_flags = static_cast<short>(up ? IFF_UP | IFF_RUNNING : IFF_BROADCAST);
  return 0;
}
int fakeClose(int socket) {
  EXPECT_EQ(socket, kFakeSocket);
  ++fake.closed;
  return 0;
}

ifreq entry(const std::string& name, int family, const char* ip) {
  ifreq e{};
  std::strncpy(e.ifr_name, name.c_str(), IFNAMSIZ - 1);
  if (family == AF_INET) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, ip, &address.sin_addr);
    std::memcpy(&e.ifr_addr, &address, sizeof address);
  } else {
    e.ifr_addr.sa_family = static_cast<sa_family_t>(family);
  }
  return e;
}

class InterfaceList : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = replaceInterfaceCalls({&fakeSocket, &fakeConfiguration, &fakeFlags, &fakeClose});
    fresh();
  }
  void TearDown() override { replaceInterfaceCalls(previous_); }

  static void fresh() {
    fake = FakeSystem{};
    // A reading before this one left its slots; every reading starts from empty tables.
    auto& t = interfaceTables();
    t.InterfaceNames[0] = "old";
    t.InterfaceIpStrings[0] = "1.2.3.4";
    t.InterfaceIpAddresses[0] = 0x04030201;
    t.InterfaceCount = 1;
  }

  static void expectEmpty() {
    const auto& t = interfaceTables();
    EXPECT_EQ(t.InterfaceCount, 0);
    EXPECT_EQ(t.InterfaceNames[0], std::nullopt);
    EXPECT_EQ(t.InterfaceIpStrings[0], std::nullopt);
    EXPECT_EQ(t.InterfaceIpAddresses[0], 0u);
  }

 private:
  InterfaceCalls previous_{};
};

TEST_F(InterfaceList, OneSlotPerUpIpv4InterfaceInSystemOrder) {
  fake.entries = {
      entry("lo", AF_INET, "127.0.0.1"),
      entry("en0", AF_INET6, ""),
      entry("en0", AF_INET, "192.168.1.5"),
      entry("en0:1", AF_INET, "192.168.1.6"),
      entry("en1", AF_INET, "10.0.0.1"),
      entry("en2", AF_INET, "10.0.0.2"),
  };
  fake.up = {"lo", "en0", "en2"};
  InterfaceAddressesRead();
  EXPECT_EQ(fake.lastLength, 4000);
  const auto& t = interfaceTables();
  ASSERT_EQ(t.InterfaceCount, 3);
  EXPECT_EQ(t.InterfaceNames[0], "lo");
  EXPECT_EQ(t.InterfaceNames[1], "en0");
  EXPECT_EQ(t.InterfaceIpStrings[1], "192.168.1.5");
  EXPECT_EQ(t.InterfaceNames[2], "en2");
  EXPECT_EQ(t.InterfaceIpAddresses[2], htonl(0x0A000002));
  EXPECT_EQ(t.InterfaceNames[3], std::nullopt);
  EXPECT_EQ(t.InterfaceIpAddresses[3], 0u);
  // The IPv6 entry and the alias ask for no flags; the interface that is down takes no slot.
  EXPECT_EQ(fake.flagRequests, 4);
  EXPECT_EQ(fake.opened, 1);
  EXPECT_EQ(fake.closed, 1);
}

TEST_F(InterfaceList, MoreThanThirtyTwoInterfacesFillThirtyTwoSlots) {
  for (int i = 0; i < 40; ++i) {
    fake.entries.push_back(entry("d" + std::to_string(i), AF_INET, "10.1.1.1"));
    fake.up.push_back("d" + std::to_string(i));
  }
  InterfaceAddressesRead();
  EXPECT_EQ(interfaceTables().InterfaceCount, kInterfaceSlots);
  EXPECT_EQ(interfaceTables().InterfaceNames[31], "d31");
  EXPECT_EQ(fake.closed, 1);
}

// Each failing call prints its own text with the system's error and leaves the tables empty;
// a socket that was opened is closed.
TEST_F(InterfaceList, EachFailurePrintsItsOwnText) {
  const struct {
    int FakeSystem::*call;
    int error;
    const char* printed;
    int closed;
  } cases[] = {
      {&FakeSystem::failSocket, EMFILE, "socket failed: Too many open files\n", 0},
      {&FakeSystem::failConfiguration, EINVAL, "ioctl error: Invalid argument\n", 1},
  };
  for (const auto& c : cases) {
    fresh();
    fake.entries = {entry("lo", AF_INET, "127.0.0.1")};
    fake.up = {"lo"};
    fake.*c.call = c.error;
    testing::internal::CaptureStderr();
    InterfaceAddressesRead();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
    expectEmpty();
    EXPECT_EQ(fake.closed, c.closed) << c.printed;
    EXPECT_EQ(fake.flagRequests, 0);
  }
}

// The flags request's own result is not examined: when it fails the entry counts as down, and
// nothing is printed.
TEST_F(InterfaceList, AFailedFlagsRequestLeavesTheInterfaceOut) {
  fake.entries = {entry("lo", AF_INET, "127.0.0.1"), entry("en0", AF_INET, "192.168.1.5")};
  fake.up = {"lo", "en0"};
  fake.failFlags = EPERM;
  testing::internal::CaptureStderr();
  InterfaceAddressesRead();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  expectEmpty();
  EXPECT_EQ(fake.flagRequests, 2);
  EXPECT_EQ(fake.closed, 1);
}

TEST(SystemInterfaceList, TheSystemListHasTheLoopback) {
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
