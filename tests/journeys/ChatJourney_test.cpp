// A chat with a buddy of the demo account, her unread line counted on the buddy tab and her name in
// the chat's header: a text and a smiley answered; a camera's photo stored sideways from the album
// (the picker shows it, can be cancelled, takes a tap) sent standing upright and answered; a voice note held for two seconds, sent and
// answered with one, which a tap plays. Each reaches the world; her line read, the tab and the
// window's title count what is left.
#include <algorithm>
#include <filesystem>

#include "platform/Files.h"
#include "platform/ui/BitmapOps.h"
#include "platform/ui/SystemServices.h"
#include "tests/journeys/Journey.h"
#include "tests/support/TaggedJpeg.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::journeys {
namespace {

class ChatJourney : public Journey {};

TEST_F(ChatJourney, TextSmileyPictureAndVoiceNote) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  // 小红's unread line and 李四's two: the buddy tab counts them.
  ASSERT_TRUE(waitUntil([&] { return tabBadge("我的好友") == "3"; }, "the buddy tab's badge of three unread lines"));
  ASSERT_TRUE(tap("小红"));  // a recent contact, with her unread line
  ASSERT_TRUE(waitFor("按住 说话"));
  // The chat's header names her.
  EXPECT_NE(screenTitle().find("小红"), std::string::npos) << "the chat's header reads \"" << screenTitle() << "\"";

  // A text, answered.
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(type("今晚见"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("message to 1002: 今晚见"));
  ASSERT_TRUE(waitFor("收到：今晚见", kDefaultLimit, true));
  // A smiley from the picker.
  ASSERT_TRUE(tapImage("icon_conv_smiley.png"));
  ASSERT_TRUE(tapImage("{wx.png"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("message to 1002: "));
  ASSERT_TRUE(waitUntil([&] { return countShown("收到：", true) >= 2; }, "the smiley's answer"));

  // A photo from the album, stored 400 × 200 as the camera held it and tagged to be turned a quarter
  // clockwise, its stored left side red: the picker shows it, can be left without one, and takes a
  // tap on it.
  const auto photo = zorva::test::taggedJpeg(zorva::test::leftQuarterRed(400, 200), 6);
  ASSERT_TRUE(photo);
  ASSERT_TRUE(files::writeAtomically(ui::PhotoAlbum::folder() / "beach.jpg", *photo));
  ASSERT_TRUE(tap("收到：今晚见"));  // the keyboard away
  ASSERT_TRUE(tapImage("icon_conv_picture.png"));
  ASSERT_TRUE(tap("选择相册图片"));
  ASSERT_TRUE(waitFor("beach.jpg"));
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitUntilGone("beach.jpg"));
  ASSERT_TRUE(tapImage("icon_conv_picture.png"));
  ASSERT_TRUE(tap("选择相册图片"));
  ASSERT_TRUE(waitFor("beach.jpg"));
  ASSERT_TRUE(tap("beach.jpg"));
  // The preview: "使用" sends it; the world's user answers a picture.
  ASSERT_TRUE(waitFor("使用"));
  ASSERT_TRUE(tap("使用"));
  ASSERT_TRUE(waitForWorld("message to 1002: "));
  ASSERT_TRUE(waitFor("收到你的图片了"));
  // The world received it standing: 200 wide, 400 high, the red side on top.
  const auto sentName = world().chatMedia()->firstUploadEndingWith(".jpg");
  ASSERT_TRUE(sentName);
  const auto sent = world().chatMedia()->get(*sentName);
  ASSERT_TRUE(sent);
  const auto upright = ui::decodeOriented({reinterpret_cast<const std::uint8_t*>(sent->data()), sent->size()});
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->pixels.width(), 200);
  EXPECT_EQ(upright->pixels.height(), 400);
  EXPECT_LT((upright->pixels.pixel(100, 20) >> 16) & 0xFF, 80u) << "the red side on top";
  EXPECT_GT((upright->pixels.pixel(100, 380) >> 16) & 0xFF, 200u) << "the white side below";

  // A voice note held for two seconds, sent, and answered with one.
  // A tap on the messages puts the keyboard away and brings the talk button back.
  ASSERT_TRUE(tap("收到你的图片了"));
  ASSERT_TRUE(hold("按住 说话", std::chrono::seconds(2)));
  ASSERT_TRUE(waitForWorld("message to 1002: "));
  ASSERT_TRUE(waitFor("收到你的语音了"));  // the world has it
  ASSERT_TRUE(waitUntil([&] { return showsImage("icon_conv_unread_audio.png"); }, "the answer's voice note"));
  // A tap plays it: its unplayed mark goes. (Its end shows only in the drawn progress ring.)
  ASSERT_TRUE(tap("  00:08  "));
  ASSERT_TRUE(waitUntil([&] { return !showsImage("icon_conv_unread_audio.png"); }, "the voice note marked played"));

  // Back at the list, her row counts nothing unread (李四's two lines are still unread, and other
  // buddies write meanwhile): the tab keeps a count, and so does the window's title once the window
  // is minimized (the desktop's icon badge).
  ASSERT_TRUE(back());
  // Her row among the recent contacts, further down when others wrote since.
  ASSERT_TRUE(scrollUntil("小红"));
  ASSERT_TRUE(waitUntil([&] { return rowCountsNothingUnread("小红"); }, "小红's row without an unread count"));
  EXPECT_TRUE(isCount(tabBadge("我的好友"))) << "the buddy tab's badge reads \"" << tabBadge("我的好友") << "\"";
  EXPECT_EQ(windowTitle(), "zorva");
  minimizeWindow();
  ASSERT_TRUE(waitUntil([&] { return windowTitle().rfind("zorva (", 0) == 0 && windowTitle().back() == ')'; },
                        "the window's title counting the unread lines"));
  restoreWindow();
}

}  // namespace
}  // namespace zorva::journeys
