// A recording played while the person sits in a room: the room's voice is muted while it plays, and
// once the recording has played to its end the room is heard again, without any stop pressed.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class RoomAfterRecordingJourney : public Journey {};

TEST_F(RoomAfterRecordingJourney, TheRoomIsHeardAgainWhenARecordingHasPlayedToItsEnd) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheHallSignedIn());
  ASSERT_TRUE(waitFor("小雨"));
  ASSERT_TRUE(waitUntil([&] { return voicesHeard() > 0; }, "the room's voice on the sound device"));

  // The room stays open behind the channel bar; the latest recordings of the channel tab.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("[8701]语音大厅"));
  ASSERT_TRUE(back());
  // Back on the grid, its first row at the top; the channel bar lies over its foot, and the
  // recommended channels below are a scroll away.
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  ASSERT_TRUE(scrollUntil("推荐频道"));
  ASSERT_TRUE(scrollBackUntilTappable("voz"));
  ASSERT_TRUE(tapImage("icon_yuyin_huiyin.png"));
  ASSERT_TRUE(tap("最新录音"));
  ASSERT_TRUE(waitFor("[经典] 童年"));
  ASSERT_TRUE(tapImageInRowOf("icon_huiyin_maipian.png", "[经典] 童年"));
  ASSERT_TRUE(waitFor("/00:09", kDefaultLimit, true));
  ASSERT_TRUE(waitUntil([&] { return !shows("/00:09", true); }, "the end of the play"));

  // Played to its end: the room's voice reaches the sound device again.
  const auto heard = voicesHeard();
  ASSERT_TRUE(waitUntil([&] { return voicesHeard() > heard; }, "the room heard again after the recording"));
  EXPECT_TRUE(shows("00:09")) << "the row shows the recording's length again";
}

}  // namespace
}  // namespace zorva::journeys
