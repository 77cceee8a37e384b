// A guest on the Me tab: the entries that need an account offer the login sheet instead. Its
// registration button opens the registration page, "取消" only closes it, and "登录" opens the login
// screen. Signed in there, the new password is checked on the device before anything is sent (two
// different entries, digits only), the eye shows the typed password in clear, and "返回" leaves the
// account's password as the service keeps it. Feedback sent without the logs reaches the feedback
// host without them.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::journeys {
namespace {

class GuestMeTabJourney : public Journey {};

TEST_F(GuestMeTabJourney, LoginSheetThenANewPasswordCheckedOnTheDevice) {
  startProgram(Start{.login = false});
  ASSERT_TRUE(tap("先随便看看"));
  ASSERT_NO_FATAL_FAILURE(waitForGuestSignIn());
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("游客"));

  // Setting a password needs an account: the sheet's registration button opens the registration page.
  auto& pages = *world().chatMedia();
  ASSERT_TRUE(tap("设置密码"));
  ASSERT_TRUE(waitFor("此功能需要登录后使用"));
  ASSERT_TRUE(tap("注册"));
  ASSERT_TRUE(waitFor("注册Zorva帐号", kDefaultLimit, true));
  EXPECT_EQ(pages.registrationPageLoads(), 1);
  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitUntilGone("注册Zorva帐号"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("忘记密码？"));
  ASSERT_TRUE(waitFor("游客"));

  // Binding a phone asks the same; "取消" leaves the guest where it was.
  ASSERT_TRUE(tap("绑定手机"));
  ASSERT_TRUE(waitFor("此功能需要登录后使用"));
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitUntilGone("此功能需要登录后使用"));
  EXPECT_TRUE(shows("游客"));
  EXPECT_FALSE(shows("忘记密码？"));

  // Its "登录" opens the login screen; the demo account signs in there.
  ASSERT_TRUE(tap("设置密码"));
  ASSERT_TRUE(waitFor("此功能需要登录后使用"));
  ASSERT_TRUE(tap("登录"));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));

  // The new password is checked before it goes to the service: two different entries first.
  ASSERT_TRUE(tap("设置密码"));
  ASSERT_TRUE(typeInto("新密码", "k8song99"));
  ASSERT_TRUE(typeInto("再输入一次", "k8song98"));
  ASSERT_TRUE(tap("提交"));
  ASSERT_TRUE(waitFor("两次输入密码不一致！"));
  ASSERT_TRUE(waitUntilGone("两次输入密码不一致！"));

  // The eye shows both entries in clear; both made digits only are refused too.
  EXPECT_FALSE(shows("k8song99"));
  ASSERT_TRUE(tapImage("icon_selfsetting_fx1.png"));
  ASSERT_TRUE(waitFor("k8song99"));
  ASSERT_TRUE(waitFor("k8song98"));
  ASSERT_TRUE(replaceIn("k8song99", "20261215"));
  ASSERT_TRUE(replaceIn("k8song98", "20261215"));
  ASSERT_TRUE(waitUntil([&] { return countShown("20261215") == 2; }, "both entries in clear"));
  ASSERT_TRUE(tap("提交"));
  ASSERT_TRUE(waitFor("密码不得全部为数字"));
  ASSERT_TRUE(waitUntilGone("密码不得全部为数字"));

  // "返回" leaves the screen; the service kept the password it had.
  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitUntilGone("再输入一次"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));
  EXPECT_TRUE(world().accounts().passwordIs("10001", "zorva123"));

  // Feedback without the logs: "返回" first leaves the page, then the log choice turned off.
  ASSERT_TRUE(tap("意见反馈"));
  ASSERT_TRUE(waitFor("附带运行日志：是"));
  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitUntilGone("附带运行日志：是"));
  ASSERT_TRUE(tap("意见反馈"));
  ASSERT_TRUE(tap("附带运行日志：是"));
  ASSERT_TRUE(waitFor("附带运行日志：否"));
  ASSERT_TRUE(typeInto("请写下你的意见或遇到的问题", "好友列表打开得慢"));
  ASSERT_TRUE(tap("提交"));
  bool withLog = true;
  ASSERT_TRUE(waitForFeedback("好友列表打开得慢", &withLog));
  EXPECT_FALSE(withLog) << "the report came with the log";
  ASSERT_TRUE(waitFor("感谢你对Zorva的支持"));
}

}  // namespace
}  // namespace zorva::journeys
