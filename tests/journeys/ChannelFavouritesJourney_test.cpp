// The user's own channels: the demo account opens "我的频道" on the channel tab and reads the
// channels the world keeps for it, the guild channels first and then the favourite that is not
// one of them, once the world has answered the client's list requests, each with the count of
// people the service tells for it; and a recommended row below the grid joins its channel.
#include <algorithm>

#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class ChannelFavouritesJourney : public Journey {};

TEST_F(ChannelFavouritesJourney, MyChannelsListsTheAccountsGuildAndFavouriteChannels) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tap("我的频道"));
  // The page asks the service for the account's lists.
  ASSERT_TRUE(waitForWorld("favourite channels of 10001 sent: 2"));
  ASSERT_TRUE(waitForWorld("guild channels of 10001 sent: 2"));
  ASSERT_TRUE(waitFor("深夜电台")) << screenTexts();  // a guild channel
  ASSERT_TRUE(waitFor("午夜K歌房")) << screenTexts();                          // a favourite
  // The demonstration channel is both: one row.
  EXPECT_EQ(countShown("语音大厅"), 1) << screenTexts();
  // Each row asks the service how many are in its channel now and shows the answer in place of the
  // directory's older count (21).
  ASSERT_TRUE(waitForWorld("online count of 87006 told 10001: 23"));
  ASSERT_TRUE(waitUntil([&] {
    const auto texts = rowTexts("深夜电台");
    return std::find(texts.begin(), texts.end(), "在线: 23") != texts.end();
  }, "the guild channel's count"));
  EXPECT_FALSE(shows("你还没有加入或收藏频道"));
  // A row joins its channel.
  ASSERT_TRUE(tap("深夜电台"));
  ASSERT_TRUE(waitFor("公屏")) << screenTexts();
}

// The grid's recommended rows below its cells: a row joins its channel.
TEST_F(ChannelFavouritesJourney, ARecommendedRowBelowTheGridJoinsItsChannel) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(waitFor("动听现场"));
  ASSERT_TRUE(scrollToAndTap("午夜K歌房")) << screenTexts();
  // The room of that channel: its number on its head, and the service told of the entry.
  ASSERT_TRUE(waitFor("公屏")) << screenTexts();
  EXPECT_TRUE(shows("8704")) << screenTexts();
  ASSERT_TRUE(waitForWorld("statistic sjzorvachanin from 10001"));
}

}  // namespace
}  // namespace zorva::journeys
