// The community notices kept in order: the join request of 小K opens his profile when its row is
// tapped, and its refusal takes it off the list; the welcome notice is
// swiped away. The channel grid's 社区消息 cell counts a notice that comes while the grid shows (a
// dissolved group's, and the administrator's mute).
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/GroupWorld.h"

namespace zorva::journeys {
namespace {

class GroupNoticesJourney : public Journey {
 protected:
  void expectCountedWhileTheGridShows(servicepeer::GroupWorld::EventKind event, std::string_view deed,
                                      std::string_view notice);
};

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

// The group's administrator does something while the channel grid shows: its 社区消息 cell and the
// channel tab's badge count the notice at once, and the notices list holds it.
void GroupNoticesJourney::expectCountedWhileTheGridShows(servicepeer::GroupWorld::EventKind event, std::string_view deed,
                                                        std::string_view notice) {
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
  // Whatever the login brought is in before the count is read that the new notice must raise by one.
  ASSERT_TRUE(receiveWorldSends());
  const int before = communityBadge(cellTexts("社区消息"));
  world().group().fire(event);
  ASSERT_TRUE(waitForWorld(deed));
  ASSERT_TRUE(waitUntil([&] { return tabBadge("语音社区") == std::to_string(before + 1); }, "the tab counts the notice"))
      << "before: " << before << "\n" << screenTexts();
  ASSERT_TRUE(waitUntil([&] { return communityBadge(cellTexts("社区消息")) == before + 1; }, "the cell counts the notice"))
      << "before: " << before << "\n" << screenTexts();
  ASSERT_TRUE(tapImage("icon_yuyin_xiaoxi.png"));
  ASSERT_TRUE(waitFor(notice, kDefaultLimit, true));
}

TEST_F(GroupNoticesJourney, TheChannelGridCountsANoticeThatComesWhileItShows) {
  // A dissolved group: the notice the home screen's listener hears of.
  expectCountedWhileTheGridShows(servicepeer::GroupWorld::EventKind::Dissolve, "group 3001: dissolved", "群已被管理员解散");
}

// A notice the group handlers store on their own (the administrator's mute, which no screen listens
// for) reaches the grid through the application's one refresh of the unread counts.
TEST_F(GroupNoticesJourney, AMuteNoticeWhileTheGridShowsCountsOnTheCellAndTheTab) {
  expectCountedWhileTheGridShows(servicepeer::GroupWorld::EventKind::Bar, "group 3001: sends barred", "你在该群被管理员禁言");
}

}  // namespace
}  // namespace zorva::journeys
