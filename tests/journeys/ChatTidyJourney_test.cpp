// A chat with 小红 kept tidy: her answer held until the copy button shows, copied and pasted into a
// message of one's own, which the world receives; one's own line swiped away; then the whole record
// cleared from the list's top, which asks first; a picture's preview left by its way back sends
// nothing.
#include <filesystem>

#include "platform/Files.h"
#include "platform/ui/SystemServices.h"
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class ChatTidyJourney : public Journey {};

TEST_F(ChatTidyJourney, CopyPasteDeleteALineAndClearTheRecord) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("小红"));
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(type("周末爬山"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("message to 1002: 周末爬山"));
  ASSERT_TRUE(waitFor("收到：周末爬山"));
  ASSERT_TRUE(tap("收到：周末爬山"));  // the keyboard away
  ASSERT_TRUE(waitFor("按住 说话"));

  // Her answer held: the copy button over it; its text goes into one's own next message.
  ASSERT_TRUE(copyLine("收到：周末爬山"));
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(paste());
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("message to 1002: 收到：周末爬山"));
  ASSERT_TRUE(waitFor("收到：收到：周末爬山"));
  ASSERT_TRUE(tap("收到：周末爬山"));  // the keyboard away
  ASSERT_TRUE(waitFor("按住 说话"));

  // One's own first line swiped away; the rest stays.
  ASSERT_TRUE(swipeToDelete("周末爬山"));
  ASSERT_TRUE(waitUntilGone("周末爬山"));
  EXPECT_TRUE(shows("收到：周末爬山"));

  // The whole record cleared from the list's top, after the question.
  ASSERT_TRUE(scrollBackUntilTappable("清空记录"));
  ASSERT_TRUE(tap("清空记录"));
  ASSERT_TRUE(waitFor("删除全部历史消息？"));
  ASSERT_TRUE(tap("删除"));
  ASSERT_TRUE(waitUntilGone("收到：周末爬山"));
  EXPECT_FALSE(shows("收到：收到：周末爬山"));
  EXPECT_FALSE(shows("清空记录"));

  // Opened again, the chat stays empty.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("小红"));
  ASSERT_TRUE(tap("小红"));
  ASSERT_TRUE(waitFor("按住 说话"));
  EXPECT_FALSE(shows("收到：周末爬山"));
  EXPECT_FALSE(shows("清空记录"));

  // A picture from the album looked at and given up: its preview's way back sends nothing.
  std::filesystem::copy_file(AppFolders::shared().art() / "demo_avatar.png", ui::PhotoAlbum::folder() / "hill.png");
  ASSERT_TRUE(tapImage("icon_conv_picture.png"));
  ASSERT_TRUE(tap("选择相册图片"));
  ASSERT_TRUE(tap("hill.png"));
  ASSERT_TRUE(waitFor("使用"));
  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitUntilGone("使用"));
  ASSERT_TRUE(waitFor("按住 说话"));
  EXPECT_FALSE(showsPicture());
  EXPECT_FALSE(shows("清空记录"));
}

}  // namespace
}  // namespace zorva::journeys
