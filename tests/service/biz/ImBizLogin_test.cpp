#include <gtest/gtest.h>

#include "foundation/net/Reachability.h"
#include "foundation/net/ReachabilitySource.h"
#include "service/biz/ImBiz.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/FixedRoute.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;
using testing::BizLoopTest;

class RecordingShell : public DetachedShell {
 public:
  void showBad(const std::string& text) override { toasts.push_back(text); }
  std::vector<std::string> toasts;
};

class ImBizLoginTest : public BizLoopTest {
 protected:
  ImBizLoginTest() {
    biz->setShell(shell);
    setRoute(ReachabilityFlag::kReachable);
  }
  ~ImBizLoginTest() override { ReachabilitySource::setFactory(nullptr); }
  void setRoute(std::optional<std::uint32_t> flags) {
    ReachabilitySource::setFactory([flags](const ReachabilityTarget&) { return std::make_unique<test::FixedRoute>(flags); });
  }
  std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
};

TEST_F(ImBizLoginTest, TheNetworkCheckProbesTheProbeAddressWithoutCache) {
  test::LoopbackHttpServer server;
  std::mutex mutex;
  std::vector<std::string> cacheControl;
  server.server().Get("/probe", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex);
    cacheControl.push_back(request.get_header_value("Cache-Control"));
    response.set_content("ok", "text/plain");
  });
  server.start();
  biz->setNetworkProbeUrl(server.url("/probe"));
  EXPECT_TRUE(biz->connectedToNetwork());
  const auto seen = [&] {
    std::lock_guard lock(mutex);
    return !cacheControl.empty();
  };
  ASSERT_TRUE(loop.runUntil(seen, 10s)) << "the probe reached the probe address";
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(cacheControl[0], "no-cache");
  }
  setRoute(0u);
  EXPECT_FALSE(biz->connectedToNetwork()) << "a probe alone is no route";
  server.stop();
}

// Flags that cannot be read mean no network, told on the console (not in the log file).
TEST_F(ImBizLoginTest, UnreadableFlagsMeanNoNetworkAndAreToldOnTheConsole) {
  const test::TempDir logs;
  test::ConsoleAndFile console(logs.path());
  setRoute(std::nullopt);
  EXPECT_FALSE(biz->connectedToNetwork());
  EXPECT_EQ(console.traces(), "Error. Could not recover network reachability flags\n");
  EXPECT_EQ(console.file().find("reachability flags"), std::string::npos);
  setRoute(ReachabilityFlag::kReachable);
  EXPECT_TRUE(biz->connectedToNetwork());
  EXPECT_EQ(console.traces(), "Error. Could not recover network reachability flags\n") << "readable flags say nothing";
}

TEST_F(ImBizLoginTest, AProbeAddressThatCannotMakeARequestMeansNoNetwork) {
  for (const char* url : {"", "www.example.com", "ftp://www.example.com/", "http:///path"}) {
    biz->setNetworkProbeUrl(url);
    EXPECT_FALSE(biz->connectedToNetwork()) << url;
    EXPECT_FALSE(biz->IsNetworkAvailiable()) << url;
  }
  biz->setNetworkProbeUrl("http://127.0.0.1:9/");
  EXPECT_TRUE(biz->IsNetworkAvailiable());
}

TEST_F(ImBizLoginTest, TheBootReloginIsSwallowedOnce) {
  biz->setAutoRelogin(true);
  biz->login("alice", std::string("secret"));
  ASSERT_EQ(net->logins.size(), 1u);
  biz->relogin();
  EXPECT_EQ(net->logins.size(), 1u);
  biz->relogin();
  ASSERT_EQ(net->logins.size(), 2u);
  EXPECT_EQ(net->logins[1].second, std::optional<std::string>("secret"));
}

TEST_F(ImBizLoginTest, ReloginNeedsCredentialsTheSwitchAndALostLogin) {
  biz->isBooting = false;
  biz->relogin();  // no credentials
  biz->userName = "alice";
  biz->password = "secret";
  biz->relogin();  // switch off
  biz->setAutoRelogin(true);
  biz->state.loginedSuccess = true;
  biz->relogin();  // logged in
  EXPECT_TRUE(net->logins.empty());
  net->unavailable = true;
  biz->state.loginedSuccess = false;
  biz->relogin();
  EXPECT_TRUE(net->logins.empty());
  EXPECT_EQ(net->watcherRestarts, 1);
}

