// The group: the community notices list the join request of user 1010, which is agreed; the group
// opened from the buddy list takes a line and its members greet it.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class GroupJourney : public Journey {};

TEST_F(GroupJourney, JoinRequestAgreedAndALineGreeted) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(tapImage("icon_yuyin_xiaoxi.png"));  // "社区消息"
  ASSERT_TRUE(waitFor("小K申请加入群：我也喜欢唱歌，求加入"));
  ASSERT_TRUE(tap("同意"));
  ASSERT_TRUE(waitForWorld("join request of 1010 agreed"));
  ASSERT_TRUE(waitUntilGone("小K申请加入群：我也喜欢唱歌，求加入"));
  ASSERT_TRUE(shows("群通知"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(scrollToAndTap("我的群 (", true));
  ASSERT_TRUE(scrollToAndTap("周末K歌群"));
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(type("周六几点开唱？"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("group message: 周六几点开唱？"));
  ASSERT_TRUE(waitFor("周六几点开唱？"));
  ASSERT_TRUE(waitFor("欢迎来群里聊天！", kDefaultLimit, true));
}

}  // namespace
}  // namespace zorva::journeys
