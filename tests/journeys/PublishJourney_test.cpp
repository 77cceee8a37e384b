// A take performed on the recordings page's own tab (after one finished at once, which the panel
// refuses as too short): saved, named and published from the publish screen with the keyboard still
// up, which lands on the own list with the upload under way as its first row (the perform panel
// closes instead of coming back as if nothing had happened), then shown there once published, its
// card showing the performer's photo, and played from the copy kept of it; the latest list, seen
// before the take, shows it first.
#include <algorithm>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"
#include "tools/servicepeer/RecordingsWorld.h"

namespace zorva::journeys {
namespace {

class PublishJourney : public Journey {};

TEST_F(PublishJourney, ATakeIsPerformedPublishedAndPlayedFromTheKeptCopy) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tapImage("icon_yuyin_huiyin.png"));
  // The latest list as it is before the take: the world's newest first.
  ASSERT_TRUE(tap("最新录音"));
  ASSERT_TRUE(waitFor("童年", kDefaultLimit, true));
  ASSERT_TRUE(tap("我的录音"));
  ASSERT_TRUE(tapImage("bg_huiyin_top_by"));  // the microphone button of the title bar
  ASSERT_TRUE(waitUntilTappable("开始表演"));
  // A take finished at once is too short: the panel says so and is ready for the next.
  ASSERT_TRUE(tap("开始表演"));
  ASSERT_TRUE(waitFor("完成"));
  ASSERT_TRUE(tap("完成"));
  ASSERT_TRUE(waitFor("录音时间太短了"));
  EXPECT_FALSE(shows("发布录音"));
  ASSERT_TRUE(waitUntilTappable("开始表演"));
  ASSERT_TRUE(tap("开始表演"));
  ASSERT_TRUE(waitFor("完成"));
  rest(std::chrono::seconds(7));
  ASSERT_TRUE(tap("完成"));
  ASSERT_TRUE(waitFor("发布录音"));
  EXPECT_FALSE(shows("保存录音失败"));
  ASSERT_TRUE(typeInto("给录音起个名字", "夜里的歌"));
  // With the keyboard still up, 试听 and 发布 are in sight and take a tap.
  ASSERT_TRUE(waitUntilTappable("试听"));
  ASSERT_TRUE(waitUntilTappable("发布"));
  // The upload waits until the banner of the upload under way has been read.
  holdUploads();
  ASSERT_TRUE(tap("发布"));
  // The user lands on his own recordings, where the upload under way is the first row.
  ASSERT_TRUE(waitFor("1条录音上传中，点此查看"));
  EXPECT_FALSE(shows("发布录音"));
  releaseUploads();
  // The perform panel has done its work and does not come back; the service has the take.
  ASSERT_TRUE(waitUntilGone("开始表演"));
  ASSERT_TRUE(waitForWorld("published by 10001: 夜里的歌"));
  // The own list shows it as published, in place of the upload's row.
  ASSERT_TRUE(waitFor("夜里的歌", kDefaultLimit, true));
  ASSERT_TRUE(waitUntilGone("1条录音上传中，点此查看"));
  EXPECT_FALSE(shows("开始表演"));
  // Its card shows the performer's photo, which the world named for it and serves.
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto images = rowImages("夜里的歌");
        return !images.empty() && std::find(images.begin(), images.end(), "icon_huiyin_maipian.png") == images.end();
      },
      "the performer's photo on the take's card"));
  EXPECT_GT(world().chatMedia()->downloads(servicepeer::RecordingsWorld::singerPhotoName(10001)), 0);
  ASSERT_TRUE(tapImageInRowOf("icon_huiyin_listplay.png", "夜里的歌"));  // the play mark over the card
  // It plays from the kept copy (its address ends in ".rec", which only that copy can play).
  ASSERT_TRUE(waitUntil([&] { return shows("加载中...") || shows("/00:07", true); }, "the take playing"));
  // The row counts the time played of the kept copy.
  ASSERT_TRUE(waitUntil([&] { return shows("00:01/00:0", true) || shows("00:02/00:0", true); }, "the play counted"));
  EXPECT_FALSE(shows("无效的音频URL"));

  // The latest list leads with the take the world now holds as its newest.
  ASSERT_TRUE(tap("最新录音"));
  ASSERT_TRUE(waitFor("夜里的歌", kDefaultLimit, true));
}

}  // namespace
}  // namespace zorva::journeys
