// One presence on every screen: 张三 signs out while his profile shows, opened from his chat; the
// profile says so at once, his chat's header line gives his last time online and his friend group
// counts him offline. When he is back all three say he is online again. Then his profile opened
// from a search by his number (a page the list did not open) follows his next sign-out too.
// Everyone else's presence is held, so that the group's count moves with 张三 alone.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"

namespace zorva::journeys {
namespace {

class PresenceJourney : public Journey {};

constexpr std::uint32_t kZhangSan = 1004;

TEST_F(PresenceJourney, TheProfileTheChatAndTheListAgreeAfterEachChange) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  for (const auto& person : servicepeer::BuddyListWorld::initialPeople())
    world().buddies().holdPresence(person.uid, person.uid == kZhangSan);
  ASSERT_TRUE(waitForWorld("buddy 1004 online and stays so"));
  // 我的Z友 opened (again, when the list was rebuilt meanwhile) until 张三 shows.
  ASSERT_TRUE(openFriendGroupUntil("张三"));
  ASSERT_TRUE(waitFor("我的Z友 (1/", kDefaultLimit, true)) << "张三 alone counted online";

  ASSERT_TRUE(tap("张三"));
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(waitFor(" 在线", kDefaultLimit, true));
  ASSERT_TRUE(tapImage("icon_conv_profile.png"));
  ASSERT_TRUE(waitFor("Zorva:", kDefaultLimit, true));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("在线"); }, "the profile saying 在线"));

  // He signs out while his profile shows.
  world().buddies().holdPresence(kZhangSan, false);
  ASSERT_TRUE(waitForWorld("buddy 1004 offline and stays so"));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("离线"); }, "the profile following the notice: 离线"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(waitFor("上次在线:", kDefaultLimit, true));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("我的Z友 (0/", kDefaultLimit, true));

  // Back online while the list shows: the list, then his chat and his profile.
  world().buddies().holdPresence(kZhangSan, true);
  ASSERT_TRUE(waitForWorld("buddy 1004 online and stays so"));
  ASSERT_TRUE(waitFor("我的Z友 (1/", kDefaultLimit, true));
  ASSERT_TRUE(tap("张三"));
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(waitFor(" 在线", kDefaultLimit, true));
  EXPECT_FALSE(shows("上次在线:", true));
  ASSERT_TRUE(tapImage("icon_conv_profile.png"));
  ASSERT_TRUE(waitFor("Zorva:", kDefaultLimit, true));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("在线"); }, "the profile saying 在线"));
  EXPECT_FALSE(shows("离线"));

  // Found by his number, his profile opened from the search result's picture.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("我的Z友 (1/", kDefaultLimit, true));
  ASSERT_TRUE(scrollBackUntilTappable("找到更多好友"));  // the list was left scrolled to his group
  ASSERT_TRUE(tap("找到更多好友"));
  ASSERT_TRUE(tap("按Zorva号查找"));
  ASSERT_TRUE(typeInto("输入对方的Zorva号", "1004"));
  ASSERT_TRUE(tap("查找"));
  ASSERT_TRUE(waitFor("努力工作中"));
  ASSERT_TRUE(waitFor("张三"));
  ASSERT_TRUE(tapImage("female_zorva_bear.png"));
  ASSERT_TRUE(waitFor("Zorva:1004"));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("在线"); }, "the profile from the search saying 在线"));
  world().buddies().holdPresence(kZhangSan, false);
  ASSERT_TRUE(waitForWorld("buddy 1004 offline and stays so"));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("离线"); }, "the profile from the search following the notice: 离线"));
  EXPECT_FALSE(showsInFront("在线"));
}

}  // namespace
}  // namespace zorva::journeys
