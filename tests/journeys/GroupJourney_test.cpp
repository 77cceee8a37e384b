// The group: the community notices list the join request of user 1010, which is agreed.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class GroupJourney : public Journey {};

TEST_F(GroupJourney, TheJoinRequestInTheCommunityNoticesAgreed) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(tapImage("icon_yuyin_xiaoxi.png"));  // "社区消息"
  ASSERT_TRUE(waitFor("小K申请加入群：我也喜欢唱歌，求加入"));
  ASSERT_TRUE(tap("同意"));
  ASSERT_TRUE(waitUntilGone("小K申请加入群：我也喜欢唱歌，求加入"));
  ASSERT_TRUE(shows("群通知"));
  // The group chat with its greeted line: left out while the buddy list's group row, the last row
  // of the list, springs back out of view when the finger that dragged it into view lifts, so that
  // no tap reaches it.
}

}  // namespace
}  // namespace zorva::journeys
