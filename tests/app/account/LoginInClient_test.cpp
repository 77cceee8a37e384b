// The login screen inside the running client: a guest start against the local service peer, then
// the login screen through the facade, and a sign-in with the account world's account.
#include <gtest/gtest.h>

#include "app/ClientStart.h"
#include "app/account/LoginController.h"
#include "app/account/OneKeyRegController.h"
#include "app/browser/BBSViewController.h"
#include "app/ui/MainWindow.h"
#include "foundation/net/Reachability.h"
#include "foundation/net/ReachabilitySource.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toaster.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "tests/app/AccountClientFixture.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/DelegateTestSupport.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/GuestWorld.h"

namespace zorva::app {
namespace {

using LoginInClientTest = test::AccountClientFixture;

TEST_F(LoginInClientTest, FromTheGuestStartTheLoginScreenSignsInTheAccount) {
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(10)));
  // The guest's notices handled before the account signs in: none of them is taken for the account's.
  ASSERT_TRUE(test::receivePeerSends(loop, peer, client.biz()));
  ASSERT_EQ(client.delegate().loginUserName(), std::optional<std::string>(AppDelegate::kGuestName));

  auto opened = client.window().switchToLoginView(false);
  loop.runUntilIdle();
  auto* login = dynamic_cast<NewLoginController*>(opened.get());
  ASSERT_NE(login, nullptr);
  EXPECT_FALSE(login->mExitLoginViewButton->hidden()) << "signed in as the guest";
  login->userNameTextField->setText("10001");
  login->passTextField->setText("zorva123");
  login->onBtnLoginWithUserPass();
  ASSERT_TRUE(runUntil([&] { return client.window().getTopViewController() != login; }));
  EXPECT_EQ(client.delegate().loginUserName(), std::optional<std::string>("10001"));
  EXPECT_EQ(client.delegate().loginPassword(), std::optional<std::string>("zorva123"));
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeLoginReq), 1u);
  const auto saved = world.accounts->GetLastLoginInfo();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->name, "10001");
  EXPECT_EQ(saved->uid, 10001);
  EXPECT_EQ(world.store->mDBFileDocName(), "10001");
  EXPECT_TRUE(client.biz().state.loginedSuccess);
  EXPECT_FALSE(client.biz().state.is_guest);
}

TEST_F(LoginInClientTest, RegisteringFromTheLoginScreenOpensTheWebRegistrationOnTheDesktop) {
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(10)));
  auto opened = client.window().switchToLoginView(false);
  loop.runUntilIdle();
  auto* login = dynamic_cast<NewLoginController*>(opened.get());
  ASSERT_NE(login, nullptr);
  // No SMS composer here: the one-key overlay hands over to the web registration page.
  login->onBtnRegisterNewUser();
  loop.runUntilIdle();
  EXPECT_NE(dynamic_cast<BBSViewController*>(client.window().getTopViewController()), nullptr);
  EXPECT_TRUE(login->mIfOneKeyReg);
  OneKeyRegController::setShared(nullptr);
}

}  // namespace
}  // namespace zorva::app
