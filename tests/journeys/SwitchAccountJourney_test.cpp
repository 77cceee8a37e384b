// Switching the account and then not signing in, a search left standing on the buddy tab and a
// number in the channel grid's bar: the Me
// tab's "切换帐号" logs the demo account out and opens the login screen, where the account is
// forgotten from the saved accounts; its "返回" leaves it without a login. The client is then the
// guest on every tab, and the service received the guest's login: the Me tab names the guest, the
// buddy tab shows the guest's whole list (the account's search went with it) and offers the login
// instead of a login under way over an empty list, the channel grid's bar is empty, and the
// demonstration channel lets the guest in.
#include "tests/journeys/Journey.h"
#include "tools/servicepeer/WorldUsers.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::journeys {
namespace {

class SwitchAccountJourney : public Journey {};

TEST_F(SwitchAccountJourney, BackFromTheLoginScreenIsTheGuestOnEveryTab) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  // The account searches its buddies and leaves the search standing.
  ASSERT_TRUE(waitFor("在8个好友中查找"));
  ASSERT_TRUE(typeInto("在8个好友中查找", "zs"));
  ASSERT_TRUE(waitFor("张三"));
  ASSERT_TRUE(waitUntilGone("王五"));
  ASSERT_TRUE(pressReturn());  // the keyboard goes, the search stays
  ASSERT_TRUE(waitUntilTappable("我的设置"));
  ASSERT_TRUE(shows("张三"));
  // And a channel number typed in the channel grid's bar, left there with the keys put away.
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(typeInto("输入频道号进入频道", "8701"));
  ASSERT_TRUE(pressEscape());
  ASSERT_TRUE(shows("8701"));
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));
  ASSERT_TRUE(tap("切换帐号"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  auto& service = world().peers().service();
  ASSERT_TRUE(waitUntil([&] { return service.sessionsOf(10001).empty(); }, "the demo account's link closed"));

  // The saved accounts: "关闭" closes their list; the account deleted there is forgotten, and
  // the field it filled is emptied.
  ASSERT_TRUE(tap("▼"));
  ASSERT_TRUE(waitFor("关闭"));
  ASSERT_TRUE(tap("关闭"));
  ASSERT_TRUE(waitUntilGone("关闭"));
  ASSERT_TRUE(tap("▼"));
  ASSERT_TRUE(waitFor("关闭"));
  ASSERT_TRUE(tap("−"));  // the row's delete mark offers its delete button
  ASSERT_TRUE(tap("删除"));
  ASSERT_TRUE(waitUntilGone("关闭"));  // the list goes with its last row
  ASSERT_TRUE(waitFor("帐号/手机号"));
  EXPECT_FALSE(shows("10001")) << screenTexts();

  // Back without a login: the guest signs in again.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("忘记密码？"));
  ASSERT_NO_FATAL_FAILURE(waitForGuestSignIn());

  // The Me tab: the guest, not the account that left.
  ASSERT_TRUE(waitFor("游客"));
  EXPECT_FALSE(shows("晓风")) << screenTexts();
  EXPECT_FALSE(shows("Zorva号：10001")) << screenTexts();

  // The buddy tab: the guest's header with its login button, no login waiting for ever, none of
  // the account's friend groups, and the guest's whole list: the account's search left with it.
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(waitFor("在线好友"));
  EXPECT_FALSE(shows("zs")) << screenTexts();
  EXPECT_FALSE(shows("张三")) << screenTexts();
  ASSERT_TRUE(waitFor("登录"));
  EXPECT_FALSE(shows("正在登录", true)) << screenTexts();
  EXPECT_FALSE(shows("家人 (", true)) << screenTexts();
  EXPECT_FALSE(shows("晓风")) << screenTexts();

  // The channel tab: the account's number left with it, and the demonstration channel lets the
  // guest in.
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(waitFor("动听现场"));
  EXPECT_FALSE(shows("8701")) << screenTexts();
  ASSERT_TRUE(tap("动听现场"));
  ASSERT_TRUE(waitFor("语音大厅")) << screenTexts();
  ASSERT_TRUE(tap("语音大厅"));
  ASSERT_TRUE(waitForWorld("channel 87001 joined by " + std::to_string(servicepeer::kGuestUid)));
  ASSERT_TRUE(waitFor("公屏"));
  ASSERT_TRUE(waitFor("登录后可以发言"));
  EXPECT_FALSE(shows("正在进入频道...", true)) << screenTexts();
}

}  // namespace
}  // namespace zorva::journeys
