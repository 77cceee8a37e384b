// A take recorded in a voice channel from the room's menu, named, filed under a tag and published
// (the service has it under the tag, and the own list shows "[tag] title"): the user lands on
// his own recordings with the upload as their first row, the service has the take, and the way back
// leads to the channel tab, from whose channel bar the room is as it was.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class ChannelPublishJourney : public Journey {};

TEST_F(ChannelPublishJourney, ATakeOfTheChannelIsPublishedAndThePanelSaysSo) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tap("动听现场"));
  ASSERT_TRUE(waitFor("语音大厅"));
  ASSERT_TRUE(tap("语音大厅"));
  ASSERT_TRUE(waitFor("公屏"));
  ASSERT_TRUE(tap("知道了"));  // the recording guide of an account's first room
  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  ASSERT_TRUE(tap("录音分享"));
  ASSERT_TRUE(waitFor("停止录音"));
  rest(std::chrono::seconds(7));
  ASSERT_TRUE(tap("停止录音"));
  ASSERT_TRUE(waitFor("发布录音"));
  ASSERT_TRUE(typeInto("给录音起个名字", "频道里的歌"));
  ASSERT_TRUE(pressReturn());
  // Filed under one of the service's tags.
  ASSERT_TRUE(waitUntilTappable("民谣"));
  ASSERT_TRUE(tap("民谣"));
  // The upload waits until the banner of the upload under way has been read.
  holdUploads();
  ASSERT_TRUE(tap("发布"));
  ASSERT_TRUE(waitFor("1条录音上传中，点此查看"));
  releaseUploads();
  ASSERT_TRUE(waitForWorld("published by 10001: [民谣] 频道里的歌"));
  ASSERT_TRUE(waitFor("[民谣] 频道里的歌"));
  // The recordings page leads back to the channel tab, the room behind the channel bar.
  ASSERT_TRUE(back());
  ASSERT_TRUE(tap("[8701]语音大厅"));
  ASSERT_TRUE(waitFor("公屏"));
  // The record panel went with the take: the room is as it was.
  EXPECT_FALSE(shows("频道录音"));
}

}  // namespace
}  // namespace zorva::journeys
