// The buddy tab's own ways: the recent contacts folded by their header and brought back by a tap on
// the account's own name at the top; a search ended with the return key, which puts the keyboard away
// and keeps the result.
#include "platform/ui/Keyboard.h"
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class BuddyTabJourney : public Journey {};

TEST_F(BuddyTabJourney, RecentContactsFoldedAndBroughtBackBySelfNameThenSearchReturned) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(waitFor("小红"));  // a recent contact
  ASSERT_TRUE(tap("最近联系人 (", true));
  ASSERT_TRUE(waitUntilGone("小红"));
  // The own name at the top opens them again.
  ASSERT_TRUE(tap("晓风"));
  ASSERT_TRUE(waitFor("小红"));

  // The return key ends the typing: the keyboard goes, the result stays.
  ASSERT_TRUE(typeInto("在8个好友中查找", "zs"));
  ASSERT_TRUE(waitFor("张三"));
  ASSERT_TRUE(waitUntilGone("王五"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitUntil([] { return !ui::Keyboard::shared().visible(); }, "the keyboard put away"));
  EXPECT_TRUE(shows("张三"));
  EXPECT_FALSE(shows("王五"));
}

}  // namespace
}  // namespace zorva::journeys
