// The channel-number search of the channel tab: the recordings entry's "new" mark after the
// followed recordings arrived and its end once they were seen, the search page's number pad with its
// 取消 key back to the grid, and the demonstration channel's short number typed on the pad and
// entered; the grid's first cell counting the people of its category as the world's lists give them;
// a number typed in the grid's bar taken along to the search page.
#include <algorithm>
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/directorypeer/DirectoryPeer.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::journeys {
namespace {

class ChannelSearchJourney : public Journey {
 protected:
  // The people the directory's lists give a channel of the world.
  static int listed(const std::string& name) {
    for (const auto& channel : directorypeer::DirectoryPeer::channels())
      if (channel.nick == name) return static_cast<int>(channel.users);
    return -1;
  }
};

TEST_F(ChannelSearchJourney, NumberPadCancelAndEnterByShortNumber) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  // The grid's first cell counts the people in the channels the world lists under 动听现场.
  const int category = listed("语音大厅") + listed("午夜K歌房") + listed("原创音乐人");
  ASSERT_TRUE(waitFor(std::to_string(category) + "人"));
  // A first sign-in on this home: the followed users' recordings are all news to the account.
  ASSERT_TRUE(waitUntil([&] { return showsImage("icon_setting_topnew.png"); }, "the recordings entry's new mark"));
  // Seen on the recordings page's followed tab, they are news no longer: back at the grid the mark is gone.
  ASSERT_TRUE(tapImage("icon_yuyin_huiyin.png"));
  ASSERT_TRUE(tap("我的收听"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  ASSERT_TRUE(waitUntil([&] { return !showsImage("icon_setting_topnew.png"); }, "the recordings entry without its new mark"));

  // The search page: digits only, on the number pad; its empty key reads 取消 and goes back.
  ASSERT_TRUE(tap("查找"));
  ASSERT_TRUE(waitFor("频道号搜索"));
  ASSERT_TRUE(waitFor("9"));  // the pad's keys
  ASSERT_FALSE(shows("q")) << "the letter keys instead of the number pad";
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitUntilGone("频道号搜索"));
  ASSERT_TRUE(waitFor("输入频道号进入频道"));

  // Again, and the demonstration channel by its short number: listed as typed, entered with 进入.
  ASSERT_TRUE(tap("查找"));
  ASSERT_TRUE(waitFor("频道号搜索"));
  for (const char* key : {"8", "7", "0", "1"}) ASSERT_TRUE(tap(key));
  ASSERT_TRUE(waitFor("8701", kDefaultLimit, true));
  ASSERT_TRUE(tap("进入"));
  ASSERT_TRUE(waitForWorld("channel 87001 joined by 10001"));
  ASSERT_TRUE(waitFor("公屏"));
}

// A number typed in the grid's bar: 查找 takes the number along to the search page, which lists its
// matches and enters it with 进入.
TEST_F(ChannelSearchJourney, TheGridsNumberGoesAlongToTheSearch) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(typeInto("输入频道号进入频道", "8701"));
  ASSERT_TRUE(waitFor("进入"));
  ASSERT_TRUE(pressEscape());  // the keys put away, the number still in the field
  EXPECT_TRUE(shows("8701"));

  ASSERT_TRUE(tap("查找"));
  ASSERT_TRUE(waitFor("频道号搜索"));
  ASSERT_TRUE(waitFor("语音大厅")) << "the number's match listed";
  ASSERT_TRUE(waitFor("进入"));
  ASSERT_TRUE(tap("进入"));
  ASSERT_TRUE(waitForWorld("channel 87001 joined by 10001"));
  ASSERT_TRUE(waitFor("公屏"));
  ASSERT_TRUE(waitFor("知道了"));
  ASSERT_TRUE(tap("知道了"));  // the recording guide of an account's first room
  // Back at the grid, the number that was used is gone from its bar.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("[8701]语音大厅"));
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  EXPECT_FALSE(showsInFront("8701")) << screenTexts();  // the room left open behind names it too
}

// The grid bar's button follows the text alone: with the keys put away and a number in the field it
// still reads 进入 and enters the channel.
TEST_F(ChannelSearchJourney, TheGridsBarEntersATypedNumberWithTheKeysAway) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(typeInto("输入频道号进入频道", "8701"));
  ASSERT_TRUE(waitFor("进入"));
  ASSERT_TRUE(pressEscape());
  EXPECT_TRUE(shows("8701"));
  EXPECT_FALSE(shows("取消"));
  ASSERT_TRUE(tap("进入"));
  ASSERT_TRUE(waitForWorld("channel 87001 joined by 10001"));
  ASSERT_TRUE(waitFor("公屏"));
  // Back at the grid, the number that was used is gone from its bar.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("[8701]语音大厅"));
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  EXPECT_FALSE(showsInFront("8701")) << screenTexts();  // the room left open behind names it too
}

// A number past the largest channel number names no channel: 进入 in the grid's bar and on the
// search page says so, and the person reads it after the keys have gone.
TEST_F(ChannelSearchJourney, ANumberPastTheLargestChannelSaysThereIsNoSuchChannel) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(typeInto("输入频道号进入频道", "2417483448"));
  ASSERT_TRUE(tap("进入"));
  ASSERT_TRUE(waitFor("频道不存在"));
  ASSERT_TRUE(waitUntilGone("频道不存在"));

  ASSERT_TRUE(tap("查找"));
  ASSERT_TRUE(waitFor("频道号搜索"));
  ASSERT_TRUE(waitFor("进入"));
  ASSERT_TRUE(tap("进入"));
  ASSERT_TRUE(waitFor("频道不存在"));
  const auto received = world().peers().service().received();
  EXPECT_TRUE(std::none_of(received.begin(), received.end(), [](const pb::ZProto& envelope) {
    return envelope.uri() == pb::ZProto_TypeJoinSessionReq;
  })) << "nothing joined";
}

}  // namespace
}  // namespace zorva::journeys
