#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/RunLoop.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "service/link/LoginMgr.h"
#include "service/link/RSA_Helper.h"
#include "tests/service/support/KeyExchangeReply.h"
#include "tests/service/support/RsaKeyContext.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva {
namespace {

using servicepeer::ServicePeer;
using namespace std::chrono_literals;

class FakeResolver : public HostResolver {
 public:
  std::optional<std::vector<std::string>> resolve(const std::string&) override { return answer; }
  std::optional<std::vector<std::string>> answer;
};

// A lookup that answers only when the test lets it (a name server that takes its time).
class HeldResolver : public HostResolver {
 public:
  std::optional<std::vector<std::string>> resolve(const std::string&) override {
    std::unique_lock lock(mutex);
    asked = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
    return answer;
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  bool wasAsked() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 5s, [&] { return asked; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool asked = false, released = false;
  std::optional<std::vector<std::string>> answer;
};

class FakeParams : public ParamStore {
 public:
  std::optional<std::string> ReadParam(const std::string& key) override {
    std::lock_guard lock(mutex);
    auto found = values.find(key);
    return found == values.end() ? std::nullopt : std::optional(found->second);
  }
  void WriteParam(const std::string& key, const std::string& value) override {
    std::lock_guard lock(mutex);
    values[key] = value;
  }
  std::mutex mutex;
  std::map<std::string, std::string> values;
};

class Centre : public SelectImHostDelegate, public testing::RsaKeyContext {
 public:
  void SelectImHostResult(bool success, std::shared_ptr<ZTcp> link) override {
    results.push_back(success);
    if (link) {
      winner = link;
      link->setCallbackDelegate(nullptr);
    }
  }
  void selectionStarted() override {}
  int netMediaType() const override { return 0; }
  std::string spNameInEnglish() const override { return "cmnet"; }
  void selectionFailed(const std::string& report, bool sendStatistic) override {
    reports.push_back(report);
    statistics.push_back(sendStatistic);
  }
  std::vector<bool> results;
  std::vector<std::string> reports;
  std::vector<bool> statistics;
  std::shared_ptr<ZTcp> winner;
};

class LoginMgrTest : public ::testing::Test {
 protected:
  LoginMgrTest() {
    settings.useGateway = false;
    settings.fallbackList1.clear();
    settings.fallbackList2.clear();
    settings.portCount = 1;
    settings.proxyHostName = "service.example";
  }
  std::unique_ptr<LoginMgr> make(LoginMgr::Random random = [] { return 0u; }) {
    return std::make_unique<LoginMgr>(loop, centre, &centre, settings, resolver, params, std::move(random));
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  Centre centre;
  LinkSettings settings;
  std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
  std::shared_ptr<FakeParams> params = std::make_shared<FakeParams>();
};

TEST_F(LoginMgrTest, PortsDifferAndStayInRange) {
  settings.portBase = 800;
  settings.portCount = 7;
  std::mt19937 engine(3);
  auto selector = make([&] { return static_cast<std::uint32_t>(engine()); });
  for (int k = 0; k < 50; ++k) {
    selector->startSelectHost();
    EXPECT_NE(selector->firstPort(), selector->secondPort());
    for (int port : {selector->firstPort(), selector->secondPort()}) {
      EXPECT_GE(port, 800);
      EXPECT_LE(port, 806);
    }
  }
}

// No service host name (the default): nothing is looked up, no kept answer is read or written; the
// address lists alone are tried.
TEST_F(LoginMgrTest, WithoutAHostNameNothingIsLookedUpOrKept) {
  EXPECT_TRUE(LinkSettings{}.proxyHostName.empty()) << "the default names no host";
  settings.proxyHostName.clear();
  settings.fallbackList1 = {"127.0.9.1"};
  settings.portBase = ServicePeer::refusingPort("127.0.0.1");
  params->values["LastDNSResult_WWAN"] = "127.0.9.5";
  auto held = std::make_shared<HeldResolver>();
  held->answer = std::vector<std::string>{"127.0.7.1"};
  held->release();
  auto selector = std::make_unique<LoginMgr>(loop, centre, &centre, settings, held, params, [] { return 0u; });
  selector->startSelectHost();
  EXPECT_EQ(selector->addressList(), (std::vector<std::string>{"127.0.9.1"}));
  EXPECT_EQ(selector->racingLinks(), 1u) << "tried at once, without waiting for a lookup";
  loop.runUntilIdle();
  EXPECT_FALSE(held->asked);
  EXPECT_EQ(params->values.size(), 1u);
}

TEST_F(LoginMgrTest, CachedAddressesComeFirstThenTheBuiltInOnes) {
  settings.fallbackList1 = {"127.0.9.1", "127.0.9.2", "127.0.9.3"};
  settings.fallbackList2 = {"127.0.9.4", "127.0.9.5", "127.0.9.2"};
  settings.portBase = ServicePeer::refusingPort("127.0.0.1");
  params->values["LastDNSResult_WWAN"] = "127.0.9.5,,127.0.9.6,127.0.9.5";
  std::mt19937 engine(11);
  auto selector = make([&] { return static_cast<std::uint32_t>(engine()); });
  selector->startSelectHost();
  const auto& list = selector->addressList();
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(std::set<std::string>(list.begin(), list.begin() + 2), (std::set<std::string>{"127.0.9.5", "127.0.9.6"}));
  EXPECT_EQ(std::set<std::string>(list.begin() + 2, list.end()),
            (std::set<std::string>{"127.0.9.1", "127.0.9.2", "127.0.9.3", "127.0.9.4"}));
  EXPECT_EQ(selector->racingLinks(), 2u);
}

TEST_F(LoginMgrTest, FallsOverFromRefusingAndSilentAddressesToAWorkingOne) {
  ServicePeer peer;
  const auto port = peer.listen("127.0.0.4", 0);
  ASSERT_NE(port, 0);
  ASSERT_EQ(peer.openBlackhole("127.0.0.3", port), port);
  settings.portBase = port;
  resolver->answer = std::vector<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.4"};
  auto selector = make();
  selector->startSelectHost();
  ASSERT_TRUE(loop.runUntil([&] { return selector->addressList().size() == 3; }, 5s));
  EXPECT_EQ(params->ReadParam("LastDNSResult_WWAN"), "127.0.0.2,127.0.0.3,127.0.0.4");
  // The refused link ends at once (its refusal arrives on the loop's sockets, whenever the kernel
  // hands it over); the silent one holds the pair until its connect times out.
  ASSERT_TRUE(loop.runUntil([&] { return selector->racingLinks() == 1u; }, 5s));
  EXPECT_TRUE(centre.results.empty());
  clock->advance(20s);
  ASSERT_TRUE(loop.runUntil([&] { return !centre.results.empty(); }, 5s));
  EXPECT_EQ(centre.results, std::vector<bool>{true});
  ASSERT_TRUE(centre.winner);
  EXPECT_EQ(centre.winner->hostIpAddr(), "127.0.0.4");
  EXPECT_EQ(selector->lastLoginServer(), "127.0.0.4");
}

TEST_F(LoginMgrTest, BothPassesFailingReportsAndLimitsTheStatistic) {
  settings.portBase = ServicePeer::refusingPort("127.0.0.1");
  params->values["LastDNSResult_WWAN"] = "127.0.0.1,127.0.0.5,127.0.0.6";
  auto selector = make();
  const std::pair<std::chrono::seconds, bool> rounds[] = {{0s, true}, {200s, false}, {250s, false}, {301s, true}};
  std::size_t expected = 0;
  for (const auto& [wait, statistic] : rounds) {
    clock->advance(wait);
    selector->startSelectHost();
    ++expected;
    ASSERT_TRUE(loop.runUntil([&] { return centre.results.size() == expected; }, 5s));
    EXPECT_FALSE(centre.results.back());
    EXPECT_EQ(centre.statistics.back(), statistic) << wait.count();
  }
  EXPECT_EQ(centre.reports.back(), "[LoginFail]cmnet;GPRS;127.0.0.1;127.0.0.5;127.0.0.6");
}

// A kept answer is tried at once, and a lookup beside it keeps the fresh answer for the next
// selection. A known last login server joins this selection's addresses when the lookup answers.
TEST_F(LoginMgrTest, AKeptAnswerIsTriedAtOnceAndRefreshedForTheNextSelection) {
  settings.portBase = ServicePeer::refusingPort("127.0.0.1");
  params->values["LastDNSResult_WWAN"] = "127.0.9.5";
  resolver->answer = std::vector<std::string>{"127.0.7.1", "127.0.7.2"};
  auto selector = make();
  selector->setLastLoginServer("127.0.9.9");
  selector->startSelectHost();
  EXPECT_EQ(selector->addressList(), (std::vector<std::string>{"127.0.9.5"}));
  EXPECT_EQ(selector->racingLinks(), 1u) << "tried without waiting for the lookup";
  ASSERT_TRUE(loop.runUntil([&] { return params->ReadParam("LastDNSResult_WWAN") == "127.0.7.1,127.0.7.2"; }, 5s));
  EXPECT_EQ(selector->addressList(), (std::vector<std::string>{"127.0.9.5", "127.0.9.9"}));
  EXPECT_EQ(params->values.size(), 1u) << "kept under the network type's key alone";
}

// Without a kept answer the selection waits for the name lookup, however long the clock runs: its
// addresses are tried first, then the built-in ones, and the answer is kept for the next selection.
TEST_F(LoginMgrTest, WithoutAKeptAnswerTheSelectionWaitsForTheLookupAndTriesItsAddressesFirst) {
  ServicePeer peer;
  settings.portBase = peer.listen("127.0.0.1", 0);
  settings.fallbackList1 = {"127.0.0.2"};
  auto held = std::make_shared<HeldResolver>();
  held->answer = std::vector<std::string>{"127.0.0.1"};
  auto selector = std::make_unique<LoginMgr>(loop, centre, &centre, settings, held, params, [] { return 0u; });
  // The selector waits for its lookup when it goes: a test stopped before the release lets it go.
  const std::shared_ptr<void> letGo(nullptr, [held](void*) { held->release(); });
  selector->startSelectHost();
  ASSERT_TRUE(held->wasAsked());
  clock->advance(60s);
  loop.runUntilIdle();
  EXPECT_EQ(selector->racingLinks(), 0u) << "nothing is tried while the lookup is out";
  EXPECT_TRUE(centre.results.empty());

  held->release();
  ASSERT_TRUE(loop.runUntil([&] { return !centre.results.empty(); }, 5s));
  EXPECT_EQ(centre.results, std::vector<bool>{true});
  EXPECT_EQ(selector->addressList(), (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
  ASSERT_TRUE(centre.winner);
  EXPECT_EQ(centre.winner->hostIpAddr(), "127.0.0.1");
  EXPECT_EQ(params->ReadParam("LastDNSResult_WWAN"), std::optional<std::string>("127.0.0.1"));
}

// A link of an earlier selection that completes its key exchange wins the selection under way, which
// otherwise would wait on with no link left to try: here the new selection's only address refuses.
TEST_F(LoginMgrTest, ALinkOfAnEarlierSelectionThatCompletesWins) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  const std::shared_ptr<void> closeListener(nullptr, [listener](void*) { ::close(listener); });
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  settings.portBase = ntohs(address.sin_port);
  params->values["LastDNSResult_WWAN"] = "127.0.0.1";
  auto made = make();
  auto& selector = *made;
  selector.startSelectHost();
  ASSERT_EQ(selector.racingLinks(), 1u);

  // The first selection's link is taken in and its key-exchange request read; the reply waits.
  int server = -1;
  const std::shared_ptr<void> closeServer(nullptr, [&server](void*) { if (server >= 0) ::close(server); });
  std::string request;
  ASSERT_TRUE(loop.runUntil([&] {
    pollfd ready{listener, POLLIN, 0};
    if (server < 0 && ::poll(&ready, 1, 0) == 1) server = ::accept(listener, nullptr, nullptr);
    if (server < 0) return false;
    char buffer[4096];
    pollfd readable{server, POLLIN, 0};
    if (::poll(&readable, 1, 0) == 1) {
      const auto got = ::read(server, buffer, sizeof buffer);
      if (got > 0) request.append(buffer, static_cast<std::size_t>(got));
    }
    if (request.size() < 4) return false;
    const auto byte = [&](std::size_t k) { return std::uint32_t(std::uint8_t(request[k])); };
    return request.size() >= 4 + (byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24));
  }, 5s));
  pb::ZProto exchange;
  ASSERT_FALSE(ZProtoCodec::mergeFrom(exchange, std::string_view(request).substr(4)));
  ASSERT_EQ(exchange.uri(), pb::ZProto_TypeExchangeKeyReq);

  // A new selection whose one address refuses (nothing listens there): its link ends, the first
  // selection's stays.
  params->values["LastDNSResult_WWAN"] = "127.0.0.2";
  selector.startSelectHost();
  ASSERT_TRUE(loop.runUntil([&] { return selector.racingLinks() == 1; }, 5s));
  EXPECT_TRUE(centre.results.empty());

  const std::string framed = testing::keyExchangeReplyTo(exchange);
  ASSERT_EQ(::write(server, framed.data(), framed.size()), static_cast<ssize_t>(framed.size()));
  ASSERT_TRUE(loop.runUntil([&] { return !centre.results.empty(); }, 5s)) << "the selection stalled";
  EXPECT_EQ(centre.results, std::vector<bool>{true});
  ASSERT_TRUE(centre.winner);
  EXPECT_EQ(centre.winner->hostIpAddr(), "127.0.0.1");
  EXPECT_EQ(selector.racingLinks(), 0u);
}

// A selector that goes while its lookup waits for the name server waits for that lookup to end: it
// ran on a thread of its own that outlived the selector (and the test) and could still be ending at
// the process's exit. The late answer is neither handed to the gone selector nor kept.
TEST_F(LoginMgrTest, ASelectorGoingWaitsForItsLookupWhichThenHandsNothingBack) {
  auto held = std::make_shared<HeldResolver>();
  held->answer = std::vector<std::string>{"127.0.7.1"};
  auto selector = std::make_unique<LoginMgr>(loop, centre, &centre, settings, held, params, [] { return 0u; });
  selector->startSelectHost();
  ASSERT_TRUE(held->wasAsked());
  std::thread going([&] { selector.reset(); });
  held->release();
  going.join();
  EXPECT_EQ(held.use_count(), 1) << "the lookup still ran after its selector was gone";
  loop.runUntilIdle();
  EXPECT_TRUE(centre.results.empty());
  EXPECT_FALSE(params->ReadParam("LastDNSResult_WWAN").has_value());
}

}  // namespace
}  // namespace zorva

namespace zorva {
namespace {

// After a login through the gateway, the next selection goes back through the gateway to that
// server alone, and the direct addresses are started one at a time beside it.
TEST_F(LoginMgrTest, AfterAGatewayLoginTheNextSelectionTriesThatServerFirstAndOneAddressAtATime) {
  ServicePeer peer;
  servicepeer::PeerBehaviour gateway;
  gateway.gatewayAnswer = "HTTP/1.1 200 Connection established\r\n\r\n";
  settings.useGateway = true;
  settings.gatewayAddress = "127.0.0.1";
  settings.gatewayPort = peer.listen("127.0.0.1", 0, gateway);
  settings.fallbackList1 = {"10.1.2.3"};
  settings.portBase = ServicePeer::refusingPort("127.0.0.1");
  params->values["LastDNSResult_WWAN"] = "127.0.0.5,127.0.0.6,127.0.0.7";
  auto selector = make();

  selector->startSelectHost();
  EXPECT_EQ(selector->racingLinks(), 3u) << "one gateway link and a pair of direct ones";
  ASSERT_TRUE(loop.runUntil([&] { return !centre.results.empty(); }, 5s));
  ASSERT_TRUE(centre.winner);
  EXPECT_TRUE(centre.winner->byCMWAP());
  EXPECT_EQ(selector->lastLoginServer(), "10.1.2.3");

  centre.winner.reset();
  selector->startSelectHost();
  EXPECT_EQ(selector->racingLinks(), 2u) << "the last server through the gateway and one direct address";
  ASSERT_TRUE(loop.runUntil([&] { return centre.results.size() == 2; }, 5s));
  EXPECT_TRUE(centre.results.back());
  ASSERT_TRUE(centre.winner);
  EXPECT_TRUE(centre.winner->byCMWAP());
  EXPECT_EQ(centre.winner->hostIpAddr(), "10.1.2.3");
  const auto requests = peer.tunnelRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].substr(0, 26), "CONNECT 10.1.2.3:443 HTTP/");
}

// The address list: the looked-up addresses drawn in random order, then the built-in ones drawn the
// same way; an empty address and an address already listed are left out.
TEST_F(LoginMgrTest, TheAddressListTakesTheLookupThenTheBuiltInAddressesEachOnce) {
  settings.fallbackList1 = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
  settings.fallbackList2 = {"10.0.1.1", "10.0.1.2", "10.0.1.3"};
  using List = std::vector<std::string>;
  struct Case {
    const char* name;
    std::optional<List> lookedUp;
    std::vector<std::uint32_t> draws;  // repeated from the start when used up
    List expected;
  };
  const List builtIn = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.1.1", "10.0.1.2", "10.0.1.3"};
  const Case cases[] = {
      {"no lookup", std::nullopt, {0}, builtIn},
      {"lookup first", List{"1.1.1.1", "2.2.2.2"}, {0},
       {"1.1.1.1", "2.2.2.2", "10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.1.1", "10.0.1.2", "10.0.1.3"}},
      {"drawn from the end", List{"1.1.1.1", "2.2.2.2", "3.3.3.3"}, {5},
       {"3.3.3.3", "2.2.2.2", "1.1.1.1", "10.0.1.3", "10.0.0.1", "10.0.0.3", "10.0.1.2", "10.0.1.1", "10.0.0.2"}},
      {"empty and repeated addresses", List{"", "1.1.1.1", "1.1.1.1", "10.0.1.2"}, {0},
       {"1.1.1.1", "10.0.1.2", "10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.1.1", "10.0.1.3"}},
      {"an empty lookup", List{}, {0}, builtIn},
  };
  for (const auto& c : cases) {
    std::size_t next = 0;
    auto selector = make([&] { return c.draws[next++ % c.draws.size()]; });
    selector->resolveHostArray(c.lookedUp, true);
    EXPECT_EQ(selector->addressList(), c.expected) << c.name;
  }
}

TEST_F(LoginMgrTest, TheBuiltInAddressesComeInRandomOrderEachOnce) {
  settings.fallbackList1 = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
  settings.fallbackList2 = {"10.0.1.1", "10.0.1.2", "10.0.1.3"};
  std::mt19937 engine(11);
  auto selector = make([&] { return static_cast<std::uint32_t>(engine()); });
  std::set<std::vector<std::string>> orders;
  for (int k = 0; k < 40; ++k) {
    auto drawn = selector->getFallbackIpArray();
    orders.insert(drawn);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.1.1", "10.0.1.2", "10.0.1.3"}));
  }
  EXPECT_GT(orders.size(), 1u);
  // The lists alone: nothing is looked up or listed by the drawing.
  EXPECT_TRUE(selector->addressList().empty());
}

}  // namespace
}  // namespace zorva
