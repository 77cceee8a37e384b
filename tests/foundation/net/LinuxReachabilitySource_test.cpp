// The system's reachability source over routing tables the test writes (the kernel's route and
// ipv6_route formats), through the watcher as the service core starts it.
#include "foundation/net/LinuxReachabilitySource.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/net/InterfaceAddresses.h"
#include "foundation/net/NetReachabilityWatcher.h"
#include "foundation/net/Reachability.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;
using namespace ReachabilityFlag;

constexpr const char* kIpv4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
constexpr const char* kIpv4Default = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
constexpr const char* kIpv4Local = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
constexpr const char* kIpv6Local =
    "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
    "00000100 00000001 00000000 00000001     eth0\n";
constexpr const char* kIpv6Default =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 "
    "00000400 00000002 00000000 00000003     eth0\n";
constexpr const char* kIpv6DefaultCellular =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 "
    "00000400 00000002 00000000 00000003    wwan0\n";
// What the kernel lists when there is no IPv6 default route.
constexpr const char* kIpv6Unreachable =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
    "ffffffff 00000001 00000000 00200200       lo\n";

struct RouteAlerts : NetWatcherDelegate {
  void NetWatcherAlert(ReachabilityStatus status) override { alerts.push_back(status); }
  std::vector<ReachabilityStatus> alerts;
};

class LinuxReachabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop.bindToCurrentThread();
    Reachability::resetFirstChangePending();
    ReachabilitySource::setFactory([this](const ReachabilityTarget& target) {
      return std::make_unique<LinuxReachabilitySource>(target, dir.path());
    });
  }
  void TearDown() override { ReachabilitySource::setFactory(nullptr); }
  void tables(const std::string& ipv4, const std::string& ipv6) {
    std::ofstream(dir.path() / "route") << kIpv4Header << ipv4;
    std::ofstream(dir.path() / "ipv6_route") << ipv6;
  }
  void poll() {
    clock->advance(LinuxReachabilitySource::kPollInterval);
    loop.runUntilIdle();
  }

  test::TempDir dir;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
};

TEST_F(LinuxReachabilityTest, DefaultRoutesOfEitherFamilyMakeTheInternetReachable) {
  const struct {
    const char* name;
    std::string ipv4, ipv6;
    std::uint32_t flags;
  } cases[] = {
      {"IPv4 default route", std::string(kIpv4Local) + kIpv4Default, kIpv6Unreachable, kReachable},
      {"IPv6 only", "", std::string(kIpv6Local) + kIpv6Default + kIpv6Unreachable, kReachable},
      {"IPv6 only, over a modem", "", kIpv6DefaultCellular, kReachable | kIsWWAN},
      {"local routes only", kIpv4Local, std::string(kIpv6Local) + kIpv6Unreachable, 0},
      {"no routes", "", "", 0},
  };
  for (const auto& c : cases) {
    tables(c.ipv4, c.ipv6);
    LinuxReachabilitySource source({"www.example.com", std::nullopt}, dir.path());
    EXPECT_EQ(source.readFlags(), std::optional<std::uint32_t>(c.flags)) << c.name;
  }
  tables("", kIpv6Default);
  std::filesystem::remove(dir.path() / "route");
  LinuxReachabilitySource source({"www.example.com", std::nullopt}, dir.path());
  EXPECT_EQ(source.readFlags(), std::optional<std::uint32_t>(kReachable)) << "the IPv6 table alone";
  std::filesystem::remove(dir.path() / "ipv6_route");
  EXPECT_EQ(source.readFlags(), std::nullopt);
}

// The link-local target (the local Wi-Fi check) asks the machine's interfaces, not the routing
// tables: reachable and direct exactly when an IPv4 interface other than the loopback is up.
TEST_F(LinuxReachabilityTest, TheLinkLocalTargetFollowsTheUpInterfacesNotTheRoutes) {
  InterfaceAddressesRead();
  bool otherThanLoopback = false;
  for (int i = 0; i < interfaceTables().InterfaceCount; ++i) {
    otherThanLoopback |= interfaceTables().InterfaceIpStrings[i].value_or("").rfind("127.", 0) != 0;
  }
  InterfaceAddressesReset();
  const std::uint32_t expected = otherThanLoopback ? (kReachable | kIsDirect) : 0u;
  for (const std::string& ipv4 : {std::string(), std::string(kIpv4Local) + kIpv4Default}) {
    tables(ipv4, kIpv6Unreachable);
    LinuxReachabilitySource source({"", 0xA9FE0000u}, dir.path());
    EXPECT_EQ(source.readFlags(), std::optional<std::uint32_t>(expected)) << (ipv4.empty() ? "no routes" : "routes");
  }
}

// The process's first real change (the default route goes away) reaches the delegate: the rule that
// leaves the first report unposted takes the report made at the start.
TEST_F(LinuxReachabilityTest, TheFirstRealChangeOfTheProcessIsPosted) {
  tables(kIpv4Default, "");
  NetReachabilityWatcher watcher;
  auto delegate = std::make_shared<RouteAlerts>();
  watcher.netWatcherDelegate = delegate;
  watcher.StartWatcher();
  loop.runUntilIdle();
  poll();
  EXPECT_TRUE(delegate->alerts.empty()) << "nothing changed";

  tables("", "");
  poll();
  EXPECT_EQ(delegate->alerts, (std::vector<ReachabilityStatus>{kNotReachable}));
  tables("", kIpv6Default);
  poll();
  EXPECT_EQ(delegate->alerts, (std::vector<ReachabilityStatus>{kNotReachable, kReachableViaWiFi}));
  watcher.StopWatcher();
  tables("", "");
  poll();
  EXPECT_EQ(delegate->alerts.size(), 2u) << "a stopped watcher reports nothing";

  // A watcher started later (the service core's restart) reports changes only: its start is none.
  NetReachabilityWatcher later;
  later.netWatcherDelegate = delegate;
  later.StartWatcher();
  loop.runUntilIdle();
  poll();
  EXPECT_EQ(delegate->alerts.size(), 2u);
  tables(kIpv4Default, "");
  poll();
  EXPECT_EQ(delegate->alerts.back(), kReachableViaWiFi);
  EXPECT_EQ(delegate->alerts.size(), 3u);
  later.StopWatcher();
}

}  // namespace
}  // namespace zorva
