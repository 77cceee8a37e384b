// The room's recording panel: a take of the channel stopped and its publish step left for later,
// after which the panel offers a new take on its button; the new take is begun, and the panel closed
// while it records (the take thrown away, the room as it was).
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class ChannelTakeJourney : public Journey {};

TEST_F(ChannelTakeJourney, ATakeIsLeftForLaterAndTheNextClosedWhileItRecords) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheHallSignedIn());

  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  ASSERT_TRUE(tap("录音分享"));
  ASSERT_TRUE(waitFor("频道录音"));
  ASSERT_TRUE(waitFor("正在录音"));
  rest(std::chrono::seconds(6));
  ASSERT_TRUE(tap("停止录音"));
  ASSERT_TRUE(waitFor("发布录音"));
  // Not now: back in the room, the panel offers the next take.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("发布录音"));
  ASSERT_TRUE(waitFor("开始录音"));
  EXPECT_FALSE(shows("正在录音"));

  ASSERT_TRUE(tap("开始录音"));
  ASSERT_TRUE(waitFor("正在录音"));
  ASSERT_TRUE(waitFor("停止录音"));
  // Closed while it records: the panel goes, the room stays.
  ASSERT_TRUE(tap("关闭"));
  ASSERT_TRUE(waitUntilGone("频道录音"));
  EXPECT_FALSE(shows("正在录音"));
  ASSERT_TRUE(waitFor("公屏"));
}

}  // namespace
}  // namespace zorva::journeys