TEST_F(ImBizLoginTest, LoginTypeIsConsumedByItsFirstReader) {
  biz->login_call_from_startup = true;
  EXPECT_EQ(biz->getLoginType(), 2);
  EXPECT_EQ(biz->getLoginType(), 3);
  biz->loginFromUI("alice", "secret");
  EXPECT_TRUE(biz->account_just_changed);
  EXPECT_EQ(biz->getLoginType(), 1);
  EXPECT_EQ(biz->getLoginType(), 3);
}

TEST_F(ImBizLoginTest, TurningTheSwitchOffDropsTheLinkOnlyOnAChange) {
  biz->setAutoRelogin(false);
  EXPECT_EQ(net->tcpResets, 0);
  biz->setAutoRelogin(true);
  biz->setAutoRelogin(true);
  EXPECT_EQ(net->tcpResets, 0);
  biz->setAutoRelogin(false);
  EXPECT_EQ(net->tcpResets, 1);
  EXPECT_EQ(net->loginTimeResets, 1);
}

TEST_F(ImBizLoginTest, LogoutSendsTheLogoutRequestOnlyWhenLoggedIn) {
  biz->login("alice", std::string("secret"));
  biz->buddyUIDs = {1, 2};
  biz->logout();
  EXPECT_FALSE(biz->userName);
  EXPECT_FALSE(biz->password);
  EXPECT_TRUE(biz->buddyUIDs.empty());
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeLogoutReq).empty());
  EXPECT_EQ(net->logouts, 1) << "the login under way is stopped";
  EXPECT_FALSE(biz->acceptLoginAnswer());

  biz->login("alice", std::string("secret"));
  EXPECT_TRUE(biz->acceptLoginAnswer()) << "a new login takes answers again";
  biz->state.loginedSuccess = true;
  biz->logout();
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeLogoutReq).size(), 1u);
  EXPECT_FALSE(biz->state.loginedSuccess) << "logged out is not logged in";
  biz->logout();
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeLogoutReq).size(), 1u) << "a second logout sends nothing";
}

TEST_F(ImBizLoginTest, PushTokenGoesOutAsBareHexadecimal) {
  biz->deviceToken = "<abcd 1234>";
  biz->updatePushNotification();
  biz->deviceToken.reset();
  biz->updatePushNotification();
  auto sent = net->sentOf(pb::ZProto_TypeUpdatePushIdEvent);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].updatepushidevent().pushid(), "abcd1234");
  EXPECT_EQ(sent[1].updatepushidevent().pushid(), "");
}

TEST_F(ImBizLoginTest, ShortAbsenceOnlyRestoresTheDetailPushes) {
  biz->switchDetailInfoPush(0, true);
  advance(599s);
  biz->switchDetailInfoPush(0, false);
  advance(4s);
  auto sent = net->sentOf(pb::ZProto_TypeUpdateIgnorePushReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].updateignorepushreq().isignore());
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeImUserStatusReq).empty());
}

TEST_F(ImBizLoginTest, LongAbsenceIgnoresThenQueriesEveryBuddyOnReturn) {
  biz->buddyUIDs = {7, 8};
  biz->switchDetailInfoPush(0, true);
  advance(600s);
  biz->isIgnoreImDetailPush = true;  // the service confirmed
  biz->switchDetailInfoPush(0, false);
  advance(4s);
  auto pushes = net->sentOf(pb::ZProto_TypeUpdateIgnorePushReq);
  ASSERT_EQ(pushes.size(), 2u);
  EXPECT_TRUE(pushes[0].updateignorepushreq().isignore());
  EXPECT_FALSE(pushes[1].updateignorepushreq().isignore());
  auto status = net->sentOf(pb::ZProto_TypeImUserStatusReq);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].imuserstatusreq().uidlist_size(), 2);
}

TEST_F(ImBizLoginTest, OnlineCheckShowsAToastOnlyWhenAsked) {
  EXPECT_FALSE(biz->IsOnline(false));
  EXPECT_TRUE(shell->toasts.empty());
  EXPECT_FALSE(biz->IsOnline(true));
  setRoute(ReachabilityFlag::kReachable | ReachabilityFlag::kConnectionRequired);
  EXPECT_FALSE(biz->IsOnline(true));
  setRoute(std::nullopt);
  EXPECT_FALSE(biz->IsOnline(true));
  ASSERT_EQ(shell->toasts.size(), 3u);
  EXPECT_EQ(shell->toasts[0], "哎呀，网络不给力哦\n稍后再试吧 ");
  EXPECT_EQ(shell->toasts[1], "亲，我们找不到网络了\n请检查网络设置 ");
  EXPECT_EQ(shell->toasts[2], shell->toasts[1]);
  biz->state.loginedSuccess = true;
  EXPECT_TRUE(biz->IsOnline(true));
}

}  // namespace
}  // namespace zorva
