#include "foundation/net/Reachability.h"

#include <gtest/gtest.h>

#include "foundation/net/NetReachabilityWatcher.h"
#include "foundation/net/nettype.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

namespace zorva {
namespace {

using namespace ReachabilityFlag;

TEST(ReachabilityRules, GeneralRuleFromFlags) {
  const struct {
    std::uint32_t flags;
    ReachabilityStatus status;
  } cases[] = {
      {0, kNotReachable},
      {kReachable, kReachableViaWiFi},
      {kReachable | kConnectionRequired, kNotReachable},
      {kReachable | kConnectionRequired | kConnectionOnDemand, kReachableViaWiFi},
      {kReachable | kConnectionRequired | kConnectionOnTraffic, kReachableViaWiFi},
      {kReachable | kConnectionRequired | kConnectionOnDemand | kInterventionRequired, kNotReachable},
      {kReachable | kIsWWAN, kReachableViaWWAN},
      {kReachable | kIsWWAN | kConnectionRequired, kReachableViaWWAN},
      {kIsWWAN, kNotReachable},
  };
  for (const auto& c : cases) EXPECT_EQ(Reachability::networkStatusForFlags(c.flags), c.status) << c.flags;
}

TEST(ReachabilityRules, LocalWiFiNeedsReachableAndDirectAndTracesTheFlags) {
  EXPECT_EQ(Reachability::localWiFiStatusForFlags(kReachable | kIsDirect), kReachableViaWiFi);
  EXPECT_EQ(Reachability::localWiFiStatusForFlags(kReachable), kNotReachable);
  EXPECT_EQ(Reachability::localWiFiStatusForFlags(kIsDirect), kNotReachable);
  EXPECT_EQ(ReachabilityFlagsTrace(kReachable | kIsDirect, "localWiFiStatusForFlags"),
            "Reachability Flag Status: -R ------d localWiFiStatusForFlags");
  EXPECT_EQ(ReachabilityFlagsTrace(0x7003F, "all"), "Reachability Flag Status: WR tcCiDld all");
}

// A source whose flags the test sets and whose changes the test fires.
struct FakeSource : ReachabilitySource {
  struct State {
    std::optional<std::uint32_t> flags = kReachable;
    ChangeHandler onChange;
    bool startResult = true;
  };
  explicit FakeSource(std::shared_ptr<State> state) : state(std::move(state)) {}
  std::optional<std::uint32_t> readFlags() override { return state->flags; }
  bool start(RunLoop&, ChangeHandler onChange) override {
    state->onChange = std::move(onChange);
    return state->startResult;
  }
  void stop() override { state->onChange = nullptr; }
  std::shared_ptr<State> state;
};

struct RecordingDelegate : NetWatcherDelegate {
  void NetWatcherAlert(ReachabilityStatus status) override { alerts.push_back(status); }
  std::vector<ReachabilityStatus> alerts;
};

class WatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reachability::resetFirstChangePending();
    ReachabilitySource::setFactory([this](const ReachabilityTarget& target) {
      targets.push_back(target);
      return std::make_unique<FakeSource>(state);
    });
  }
  void TearDown() override { ReachabilitySource::setFactory(nullptr); }
  void change(std::uint32_t flags) {
    state->flags = flags;
    ASSERT_TRUE(state->onChange);
    state->onChange(flags);
  }

  std::shared_ptr<FakeSource::State> state = std::make_shared<FakeSource::State>();
  std::vector<ReachabilityTarget> targets;
};

TEST_F(WatcherTest, TheFirstChangeIsOnlyLoggedAndLaterOnesReachTheDelegate) {
  NetReachabilityWatcher watcher("host.example");
  auto delegate = std::make_shared<RecordingDelegate>();
  watcher.netWatcherDelegate = delegate;
  watcher.StartWatcher();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].hostName, "host.example");

  change(0);
  EXPECT_TRUE(delegate->alerts.empty());
  change(kReachable | kIsWWAN);
  change(kReachable | kIsWWAN);  // told again even when the status is unchanged
  change(0);
  EXPECT_EQ(delegate->alerts, (std::vector<ReachabilityStatus>{kReachableViaWWAN, kReachableViaWWAN, kNotReachable}));

  watcher.StopWatcher();
  EXPECT_FALSE(state->onChange);
  EXPECT_EQ(watcher.hostReach, nullptr);
}

