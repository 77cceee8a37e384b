// A new user trying the client as a guest: the channel grid's status line with its login button
// opening the login screen, then a room joined as the guest, whose text bar offers the login sheet;
// its "登录" opens the login screen, and the account signed in there takes the room again. Signed in
// from the grid's button, the grid offers no login any more.
#include "tests/journeys/Journey.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::journeys {
namespace {

class GuestChannelJourney : public Journey {};

TEST_F(GuestChannelJourney, GridButtonAndTextBarSheetOpenTheLogin) {
  startProgram(Start{.login = false});
  ASSERT_TRUE(tap("先随便看看"));
  ASSERT_NO_FATAL_FAILURE(waitForGuestSignIn());
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(waitFor("动听现场"));

  // The grid's login button, at the end of the status line.
  ASSERT_TRUE(tap("登录"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  EXPECT_TRUE(shows("帐号/手机号")) << screenTexts();
  ASSERT_NO_FATAL_FAILURE(returnAsTheGuest());

  // The room as a guest: the text bar says a guest cannot write, and touching it offers the login.
  ASSERT_TRUE(tap("动听现场"));
  ASSERT_TRUE(waitFor("语音大厅")) << screenTexts();
  ASSERT_TRUE(tap("语音大厅"));
  ASSERT_TRUE(waitForWorld("channel 87001 joined by " + std::to_string(servicepeer::kGuestUid)));
  ASSERT_TRUE(waitFor("公屏"));
  ASSERT_TRUE(tap("登录后可以发言"));
  ASSERT_TRUE(waitFor("此功能需要登录后使用"));
  EXPECT_TRUE(shows("取消"));
  EXPECT_TRUE(shows("注册") || shows("一键注册")) << screenTexts();
  ASSERT_TRUE(tap("登录"));
  ASSERT_TRUE(waitUntilGone("此功能需要登录后使用"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  EXPECT_TRUE(shows("帐号/手机号")) << screenTexts();

  // Signed in from there: back in the room the guest was in, now as the account, who may queue.
  ASSERT_TRUE(replaceIn("帐号/手机号", "10001"));
  ASSERT_TRUE(replaceIn("密码", "zorva123"));
  ASSERT_TRUE(tap("登录"));
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitForWorld("channel 87001 joined by 10001"));
  ASSERT_TRUE(waitUntilGone("忘记密码？"));
  ASSERT_TRUE(waitFor("排 麦"));
  EXPECT_FALSE(shows("登录后可以发言"));
}

// Signed in from the grid's own login button: the grid, under the login screen while the service
// answers, offers no login any more when the login screen goes.
TEST_F(GuestChannelJourney, TheGridsStatusLineFollowsTheSignInMadeFromIt) {
  startProgram(Start{.login = false});
  ASSERT_TRUE(tap("先随便看看"));
  ASSERT_NO_FATAL_FAILURE(waitForGuestSignIn());
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(waitFor("动听现场"));
  ASSERT_TRUE(tap("登录"));  // the grid's button, for a guest only
  ASSERT_TRUE(waitFor("忘记密码？"));
  ASSERT_TRUE(replaceIn("帐号/手机号", "10001"));
  ASSERT_TRUE(replaceIn("密码", "zorva123"));
  ASSERT_TRUE(tap("登录"));
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitUntilGone("忘记密码？"));
  ASSERT_TRUE(waitFor("动听现场"));
  ASSERT_TRUE(waitUntilGone("登录"));
}

}  // namespace
}  // namespace zorva::journeys
