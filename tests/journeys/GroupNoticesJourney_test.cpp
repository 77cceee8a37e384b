// The community notices kept in order: the join request of 小K opens his profile when its row is
// tapped, and its refusal takes it off the list; the welcome notice is
// swiped away. The channel grid's 社区消息 cell counts a notice that comes while the grid shows.
#include <algorithm>
#include <cctype>
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/GroupWorld.h"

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

// The number on the badge of the grid's 社区消息 cell (0 without one).
int communityBadge(const std::vector<std::string>& cellTexts) {
  for (const auto& text : cellTexts)
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
      return std::stoi(text);
  return 0;
}

TEST_F(GroupNoticesJourney, TheChannelGridCountsANoticeThatComesWhileItShows) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(waitFor("社区消息"));
  // The grid counts the unread notices the login brought, the join request among them.
  ASSERT_TRUE(waitUntil([&] { return communityBadge(cellTexts("社区消息")) > 0; }, "the notices counted"))
      << screenTexts();
  // Read and the request refused (a dissolved group's requests go with it), back on the grid.
  ASSERT_TRUE(tapImage("icon_yuyin_xiaoxi.png"));
  ASSERT_TRUE(waitFor("小K申请加入群：我也喜欢唱歌，求加入"));
  ASSERT_TRUE(tap("拒绝"));
  ASSERT_TRUE(waitUntilGone("小K申请加入群：我也喜欢唱歌，求加入"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilTappable("社区消息"));
  const int before = communityBadge(cellTexts("社区消息"));
  // The administrator dissolves the group while the grid shows: its cell counts the notice at once.
  world().group().fire(servicepeer::GroupWorld::EventKind::Dissolve);
  ASSERT_TRUE(waitForWorld("group 3001: dissolved"));
  ASSERT_TRUE(waitUntil([&] { return communityBadge(cellTexts("社区消息")) == before + 1; }, "the notice counted"))
      << "before: " << before << "\n" << screenTexts();
  ASSERT_TRUE(tapImage("icon_yuyin_xiaoxi.png"));
  ASSERT_TRUE(waitFor("群已被管理员解散", kDefaultLimit, true));
}

}  // namespace
}  // namespace zorva::journeys
