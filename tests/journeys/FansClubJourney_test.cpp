// The channel rows after a channel is left, and the basketball fans' club: the demonstration
// channel found by its number on the search screen, entered and left by the room's menu; searched
// again, its result no longer says the user is listening; then the fans' club from the sports cell's game list, its room named
// as the service names it, with its sub-channels (the play-fill one kept out of sight) and its
// members, the channel face asked once; left from the channel bar, it is a row of the channels
// visited lately with its name, its number and its count.
#include <algorithm>

#include "protocol/envelope/ZProto.pb.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::journeys {
namespace {

class FansClubJourney : public Journey {
 protected:
  std::size_t received(int uri) { return world().peers().service().receivedCount(uri); }
  // Whether the row showing `row` holds a text that holds `text`.
  bool rowHoldsPart(std::string_view row, std::string_view text) const {
    for (const auto& shown : rowTexts(row)) {
      if (shown.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(FansClubJourney, SearchRowAfterLeavingTheClubRoomWithItsListsAndItsRecentRow) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));

  // The demonstration channel by its number on the search screen; entered from the result and left
  // by the menu.
  ASSERT_TRUE(tap("查找"));
  ASSERT_TRUE(waitFor("频道号搜索"));
  ASSERT_TRUE(type("8701"));
  ASSERT_TRUE(waitFor("语音大厅")) << screenTexts();
  ASSERT_TRUE(tap("语音大厅"));
  ASSERT_TRUE(waitForWorld("channel 87001 joined by 10001"));
  ASSERT_TRUE(waitFor("公屏"));
  if (waitFor("知道了", std::chrono::seconds(2))) {
    ASSERT_TRUE(tap("知道了"));  // the first room's guide
  }
  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  const auto quits = received(pb::ZProto_TypeQuitSessionReq);
  ASSERT_TRUE(tap("退出频道"));
  ASSERT_TRUE(waitUntil([&] { return received(pb::ZProto_TypeQuitSessionReq) > quits; }, "the service told of the leave"));
  // The room put the search away. Searched again, the result is the channel, no longer the one the
  // user listens to.
  ASSERT_TRUE(waitUntilGone("频道号搜索"));
  ASSERT_TRUE(tap("查找"));
  ASSERT_TRUE(waitFor("频道号搜索"));
  ASSERT_TRUE(type("8701"));
  ASSERT_TRUE(waitFor("语音大厅"));
  ASSERT_TRUE(waitUntilGone("正在收听...")) << screenTexts();
  ASSERT_TRUE(rowHoldsPart("语音大厅", "8701"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("频道号搜索"));
  ASSERT_TRUE(waitFor("输入频道号进入频道"));

  // The fans' club from the game list.
  ASSERT_TRUE(tap("劲爆体育"));
  ASSERT_TRUE(waitFor("球迷俱乐部"));
  const auto faces = received(pb::ZProto_TypeSessionFaceReq);
  ASSERT_TRUE(tap("球迷俱乐部"));
  ASSERT_TRUE(waitForWorld("channel 31673686 joined by 10001 at 929903519"));
  ASSERT_TRUE(waitFor("猛龙飞鹰球迷会")) << screenTexts();  // the title the service gives the club
  EXPECT_TRUE(shows("球迷俱乐部"));                         // in the id line
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(waitFor("球迷大厅")) << screenTexts();
  EXPECT_TRUE(shows("战术讨论"));
  EXPECT_FALSE(shows("垫场节目")) << "the play-fill sub-channel the game list names stays hidden";
  EXPECT_FALSE(shows("正在获取更新..."));
  // The lobby the user sits in counts its people: the three fans and the user, as its member list.
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto texts = rowTexts("球迷大厅");
        return std::find(texts.begin(), texts.end(), "4") != texts.end();
      },
      "球迷大厅 counting 4"))
      << screenTexts();
  ASSERT_TRUE(tap("成员"));
  ASSERT_TRUE(waitFor("老猛龙")) << screenTexts();
  EXPECT_TRUE(shows("飞鹰小迷妹"));
  EXPECT_FALSE(shows("正在获取更新..."));
  // Opening the room asked for its face at the load and again at its first appearance (the member
  // list has been answered since).
  EXPECT_EQ(received(pb::ZProto_TypeSessionFaceReq), faces + 2);

  // Left from the channel bar; the channels visited lately list the club by its name and count.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("老猛龙"));
  ASSERT_TRUE(tapImage("icon_channel_close.png"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  ASSERT_TRUE(tapImage("icon_channel_zjll.png"));
  ASSERT_TRUE(waitFor("猛龙飞鹰球迷会")) << screenTexts();
  ASSERT_TRUE(rowHoldsPart("猛龙飞鹰球迷会", "8802"));
  ASSERT_TRUE(waitUntil([&] { return rowHoldsPart("猛龙飞鹰球迷会", "在线: "); }, "the club's count in its row"));
  ASSERT_TRUE(waitFor("语音大厅"));  // the demonstration channel was visited as well
}

}  // namespace
}  // namespace zorva::journeys
