// The account screens against the messaging core talking to the local service peer, whose account
// world answers with scripted results: a phone binding through a takeover, a password change, and
// a one-key registration on fresh links ending in a login.
#include <gtest/gtest.h>

#include "app/account/BindMobileController.h"
#include "app/account/ChangePasswordController.h"
#include "app/account/OneKeyRegController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ModalPanel.h"
#include "platform/ui/Toaster.h"
#include "protocol/envelope/requests/PasswordDigest.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/DBCenter.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/service/support/PeerBizFixture.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/BindingWorld.h"

namespace zorva::app {
namespace {

using servicepeer::AccountScript;

class AccountPeerTest : public ui::test::UiFixture {
 protected:
  AccountPeerTest() {
    RunLoop::setMain(loop.get());
    port = peer.listen("127.0.0.1", 0);
    biz = std::make_shared<ImBiz>(*loop);
    bridge = testing::bridgeToPeer(*biz, port);
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, IncomingServices{}));
    ui::Toaster::setShared(toaster);
    store.info->InitAndCopy();
    host = std::make_shared<ui::ViewController>();
    window->setRootViewController(host);
    driver.settle();
  }
  ~AccountPeerTest() override {
    ui::ModalPanel::releaseAll();
    OneKeyRegController::setShared(nullptr);
    window->setRootViewController(nullptr);
    biz->logout();
    loop->runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
    loop->runUntilIdle();
    biz.reset();
    bridge.reset();
    ui::Toaster::setShared(nullptr);
    RunLoop::setMain(nullptr);
  }

  bool runUntil(const std::function<bool()>& predicate) {
    const bool met = loop->runUntil(predicate, std::chrono::seconds(10));
    loop->runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
    driver.settle();
    return met;
  }
  void login() {
    biz->login("alice", std::string("secret"));
    ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess; }));
  }
  std::vector<int> verifyOps() const {
    std::vector<int> ops;
    for (const auto& envelope : peer.received())
      if (envelope.uri() == pb::ZProto_TypeImPhoneVerifyReq) ops.push_back(envelope.imphoneverifyreq().op());
    return ops;
  }

  testing::TestStore store{"alice"};
  servicepeer::ServicePeer peer;
  servicepeer::BindingWorld world{peer};
  std::uint16_t port = 0;
  std::shared_ptr<ImBiz> biz;
  std::shared_ptr<ImBizNetBridge> bridge;
  std::shared_ptr<test::RecordingToaster> toaster = std::make_shared<test::RecordingToaster>();
  std::shared_ptr<ui::ViewController> host;
};

TEST_F(AccountPeerTest, ANumberOfAnotherAccountIsBoundAfterATakeover) {
  login();
  AccountScript script;
  script.verifyResultByOp = {{1, 7}, {3, 0}};
  script.oldOwner = "13912345678x";
  script.bindResults = {0};
  world.setScript(script);
  std::vector<std::string> done;
  auto screen = std::make_shared<BindMobileController>(
      biz, BindMobileController::Actions{{}, [&] { done.push_back("pop"); }, [&](bool) { done.push_back("find"); }, {}, {}});
  window->setRootViewController(screen);
  driver.settle();

  screen->phoneField().setText("13912345678");
  ASSERT_TRUE(driver.tap(screen->phoneNextButton()));
  ASSERT_TRUE(runUntil([&] { return !driver.alerts().empty(); })) << "the takeover question";
  EXPECT_EQ(driver.alerts().back()->message(),
            "此手机号(13912345678)已经被注册为登录帐号，若关联到当前帐号，则原帐号将无法登录，是否继续？");
  ASSERT_TRUE(driver.pressAlertButton("是"));
  ASSERT_TRUE(runUntil([&] { return screen->countDown().running(); })) << "the takeover code was sent";
  EXPECT_EQ(verifyOps(), (std::vector<int>{1, 3}));

  screen->codeField().setText("5678");
  ASSERT_TRUE(driver.tap(screen->verifyNextButton())) << driver.lastError();
  ASSERT_TRUE(runUntil([&] { return !done.empty(); }));
  EXPECT_EQ(done, (std::vector<std::string>{"pop", "find"}));
  EXPECT_EQ(store.store->ReadParam(BindMobileController::kPhoneBindParam), std::optional<std::string>("13912345678"));
  const auto binds = peer.receivedCount(pb::ZProto_TypeRegisterReq);
  EXPECT_EQ(binds, 1u);
}

