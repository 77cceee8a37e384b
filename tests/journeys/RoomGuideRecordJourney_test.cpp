// The recording guide of an account's first room: its 马上录音 takes the road of the room menu's
// 录音分享: the guide goes, the room's record panel opens over the room and records at once, with its
// clock and the seconds the channel kept from before; closing the panel leaves the room as it was.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class RoomGuideRecordJourney : public Journey {};

TEST_F(RoomGuideRecordJourney, TheGuidesRecordButtonOpensTheRecordPanel) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tap("动听现场"));
  ASSERT_TRUE(waitFor("语音大厅"));
  ASSERT_TRUE(tap("语音大厅"));
  ASSERT_TRUE(waitForWorld("channel 87001 joined by 10001"));
  ASSERT_TRUE(waitFor("公屏"));
  // The guide tells where recording is, and offers to record now.
  ASSERT_TRUE(waitFor("频道里的声音也能录下来", kDefaultLimit, true));
  ASSERT_TRUE(shows("知道了"));
  ASSERT_TRUE(tap("马上录音"));
  ASSERT_TRUE(waitUntil([&] { return !shows("频道里的声音也能录下来", true); }, "the guide closed"));
  EXPECT_FALSE(shows("知道了"));

  // The record panel over the room, recording at once.
  ASSERT_TRUE(waitFor("频道录音"));
  ASSERT_TRUE(waitFor("正在录音"));
  ASSERT_TRUE(waitFor("停止录音"));
  ASSERT_TRUE(waitFor("我们帮您预录了", kDefaultLimit, true));  // the seconds the channel kept
  ASSERT_TRUE(waitUntil([&] { return shows("00:", true); }, "the panel's clock"));

  // Closed: the panel is taken away and the room shows its public text again.
  ASSERT_TRUE(tap("关闭"));
  ASSERT_TRUE(waitUntilGone("频道录音"));
  ASSERT_TRUE(waitUntil([&] { return !heldInWindow("频道录音"); }, "the recording panel taken away"));
  EXPECT_FALSE(shows("正在录音"));
  ASSERT_TRUE(waitFor("公屏"));
  EXPECT_FALSE(shows("马上录音")) << "the guide stays closed";
}

}  // namespace
}  // namespace zorva::journeys
