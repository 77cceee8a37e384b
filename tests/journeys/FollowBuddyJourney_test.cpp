// Following a buddy into his channel: 小明's chat shows the channel he is in; its bar joins the
// channel and asks the service where he sits, and the client goes on into that sub-channel, K歌房.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class FollowBuddyJourney : public Journey {};

TEST_F(FollowBuddyJourney, FromHisChatIntoTheSubChannelHeSitsIn) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(openFriendGroupUntil("小明"));  // his friend group opens
  ASSERT_TRUE(tap("小明"));
  ASSERT_TRUE(waitFor("正在频道87001里Happy!"));
  ASSERT_TRUE(tap("正在频道87001里Happy!"));
  ASSERT_TRUE(waitForWorld("told 10001 where 1001 sits: 87001/87002"));
  ASSERT_TRUE(waitFor("公屏"));
  ASSERT_TRUE(tap("知道了"));  // the recording guide of an account's first room
  ASSERT_TRUE(waitForWorld("sub-channel 87002 entered by 10001"));
  // K歌房 lets anyone speak; its member list holds 小明.
  ASSERT_TRUE(waitFor("自由模式"));
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(waitFor("K歌房"));
}

}  // namespace
}  // namespace zorva::journeys
