// The community notices kept in order: the join request of 小K opens his profile when its row is
// tapped, and its refusal takes it off the list; the welcome notice is
// swiped away.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class GroupNoticesJourney : public Journey {};

TEST_F(GroupNoticesJourney, ProfileOfTheApplicantRefusalAndANoticeSwipedAway) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(tapImage("icon_yuyin_xiaoxi.png"));  // "社区消息"
  ASSERT_TRUE(waitFor("小K申请加入群：我也喜欢唱歌，求加入"));
  ASSERT_TRUE(waitFor("欢迎来到中国最大的语音社区，在这里"));  // the system notice

  // The request's row (its title; its text is a rich text of its own): the applicant's profile, a
  // stranger's, to be added.
  ASSERT_TRUE(tap("[群通知]周末K歌群"));
  ASSERT_TRUE(waitUntilGone("拒绝"));
  ASSERT_TRUE(waitFor("加为好友"));
  ASSERT_TRUE(back());

  // Refused: the row goes (the refusal stays with the program: the applicant is not told).
  ASSERT_TRUE(waitFor("小K申请加入群：我也喜欢唱歌，求加入"));
  ASSERT_TRUE(tap("拒绝"));
  ASSERT_TRUE(waitUntilGone("小K申请加入群：我也喜欢唱歌，求加入"));

  // The system notice swiped away.
  ASSERT_TRUE(swipeToDelete("欢迎来到中国最大的语音社区，在这里"));
  ASSERT_TRUE(waitUntilGone("欢迎来到中国最大的语音社区，在这里"));

  // Opened again, the list stays empty.
  ASSERT_TRUE(back());
  ASSERT_TRUE(tapImage("icon_yuyin_xiaoxi.png"));
  ASSERT_TRUE(waitFor("群通知"));
  EXPECT_FALSE(shows("小K申请加入群：我也喜欢唱歌，求加入"));
  EXPECT_FALSE(shows("欢迎来到中国最大的语音社区，在这里"));
}

}  // namespace
}  // namespace zorva::journeys
