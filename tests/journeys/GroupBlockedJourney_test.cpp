// The group blocked: its chat's switch turns the group's display mode off (the service keeps it),
// and what a member writes meanwhile waits at the service, which counts it; opening the group
// fetches the waiting line, and the chat shows it.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/GroupWorld.h"

namespace zorva::journeys {
namespace {

class GroupBlockedJourney : public Journey {};

TEST_F(GroupBlockedJourney, BlockedGroupsLineWaitsAndShowsWhenTheGroupOpens) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(scrollToAndTap("我的群 (", true));
  // The group's chat shows its switch, on or off.
  const auto chatOpen = [&] { return showsImage("icon_conv_qun_kaiqi.png") || showsImage("icon_conv_qun_guanbi.png"); };
  // The group tapped in the list. The list grows above it as news comes in (a buddy request, a line
  // in the recent contacts) and may push the row off the screen's foot before the finger reaches
  // it: the person scrolls to it again. Its section stays open meanwhile.
  const auto openTheGroup = [&] {
    for (int attempt = 0; attempt < 5 && !chatOpen(); ++attempt) {
      if (scrollToAndTap("周末K歌群")) (void)waitUntil(chatOpen, "the group's chat", std::chrono::seconds(10));
    }
    ASSERT_TRUE(waitUntil(chatOpen, "the group's chat"));
  };
  ASSERT_NO_FATAL_FAILURE(openTheGroup());
  // The switch as the service keeps the mode (its answer to the login may come after the chat opened).
  ASSERT_TRUE(waitUntil([&] { return showsImage("icon_conv_qun_kaiqi.png"); }, "the group's switch on"));
  EXPECT_FALSE(shows("群消息已经屏蔽，不进入此界面不再接收此群消息"));
  ASSERT_TRUE(tapImage("icon_conv_qun_kaiqi.png"));
  ASSERT_TRUE(waitForWorld("group 3001 display mode saved: blocked"));
  ASSERT_TRUE(waitFor("群消息已经屏蔽，不进入此界面不再接收此群消息"));
  ASSERT_TRUE(showsImage("icon_conv_qun_guanbi.png"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntil([&] { return !chatOpen(); }, "the group's chat closed"));
  // Blocked, it has left the recent contacts: its row in its own section, below.
  ASSERT_TRUE(scrollUntil("周末K歌群"));

  // Closed and blocked: a member's line waits at the service and does not reach the program.
  world().group().memberWrites(1002, "周六晚上八点开唱");
  ASSERT_TRUE(waitForWorld("lines wait"));
  EXPECT_FALSE(shows("周六晚上八点开唱", true));

  // Opening the group fetches what waits.
  ASSERT_NO_FATAL_FAILURE(openTheGroup());
  ASSERT_TRUE(waitForWorld("waiting lines fetched"));
  ASSERT_TRUE(waitFor("周六晚上八点开唱", kDefaultLimit, true));
  EXPECT_TRUE(waitFor("群消息已经屏蔽，不进入此界面不再接收此群消息"));
}

}  // namespace
}  // namespace zorva::journeys
