// The own recordings (我的录音) on a fresh home, with the service's list of them held back: the page
// first tells that nothing is shared yet, and its 现场秀一段 opens the perform panel over the page;
// once the service's list arrives, the user's published recordings show on the page as it stands.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::journeys {
namespace {

// The recordings request of one owner's published list.
constexpr std::int32_t kOwnersListRequest = 51;

class OwnRecordingsJourney : public Journey {
 protected:
  void letTheListGo() { world().peers().recordings().holdAnswers(kOwnersListRequest, false); }
};

TEST_F(OwnRecordingsJourney, NothingSharedYetThePerformPanelThenTheRowsArrive) {
  startProgram(Start{.worldBefore = [](localpeers::EmbeddedWorld& world) {
    world.peers().recordings().holdAnswers(kOwnersListRequest, true);
  }});
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tapImage("icon_yuyin_huiyin.png"));
  ASSERT_TRUE(tap("我的录音"));
  ASSERT_TRUE(waitForWorld("recordings answer 51 held for 10001"));
  ASSERT_TRUE(waitFor("你还没有任何分享哦"));
  ASSERT_TRUE(shows("频道内录制"));

  // The orange words open the perform panel over the page; 取消 closes it.
  ASSERT_TRUE(tap("现场秀一段"));
  ASSERT_TRUE(waitFor("开始表演"));
  ASSERT_TRUE(waitFor("现场秀一段，最长5分钟"));
  ASSERT_TRUE(shows("00:00"));
  ASSERT_TRUE(waitUntilTappable("取消"));  // the curtains have opened
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitUntilGone("开始表演"));
  ASSERT_TRUE(waitFor("你还没有任何分享哦"));

  // The service's list arrives while the page shows: its rows come without leaving the page.
  letTheListGo();
  ASSERT_TRUE(waitFor("[流行] 晚风"));
  ASSERT_TRUE(waitFor("[流行] 月亮代表我的心"));
  EXPECT_FALSE(shows("你还没有任何分享哦"));
  EXPECT_TRUE(shows("我的录音"));
  EXPECT_FALSE(shows("小城故事", true)) << "another publisher's recording in the own list";
}

}  // namespace
}  // namespace zorva::journeys
