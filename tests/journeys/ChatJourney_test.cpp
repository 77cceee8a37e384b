// A chat with a buddy of the demo account: a text and a smiley answered; a picture from the album
// (the picker shows it, can be cancelled, takes a tap) sent and answered; a voice note held for two
// seconds, sent and answered with one, which a tap plays.
#include <filesystem>

#include "platform/Files.h"
#include "platform/ui/SystemServices.h"
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class ChatJourney : public Journey {};

TEST_F(ChatJourney, TextSmileyPictureAndVoiceNote) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("小红"));  // a recent contact, with her unread line
  ASSERT_TRUE(waitFor("按住 说话"));

  // A text, answered.
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(type("今晚见"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitFor("收到：今晚见", kDefaultLimit, true));
  // A smiley from the picker.
  ASSERT_TRUE(tapImage("icon_conv_smiley.png"));
  ASSERT_TRUE(tapImage("{wx.png"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitUntil([&] { return countShown("收到：", true) >= 2; }, "the smiley's answer"));

  // A picture from the album: the picker shows the album's picture, can be left without one, and
  // takes a tap on it.
  std::filesystem::copy_file(AppFolders::shared().art() / "demo_avatar.png", ui::PhotoAlbum::folder() / "beach.png");
  ASSERT_TRUE(tap("收到：今晚见"));  // the keyboard away
  ASSERT_TRUE(tapImage("icon_conv_picture.png"));
  ASSERT_TRUE(tap("选择相册图片"));
  ASSERT_TRUE(waitFor("beach.png"));
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitUntilGone("beach.png"));
  ASSERT_TRUE(tapImage("icon_conv_picture.png"));
  ASSERT_TRUE(tap("选择相册图片"));
  ASSERT_TRUE(waitFor("beach.png"));
  ASSERT_TRUE(tap("beach.png"));
  // The preview: "使用" sends it; the world's user answers a picture.
  ASSERT_TRUE(waitFor("使用"));
  ASSERT_TRUE(tap("使用"));
  ASSERT_TRUE(waitFor("收到你的图片了", std::chrono::seconds(15)));

  // A voice note held for two seconds, sent, and answered with one.
  // A tap on the messages puts the keyboard away and brings the talk button back. (Esc puts it away
  // too but leaves the messages' cover up, which then takes the next tap.)
  ASSERT_TRUE(tap("收到：今晚见"));
  ASSERT_TRUE(hold("按住 说话", std::chrono::seconds(2)));
  ASSERT_TRUE(waitFor("收到你的语音了"));  // the world has it
  ASSERT_TRUE(waitUntil([&] { return showsImage("icon_conv_unread_audio.png"); }, "the answer's voice note"));
  // A tap plays it: its unplayed mark goes. (Its end shows only in the drawn progress ring.)
  ASSERT_TRUE(tap("  00:08  "));
  ASSERT_TRUE(waitUntil([&] { return !showsImage("icon_conv_unread_audio.png"); }, "the voice note marked played"));
}

}  // namespace
}  // namespace zorva::journeys