TEST_F(AccountPeerTest, APasswordChangeAcceptedByTheServiceIsSaved) {
  login();
  AccountScript script;
  script.changePasswordResult = 0;
  world.setScript(script);
  int pops = 0;
  auto screen = std::make_shared<ChangePasswordController>(biz, ChangePasswordController::Actions{[&] { pops++; }, {}});
  window->setRootViewController(screen);
  screen->reloadView(true);
  driver.settle();
  screen->passwordField1().setText("n3w-secret");
  screen->passwordField2().setText("n3w-secret");
  ASSERT_TRUE(driver.tap(screen->submitButton())) << driver.lastError();
  ASSERT_TRUE(runUntil([&] { return pops == 1; }));
  std::string digest;
  for (const auto& envelope : peer.received())
    if (envelope.uri() == pb::ZProto_TypeChangePasswordReq) digest = envelope.changepasswordreq().newpassword();
  EXPECT_EQ(digest, PasswordDigest::sha1Hex("n3w-secret")) << "only the digest travels";
  EXPECT_EQ(store.info->password(), std::optional<std::string>("n3w-secret"));
  ASSERT_FALSE(toaster->shown.empty());
  EXPECT_EQ(toaster->shown.back(), std::make_pair(ui::ToastKind::Warning, std::string("密码更改成功")));
}

TEST_F(AccountPeerTest, OneKeyRegistrationGetsItsAccountOnFreshLinksAndLogsIn) {
  AccountScript script;
  script.passport = "13700001111a";
  script.password = "from-service";
  world.setScript(script);
  std::vector<std::string> done;
  std::shared_ptr<ui::MessageComposeViewController> composer;
  OneKeyRegController::Environment env;
  env.biz = biz;
  env.carrierName = [] { return std::optional<std::string>("中国移动"); };
  env.canSendText = [] { return true; };
  env.makeComposer = [&] { return composer = std::make_shared<ui::MessageComposeViewController>(); };
  env.macAddress = [] { return std::string("0a1b2c3d4e5f"); };
  env.openWelcome = [&](const std::string& passport) { done.push_back("welcome " + passport); };
  env.loadLoginUserInfoFromDB = [&] { done.push_back("reload user"); };
  auto overlay = std::make_shared<OneKeyRegController>(std::move(env));
  OneKeyRegController::setShared(overlay);

  OneKeyRegController::popOneKeyRegView(host.get());
  ASSERT_TRUE(runUntil([&] { return !driver.alerts().empty(); })) << "the service numbers came";
  ASSERT_TRUE(driver.pressAlertButton("发送短信"));
  ASSERT_NE(composer, nullptr);
  EXPECT_EQ(composer->recipients, std::vector<std::string>{"10657500000001"});
  composer->finish(ui::MessageComposeResult::Sent);
  seconds(1);
  ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess && done.size() == 2; }));
  EXPECT_EQ(done, (std::vector<std::string>{"welcome 13700001111a", "reload user"}));
  EXPECT_EQ(store.info->name(), std::optional<std::string>("13700001111"));
  EXPECT_EQ(store.store->ReadParam("change_password_state_newpassword13700001111a"), std::optional<std::string>("YES"));

  bool queried = false;
  for (const auto& envelope : peer.received()) {
    if (envelope.uri() != pb::ZProto_TypeQueryUserPassReq) continue;
    queried = true;
    EXPECT_EQ(envelope.queryuserpassreq().spnum(), "10657500000001");
    EXPECT_EQ(envelope.queryuserpassreq().timestamp(), std::to_string(overlay->sendTimestamp()));
  }
  EXPECT_TRUE(queried);
}

// The embedded world answers a one-key registration's account query with an account, and that
// account signs in, as the service's would.
TEST(EmbeddedWorldAccountsTest, TheAccountAOneKeyRegistrationIsGivenSignsIn) {
  testing::TestStore store{"guest"};
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  loop.bindToCurrentThread();
  RunLoop::setMain(&loop);
  localpeers::EmbeddedWorld::Options options;
  options.caches = store.dir.path() / "caches";
  auto world = localpeers::EmbeddedWorld::start(options);
  ASSERT_TRUE(world);
  auto biz = std::make_shared<ImBiz>(loop);
  auto bridge = testing::bridgeToPeer(*biz, world->servicePort());
  biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, IncomingServices{}));
  struct Accounts : ImBizNotificationToUIDelegate {
    void BizNotificationToUI(std::int32_t, std::int32_t, const BizDataArray& data) override {
      if (const auto* ack = data.empty() ? nullptr : std::any_cast<pb::QueryUserPassAck>(&data.front())) given = *ack;
    }
    std::optional<pb::QueryUserPassAck> given;
  };
  auto accounts = std::make_shared<Accounts>();
  biz->addProtocolListener(accounts, {pb::ZProto_TypeQueryUserPassAck});
  biz->setUsedSpNum("10657500000001");
  biz->QueryUserPass(1700000000);
  loop.runUntil([&] { return accounts->given.has_value(); }, std::chrono::seconds(10));
  ASSERT_TRUE(accounts->given);
  ASSERT_EQ(accounts->given->result(), pb::QueryUserPassAckResultSuccess);
  biz->login(accounts->given->name(), accounts->given->password());
  loop.runUntil([&] { return biz->state.loginedSuccess; }, std::chrono::seconds(10));
  EXPECT_TRUE(biz->state.loginedSuccess);
  biz->removeListener(accounts.get());
  testing::logOutAndRelease(loop, biz, bridge);
  world.reset();
  RunLoop::setMain(nullptr);
}

}  // namespace
}  // namespace zorva::app