TEST_F(WatcherTest, AWatcherHearsEveryStartedReachability) {
  NetReachabilityWatcher watcher;
  auto delegate = std::make_shared<RecordingDelegate>();
  watcher.netWatcherDelegate = delegate;
  watcher.StartWatcher();
  change(kReachable);  // the process's first change

  auto otherState = std::make_shared<FakeSource::State>();
  otherState->flags = kReachable;
  Reachability other(std::make_unique<FakeSource>(otherState));
  ASSERT_TRUE(other.startNotifier());
  otherState->onChange(kReachable);
  EXPECT_EQ(delegate->alerts, (std::vector<ReachabilityStatus>{kReachableViaWiFi}));
  watcher.StopWatcher();
}

TEST_F(WatcherTest, UnreadableFlagsMeanNotReachable) {
  state->flags = std::nullopt;
  const auto reachability = Reachability::reachabilityWithHostName("host.example");
  ASSERT_NE(reachability, nullptr);
  EXPECT_EQ(reachability->currentReachabilityStatus(), kNotReachable);
  state->flags = kReachable;
  EXPECT_EQ(reachability->currentReachabilityStatus(), kReachableViaWiFi);
}

// The network type asks about the host the network watcher probes, now, without starting to
// watch it: Wi-Fi, cellular or none by the route's flags, none when they cannot be read.
TEST_F(WatcherTest, TheCurrentNetTypeIsTheWatchedHostsStatusNow) {
  const struct {
    std::optional<std::uint32_t> flags;
    ReachabilityStatus type;
  } cases[] = {
      {kReachable, kReachableViaWiFi},
      {kReachable | kIsWWAN, kReachableViaWWAN},
      {kReachable | kConnectionRequired, kNotReachable},
      {0, kNotReachable},
      {std::nullopt, kNotReachable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags ? static_cast<int>(*c.flags) : -1);
    targets.clear();
    state->flags = c.flags;
    EXPECT_EQ(nettype::GetCurrentNetType(), c.type);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].hostName, NetReachabilityWatcher::kDefaultWatchedHost);
    EXPECT_FALSE(state->onChange) << "asked once, not watched";
  }
}

TEST_F(WatcherTest, AddressTargetsAndConnectionRequired) {
  state->flags = std::nullopt;
  const auto reachability = Reachability::reachabilityForInternetConnection();
  ASSERT_NE(reachability, nullptr);
  EXPECT_EQ(targets.at(0).address, 0u);
  EXPECT_EQ(reachability->currentReachabilityStatus(), kNotReachable);
  EXPECT_FALSE(reachability->connectionRequired());
  state->flags = kReachable | kConnectionRequired;
  EXPECT_TRUE(reachability->connectionRequired());

  const auto wifi = Reachability::reachabilityForLocalWiFi();
  EXPECT_TRUE(wifi->localWiFiRef);
  EXPECT_EQ(targets.at(1).address, 0xA9FE0000u);
  state->flags = kReachable;
  EXPECT_EQ(wifi->currentReachabilityStatus(), kNotReachable);
  state->flags = kReachable | kIsDirect;
  EXPECT_EQ(wifi->currentReachabilityStatus(), kReachableViaWiFi);
}

TEST(SystemReachability, LoopbackAddressesAreReachableAndDirect) {
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto reachability = Reachability::reachabilityWithAddress(loopback);
  ASSERT_NE(reachability, nullptr);
  EXPECT_EQ(reachability->currentReachabilityStatus(), kReachableViaWiFi);
}

}  // namespace
}  // namespace zorva
