// The launch against the messaging core talking to the local service peer: a guest start logs in
// as a guest and never registers for push; a saved account logs in with its name and the password's
// digest, and its successful login registers for push, whose device token reaches the service.
#include <gtest/gtest.h>

#include "app/delegate/PushServiceStandIn.h"
#include "foundation/digest/Digest.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/app/DelegateTestSupport.h"
#include "tests/service/support/PeerBizFixture.h"

namespace zorva::app {
namespace {

using namespace std::chrono_literals;

class AppLaunchPeerTest : public ::testing::Test {
 protected:
  AppLaunchPeerTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    port = peer.listen("127.0.0.1", 0);
    biz = std::make_shared<ImBiz>(loop);
    bridge = zorva::testing::bridgeToPeer(*biz, port);
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
    ui::Toaster::setShared(toaster);
    HttpStatisticUtil::Options options;
    options.documents = world.documents();
    options.transport = [](const std::string&) { return 200; };
    statistics = std::make_shared<HttpStatisticUtil>(loop, std::move(options));
  }
  ~AppLaunchPeerTest() override {
    biz->logout();
    loop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, 5s);
    loop.runUntilIdle();
    delegate.reset();
    biz.reset();
    bridge.reset();
    statistics.reset();
    ui::Toaster::setShared(nullptr);
    ui::Application::setShared(nullptr);
    RunLoop::setMain(nullptr);
  }

  void launch() {
    delegate = AppDelegate::create(test::fakeCollaborators(loop, biz, window, neighbours, statistics));
    IncomingServices services;
    services.app = delegate;
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, services));
    biz->setShell(delegate->shell());
    PushServiceStandIn::install(ui::Application::shared(), tokenFile());
    ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());
  }
  bool runUntil(const std::function<bool()>& predicate) { return loop.runUntil(predicate, 10s); }
  void settle() {
    loop.runUntil([] { return false; }, 200ms);
    loop.runUntilIdle();
  }
  std::filesystem::path tokenFile() const { return world.dir.path() / PushServiceStandIn::kTokenFileName; }
  std::vector<pb::ZProto> receivedOf(int uri) const {
    std::vector<pb::ZProto> found;
    for (const auto& envelope : peer.received())
      if (envelope.uri() == uri) found.push_back(envelope);
    return found;
  }

  test::DelegateWorld world;
  test::Trace trace;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  servicepeer::ServicePeer peer;
  std::uint16_t port = 0;
  std::shared_ptr<ImBiz> biz;
  std::shared_ptr<ImBizNetBridge> bridge;
  std::shared_ptr<test::RecordingToaster> toaster = std::make_shared<test::RecordingToaster>();
  std::shared_ptr<test::FakeWindow> window = std::make_shared<test::FakeWindow>(trace);
  std::shared_ptr<test::FakeNeighbours> neighbours = std::make_shared<test::FakeNeighbours>(trace);
  std::shared_ptr<HttpStatisticUtil> statistics;
  std::shared_ptr<AppDelegate> delegate;
};

TEST_F(AppLaunchPeerTest, AGuestStartLogsInAsGuestAndNeverRegistersForPush) {
  launch();
  ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess; }));
  EXPECT_TRUE(biz->state.is_guest);
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeGuestLoginReq), 1u);
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeLoginReq), 0u);
  settle();
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeUpdatePushIdEvent), 0u);
  EXPECT_EQ(ui::Application::shared().enabledRemoteNotificationTypes(), 0);
  EXPECT_FALSE(std::filesystem::exists(tokenFile()));
}

TEST_F(AppLaunchPeerTest, ASavedAccountLogsInWithItsNameAndRegistersForPushAfterTheLogin) {
  world.saveAccount(500, "alice", "secret");
  launch();
  ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess; }));
  EXPECT_FALSE(biz->state.is_guest);
  const auto logins = receivedOf(pb::ZProto_TypeLoginReq);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].loginreq().name(), "alice");
  EXPECT_EQ(logins[0].loginreq().password(), Utils::getSHA1Hashed("secret"));

  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeUpdatePushIdEvent) == 1; }));
  const auto token = files::read(tokenFile());
  ASSERT_TRUE(token);
  EXPECT_EQ(receivedOf(pb::ZProto_TypeUpdatePushIdEvent)[0].updatepushidevent().pushid(), *token);
  EXPECT_EQ(biz->deviceToken, *token);
  EXPECT_TRUE(world.store->isPushOpened());
  EXPECT_EQ(delegate->bgTask(), ui::Application::InvalidTask);
}

}  // namespace
}  // namespace zorva::app
