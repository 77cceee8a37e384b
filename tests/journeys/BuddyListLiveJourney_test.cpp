// The buddy list changing where it shows, with no other screen opened in between: a buddy's line
// is counted on the tab's badge at once; 小明 signs out everywhere and his row no longer names the
// channel he sat in, and names it again when he is back; a buddy swiped off the list is taken off
// by the service, and the search field counts those left.
// The buddies stop writing first, so that only what the steps make the world send redraws the list.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"

namespace zorva::journeys {
namespace {

class BuddyListLiveJourney : public Journey {};

TEST_F(BuddyListLiveJourney, PresenceAndARemovedBuddyRedrawTheListWhileItShows) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  world().buddies().stopWriting(true);
  ASSERT_TRUE(waitForWorld("buddies stop writing"));
  // A line written before they stopped may still be on its way: read, it moves no count read below.
  ASSERT_TRUE(receiveWorldSends());
  ASSERT_TRUE(openFriendGroupUntil("小明"));
  constexpr std::string_view kHisChannel = "     语音大厅";
  ASSERT_TRUE(waitUntil([&] { return rowHolds("小明", kHisChannel); }, "小明's row naming his channel"));

  // 张三 writes while the list shows: the buddy tab's badge counts his line at once.
  const auto badge = tabBadge("我的好友");
  const int unread = badge.empty() ? 0 : std::atoi(badge.c_str());
  ASSERT_TRUE(world().writeTo(1004, 10001, "在吗"));
  ASSERT_TRUE(waitForWorld("1004 wrote to 10001: 在吗"));
  ASSERT_TRUE(waitUntil([&] { return tabBadge("我的好友") == std::to_string(unread + 1); },
                        "the buddy tab's badge counting 张三's line"));

  world().buddies().holdPresence(1001, false);
  ASSERT_TRUE(waitForWorld("buddy 1001 offline and stays so"));
  ASSERT_TRUE(waitUntil([&] { return shows("小明") && !rowHolds("小明", kHisChannel); },
                        "小明's row without his channel once he is offline"));
  world().buddies().holdPresence(1001, true);
  ASSERT_TRUE(waitForWorld("buddy 1001 online and stays so"));
  ASSERT_TRUE(waitUntil([&] { return rowHolds("小明", kHisChannel); }, "小明's row naming his channel again"));

  // 小红 swiped off the list: the service lets her go, and the list counts the buddies left.
  const int before = buddiesCounted();
  ASSERT_GT(before, 1);
  // Her buddy row, in her friend group: the recent contacts above it hold her unread line too, and
  // that row's delete only takes the line off the recent contacts.
  constexpr std::string_view kHerGroup = "我的Z友 (";
  ASSERT_TRUE(scrollUntilInSection("小红", kHerGroup));
  ASSERT_TRUE(swipeToDelete("小红", kHerGroup));
  ASSERT_TRUE(waitForWorld("buddy 1002 removed"));
  ASSERT_TRUE(waitUntil([&] { return buddiesCounted() == before - 1; }, "the search field counting the buddies left"));
  EXPECT_FALSE(shows("小红"));
}

}  // namespace
}  // namespace zorva::journeys
