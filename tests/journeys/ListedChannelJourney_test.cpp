// A channel of a directory category other than the demonstration channel: 学习充电 lists 英语角, and
// its room opens with its name, its mode (anyone may speak) and its sub-channel, as the service
// answers them.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class ListedChannelJourney : public Journey {};

TEST_F(ListedChannelJourney, TheEnglishCornerOpensWithItsNameModeAndSubChannel) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tap("学习充电"));
  ASSERT_TRUE(waitFor("英语角"));
  ASSERT_TRUE(tap("英语角"));
  ASSERT_TRUE(waitForWorld("channel 87007 joined by 10001"));
  ASSERT_TRUE(waitFor("知道了"));
  ASSERT_TRUE(tap("知道了"));  // the recording guide of an account's first room
  ASSERT_TRUE(waitFor("自由模式"));
  ASSERT_TRUE(waitFor("任何人可以发言，点击右侧按钮说话"));
  EXPECT_TRUE(shows("英语角"));
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(waitForWorld("sub-channel tree of 87007 sent to 10001"));
  ASSERT_TRUE(waitFor("口语练习"));
}

}  // namespace
}  // namespace zorva::journeys
