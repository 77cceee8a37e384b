#include <gtest/gtest.h>

#include "service/biz/DemoSession.h"
#include "tests/service/support/BizTestSupport.h"
#include "tools/servicepeer/BuddyResponder.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva {
namespace {

TEST(DemoSessionTest, LogsInAndReportsTheBuddyList) {
  testing::TestStore store;
  RunLoop loop;
  loop.bindToCurrentThread();
  RunLoop::setMain(&loop);
  servicepeer::ServicePeer peer;
  const auto port = peer.listen("127.0.0.1", 0);
  servicepeer::BuddyResponder responder(peer, {1001, 1002, 1003});
  auto result = runDemoLogin(loop, "127.0.0.1", port, "alice", "secret");
  RunLoop::setMain(nullptr);
  EXPECT_TRUE(result.loggedIn);
  EXPECT_EQ(result.buddies.size(), 3u);
}

}  // namespace
}  // namespace zorva
