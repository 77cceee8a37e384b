// The buddy list's search: pinyin initials find 张三 among the eight buddies, a spelling finds 李四,
// whom a swipe on his row removes at the service, the cancel button brings the friend groups back;
// 张三's chat from a search result: a text reaches him, and the animated picture he answers with
// plays, its colours as the world drew them, and opens over the whole window when tapped.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "tests/journeys/Journey.h"
#include "tools/servicepeer/ChatWorld.h"

namespace zorva::journeys {
namespace {

class BuddySearchJourney : public Journey {};

TEST_F(BuddySearchJourney, FindZhangSanByPinyinThenHisAnimatedPicture) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(waitFor("在8个好友中查找"));
  // The initials: only 张三 is listed, with his signature.
  ASSERT_TRUE(typeInto("在8个好友中查找", "zs"));
  ASSERT_TRUE(waitFor("张三"));
  ASSERT_TRUE(waitUntilGone("王五"));
  EXPECT_FALSE(shows("李四"));
  EXPECT_FALSE(shows("我的Z友 (", true)) << "the friend groups show beside the search result";
  const auto row = rowTexts("张三");
  EXPECT_NE(std::find(row.begin(), row.end(), "努力工作中"), row.end()) << ::testing::PrintToString(row);
  // A spelling in full finds 李四 alone; a swipe across his row offers "删除", which removes him
  // from the buddies at the service; the cancel button ends the search.
  ASSERT_TRUE(replaceIn("zs", "lisi"));
  ASSERT_TRUE(waitFor("李四"));
  ASSERT_TRUE(waitUntilGone("张三"));
  // The list redraws when a buddy's presence changes, which folds an offered "删除" away again (also
  // while the finger is on it: that tap does nothing, and the service hears of no removal): a person
  // then swipes once more.
  bool removed = false;
  for (int swipe = 0; swipe < 5 && !removed; ++swipe) {
    ASSERT_TRUE(swipeLeft("李四"));
    removed = waitFor("删除", std::chrono::seconds(3)) && tap("删除") &&
              waitForWorld("buddy 1005 removed", std::chrono::seconds(15));
  }
  ASSERT_TRUE(removed) << "no swipe across 李四's row offered \"删除\" long enough to tap it";
  ASSERT_TRUE(waitUntilGone("李四"));
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitFor("我的Z友 (", kDefaultLimit, true));
  ASSERT_TRUE(waitFor("在7个好友中查找"));

  // His chat from a search result.
  ASSERT_TRUE(typeInto("在7个好友中查找", "zhangs"));
  ASSERT_TRUE(waitUntilGone("王五"));
  ASSERT_TRUE(tap("张三"));
  ASSERT_TRUE(waitUntilTappable("按住 说话"));  // the chat is in, the list's keyboard gone
  EXPECT_NE(screenTitle().find("张三"), std::string::npos) << "the chat's header reads \"" << screenTitle() << "\"";
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(type("在吗"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("message to 1004: 在吗"));
  ASSERT_TRUE(waitFor("收到：在吗", kDefaultLimit, true));
  // His animated picture arrives and plays: it shows each of the world's colours in turn.
  ASSERT_TRUE(waitForWorld("animated picture sent by 1004"));
  for (const std::uint32_t colour : servicepeer::ChatWorld::kAnimationColours) {
    ASSERT_TRUE(waitUntil([&] { return animatedPictureColour() == std::optional<std::uint32_t>(colour); },
                          "the animated picture to show the colour " + std::to_string(colour)));
  }
  // A tap puts the keyboard away; the next opens the picture, as an ordinary one does.
  ASSERT_TRUE(tap("收到：在吗", true));
  ASSERT_TRUE(waitUntilTappable("按住 说话"));
  ASSERT_TRUE(tapPicture());
  ASSERT_TRUE(waitUntilTappable("保存"));
  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitUntilTappable("按住 说话"));
}

}  // namespace
}  // namespace zorva::journeys
