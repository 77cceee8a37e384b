// A join the service keeps waiting, given up: the channel's number typed on the grid, the
// "正在进入频道..." cover with its 取消 over the channel tab, 取消 tapped, the service told that the
// client leaves that channel, the tab back without the cover and the used number gone from the bar;
// then the demonstration channel entered by its number as usual, its room open.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/ChannelWorld.h"

namespace zorva::journeys {
namespace {

class ChannelJoinCancelJourney : public Journey {};

TEST_F(ChannelJoinCancelJourney, AWaitingJoinCancelledThenAnotherChannelEntered) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(typeInto("输入频道号进入频道", "8777"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("join of 87077 by 10001 kept waiting"));
  ASSERT_TRUE(waitFor("正在进入频道..."));
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitForWorld("join of 87077 by 10001 given up"));
  ASSERT_TRUE(waitUntilGone("正在进入频道..."));
  EXPECT_FALSE(shows("公屏")) << "no room opens for the cancelled join";

  // Another channel after it: the demonstration channel by its number, typed into the bar the join
  // emptied (the number it used went with it).
  EXPECT_FALSE(showsInFront("8777")) << screenTexts();
  ASSERT_TRUE(typeInto("输入频道号进入频道", "8701"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("channel 87001 joined by 10001"));
  ASSERT_TRUE(waitFor("公屏"));
  ASSERT_TRUE(waitFor(servicepeer::ChannelWorld::kDemoChannelName, kDefaultLimit, true));
}

}  // namespace
}  // namespace zorva::journeys
