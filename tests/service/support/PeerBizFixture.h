#pragma once

#include <gtest/gtest.h>

#include "service/biz/ImBiz.h"
#include "service/biz/ImBizNetBridge.h"
#include "tests/service/support/BizTestSupport.h"
#include "tools/servicepeer/BuddyResponder.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::testing {

class NoDns : public HostResolver {
 public:
  std::optional<std::vector<std::string>> resolve(const std::string&) override { return std::nullopt; }
};

// A real network centre for the messaging core that selects the local service peer on port only.
inline std::shared_ptr<ImBizNetBridge> bridgeToPeer(ImBiz& biz, std::uint16_t port) {
  ImBizNetBridge::Options options;
  options.settings.useGateway = false;
  options.settings.fallbackList1 = {"127.0.0.1"};
  options.settings.fallbackList2.clear();
  options.settings.portBase = port;
  options.settings.portCount = 1;
  options.resolver = std::make_shared<NoDns>();
  options.random = [] { return 0u; };
  return ImBizNetBridge::install(biz, options);
}

// Logs the messaging core out, lets its queue drain, and releases it and its network centre.
inline void logOutAndRelease(RunLoop& loop, std::shared_ptr<ImBiz>& biz, std::shared_ptr<ImBizNetBridge>& bridge) {
  biz->logout();
  loop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
  loop.runUntilIdle();
  biz.reset();
  bridge.reset();
  RunLoop::setMain(nullptr);
}

// The messaging core over a real network centre, logged in against the local service peer, with
// a real account database; buddies 1001 and 1002.
class PeerBizTest : public ::testing::Test {
 protected:
  PeerBizTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    port = peer.listen("127.0.0.1", 0);
    biz = std::make_shared<ImBiz>(loop);
    bridge = bridgeToPeer(*biz, port);
  }
  ~PeerBizTest() override { logOutAndRelease(loop, biz, bridge); }

  bool runUntil(const std::function<bool()>& predicate) { return loop.runUntil(predicate, std::chrono::seconds(5)); }
  void settle() {
    loop.runUntil([&] { return false; }, std::chrono::milliseconds(100));
    loop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
    loop.runUntilIdle();
  }
  // Waits until the core has handled everything the peer sent before this call (on a logged-in
  // link). The peer's heartbeat request goes out behind it on the same link, and the client
  // answers it only after it has handed every envelope read before it to its queue.
  void receivePeerSends() {
    const int before = peer.verifiedAnswers();
    peer.sendHeartbeatRequest(std::string("marker"));
    ASSERT_TRUE(runUntil([&] { return peer.verifiedAnswers() > before; })) << "the client answered no heartbeat";
    ASSERT_TRUE(runUntil([&] { return biz->taskQueue().operationCount() == 0; }));
    loop.runUntilIdle();
  }

  TestStore store;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  servicepeer::ServicePeer peer;
  servicepeer::BuddyResponder responder{peer, {1001, 1002}};
  std::uint16_t port = 0;
  std::shared_ptr<ImBiz> biz;
  std::shared_ptr<ImBizNetBridge> bridge;
};

}  // namespace zorva::testing
