// A buddy put on the black list from his profile, as a person meets it afterwards: the buddy
// search no longer finds him (its index agrees with the list), and when the account signs in again
// in the same run the service has kept the black list: the list counts one buddy fewer, his group
// goes without him, and what he writes no longer reaches the account while the others' lines do.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::journeys {
namespace {

class BlackListJourney : public Journey {};

TEST_F(BlackListJourney, TheBlackListedBuddyStaysGoneFromTheSearchAndTheNextSignIn) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(waitFor("在8个好友中查找"));
  // His initials find him; his profile is opened from the search's row.
  ASSERT_TRUE(typeInto("在8个好友中查找", "ww"));
  ASSERT_TRUE(waitFor("王五"));
  ASSERT_TRUE(pressReturn());  // the keyboard goes, the search stays
  ASSERT_TRUE(waitUntilTappable("我的设置"));
  ASSERT_TRUE(tapPortraitInRowOf("王五"));
  ASSERT_TRUE(waitFor("Zorva:1006"));
  ASSERT_TRUE(tap("加入黑名单"));
  ASSERT_TRUE(waitForWorld("user 1006 on the black list of 10001"));
  ASSERT_TRUE(waitFor("加入黑名单成功"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("Zorva:1006"));

  // The search still stands, and agrees with the list: he is found no more, under no other guise.
  ASSERT_TRUE(waitFor("ww"));
  EXPECT_FALSE(shows("王五")) << screenTexts();
  EXPECT_FALSE(shows("好友请求待确认")) << screenTexts();
  // "w" finds 老王 (王), not him.
  ASSERT_TRUE(replaceIn("ww", "w"));
  ASSERT_TRUE(waitFor("老王")) << screenTexts();
  EXPECT_FALSE(shows("王五")) << screenTexts();
  EXPECT_FALSE(shows("好友请求待确认")) << screenTexts();
  ASSERT_TRUE(pressReturn());

  // Switch the account, go back as the guest, and sign in again in the same run.
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));
  ASSERT_TRUE(tap("切换帐号"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  ASSERT_NO_FATAL_FAILURE(returnAsTheGuest());
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(waitFor("登录"));
  ASSERT_TRUE(tap("登录"));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  // The list the service sent this login: seven buddies, 同学 with 老王 alone.
  ASSERT_TRUE(waitFor("在7个好友中查找")) << screenTexts();
  ASSERT_TRUE(scrollUntil("同学 (", 20, true)) << screenTexts();
  EXPECT_TRUE(shows("同学 (0/1)") || shows("同学 (1/1)")) << screenTexts();
  EXPECT_FALSE(shows("王五")) << screenTexts();

  // He writes; the service holds his line back. 小红 writes after him, and only she is read.
  EXPECT_FALSE(world().writeTo(1006, 10001, "还记得我吗"));
  ASSERT_TRUE(waitForWorld("line of 1006 to 10001 held back: on its black list"));
  ASSERT_TRUE(world().writeTo(1002, 10001, "周末唱歌去"));
  ASSERT_TRUE(scrollBackUntilTappable("在7个好友中查找"));
  ASSERT_TRUE(waitFor("周末唱歌去", kDefaultLimit, true)) << screenTexts();
  EXPECT_FALSE(shows("还记得我吗", true)) << screenTexts();
  EXPECT_FALSE(shows("王五")) << screenTexts();
}

}  // namespace
}  // namespace zorva::journeys
