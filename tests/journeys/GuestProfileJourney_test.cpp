// A guest in the demonstration channel opens a member's profile: 加入黑名单 needs an account, so the
// login sheet comes instead and nothing goes to the service; "取消" leaves the guest on the profile,
// "登录" opens the login screen, where the demo account signs in.
#include "tests/journeys/Journey.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::journeys {
namespace {

class GuestProfileJourney : public Journey {};

TEST_F(GuestProfileJourney, TheBlackListAsksAGuestToLogIn) {
  startProgram(Start{.login = false});
  ASSERT_TRUE(tap("先随便看看"));
  const std::string guest = std::to_string(servicepeer::kGuestUid);
  ASSERT_NO_FATAL_FAILURE(waitForGuestSignIn());
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(tap("动听现场"));
  ASSERT_TRUE(waitFor("语音大厅"));
  ASSERT_TRUE(tap("语音大厅"));
  ASSERT_TRUE(waitForWorld("channel 87001 joined by " + guest));
  ASSERT_TRUE(waitFor("公屏"));  // the room is on screen
  ASSERT_TRUE(tap("成员"));
  ASSERT_TRUE(waitFor("小雨"));
  ASSERT_TRUE(tap("小雨"));
  ASSERT_TRUE(waitFor("Zorva:87101"));

  ASSERT_TRUE(tap("加入黑名单"));
  ASSERT_TRUE(waitFor("此功能需要登录后使用"));
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitUntilGone("此功能需要登录后使用"));
  EXPECT_TRUE(shows("Zorva:87101"));
  EXPECT_FALSE(shows("忘记密码？"));

  ASSERT_TRUE(tap("加入黑名单"));
  ASSERT_TRUE(waitFor("此功能需要登录后使用"));
  ASSERT_TRUE(tap("登录"));
  ASSERT_TRUE(waitUntilGone("此功能需要登录后使用"));
  ASSERT_NO_FATAL_FAILURE(logInOnly("10001"));
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  for (const auto& deed : world().deeds())
    EXPECT_EQ(deed.find("on the black list"), std::string::npos) << "the guest's taps sent nothing: " << deed;
}

}  // namespace
}  // namespace zorva::journeys
