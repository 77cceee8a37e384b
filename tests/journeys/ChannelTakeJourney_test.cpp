// The room's recording panel: a take of the channel stopped and its publish step left for later,
// after which the panel offers a new take on its button; the new take is begun, and the panel closed
// while it records: the panel is taken away, the room is as it was, and the local recordings hold
// the first take only.
#include <cstdlib>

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
  // Closed while it records: the panel fades and is taken away, the room stays.
  ASSERT_TRUE(tap("关闭"));
  ASSERT_TRUE(waitUntilGone("频道录音"));
  ASSERT_TRUE(waitUntil([&] { return !heldInWindow("频道录音"); }, "the recording panel taken away"));
  EXPECT_FALSE(shows("正在录音"));
  EXPECT_FALSE(shows("停止录音"));
  ASSERT_TRUE(waitFor("公屏"));

  // The take under way was thrown away: the own recordings tell of the one left for later only.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("[8701]语音大厅"));  // the channel bar: the room is left open behind it
  ASSERT_TRUE(back());
  // Back on the grid, its first row at the top; the channel bar lies over its foot, and the
  // recommended channels below are a scroll away.
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  ASSERT_TRUE(scrollUntil("推荐频道"));
  ASSERT_TRUE(scrollBackUntilTappable("voz"));
  ASSERT_TRUE(tapImage("icon_yuyin_huiyin.png"));
  ASSERT_TRUE(tap("我的录音"));
  ASSERT_TRUE(waitFor("还有1条录音未发布，点此查看"));
  ASSERT_TRUE(tap("还有1条录音未发布，点此查看"));
  ASSERT_TRUE(waitFor("本地录音"));
  // Its row: the take of six seconds and more (what the panel took before its close ran shorter).
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const auto& text : rowTexts("我的录音"))
          if (text.rfind("00:", 0) == 0 && std::atoi(text.c_str() + 3) >= 6) return true;
        return false;
      },
      "the kept take's row with its length"));
}

}  // namespace
}  // namespace zorva::journeys
