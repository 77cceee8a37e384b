// The channel-number search of the channel tab: the recordings entry's "new" mark after the
// followed recordings arrived, the search page's number pad with its 取消 key back to the grid, and
// the demonstration channel's short number typed on the pad and entered; the grid's count of the
// category before and after the room told its own count.
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/directorypeer/DirectoryPeer.h"
#include "tools/localpeers/EmbeddedWorld.h"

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
  // The count in the world's last record line holding the text (the number that ends the line).
  int lastCount(const std::string& text) {
    const auto deeds = world().deeds();
    for (auto line = deeds.rbegin(); line != deeds.rend(); ++line) {
      if (line->find(text) == std::string::npos) continue;
      const auto digits = line->find_last_not_of("0123456789");
      return digits + 1 < line->size() ? std::stoi(line->substr(digits + 1)) : -1;
    }
    return -1;
  }
};

TEST_F(ChannelSearchJourney, NumberPadCancelAndEnterByShortNumber) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  // The grid's first cell counts the people in the channels the world lists under 动听现场.
  const int hall = listed("语音大厅");
  const int category = hall + listed("午夜K歌房") + listed("原创音乐人");
  ASSERT_TRUE(waitFor(std::to_string(category) + "人"));
  // A first sign-in on this home: the followed users' recordings are all news to the account.
  ASSERT_TRUE(waitUntil([&] { return showsImage("icon_setting_topnew.png"); }, "the recordings entry's new mark"));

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

  // The room asked the service how many are in it, the user among them; back at the grid, the
  // category counts that instead of the directory's number.
  ASSERT_TRUE(waitForWorld("online count of 87001 told 10001: "));
  const int told = lastCount("online count of 87001 told 10001: ");
  ASSERT_GT(told, hall);
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("公屏"));
  if (!waitFor("输入频道号进入频道", std::chrono::seconds(2))) ASSERT_TRUE(back());  // the search page first
  ASSERT_TRUE(waitFor(std::to_string(category - hall + told) + "人"));
}

}  // namespace
}  // namespace zorva::journeys
