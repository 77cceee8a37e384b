// The service disables the signed-in account: the client leaves the service and the alert names the
// reason the service gave; "切换帐号" opens the login screen, where the account signs in again. Then
// the service freezes it, and "退出" ends the program.
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::journeys {
namespace {

class AccountBlockedJourney : public Journey {};

TEST_F(AccountBlockedJourney, DisabledThenSignedInAgainThenFrozenAndQuit) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  auto& service = world().peers().service();

  ASSERT_TRUE(world().blockAccount(10001, false, "发布广告 ]，帐号已被禁用。<a href=\"http://127.0.0.1/rules\">用户守则</a>"));
  ASSERT_TRUE(waitForWorld("account 10001 disabled"));
  ASSERT_TRUE(waitFor("此帐号已被禁用"));
  ASSERT_TRUE(waitFor("你因涉嫌[ 发布广告 ]，帐号已被禁用。", kDefaultLimit, true));
  ASSERT_TRUE(waitFor("用户守则", kDefaultLimit, true));
  EXPECT_FALSE(shows("<a href", true)) << "the reason shows as written, not as its markup: " << screenTexts();
  ASSERT_TRUE(waitUntil([&] { return service.sessionsOf(10001).empty(); }, "the disabled account's link closed"));

  ASSERT_TRUE(pressAlertButton("切换帐号"));
  ASSERT_TRUE(waitUntilGone("此帐号已被禁用"));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));

  ASSERT_TRUE(world().blockAccount(10001, true, "恶意刷屏 ]，帐号已被冻结。"));
  ASSERT_TRUE(waitForWorld("account 10001 frozen"));
  ASSERT_TRUE(waitFor("此帐号已被冻结"));
  ASSERT_TRUE(waitFor("你因涉嫌[ 恶意刷屏 ]，帐号已被冻结。", kDefaultLimit, true));
  ASSERT_TRUE(waitUntil([&] { return service.sessionsOf(10001).empty(); }, "the frozen account's link closed"));
  ASSERT_TRUE(pressAlertButton("退出"));
  ASSERT_TRUE(waitUntil([&] { return programEnded(); }, "the program ended"));
}

}  // namespace
}  // namespace zorva::journeys
