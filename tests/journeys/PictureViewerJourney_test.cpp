// A chat's picture over the whole window: 小明 answers the first text with a picture, a tap on it
// opens the viewer, "保存" puts the whole picture into the album as the world drew it, "返回"
// goes back to the chat.
#include <cstdint>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/SystemServices.h"
#include "tests/journeys/Journey.h"
#include "tools/servicepeer/ChatMediaServer.h"
#include "tools/servicepeer/ChatWorld.h"

namespace zorva::journeys {
namespace {

class PictureViewerJourney : public Journey {};

TEST_F(PictureViewerJourney, OpenSaveAndLeaveTheBuddysPicture) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(openFriendGroupUntil("小明"));  // his friend group opens
  ASSERT_TRUE(tap("小明"));
  ASSERT_TRUE(waitUntilTappable("按住 说话"));
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(type("发张照片"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("message to 1001: 发张照片"));
  // His answer and his picture come, the picture fetched from the world's media server. With the
  // keyboard up the list shows little more than the picture, so the answer above it is looked for
  // once a first tap on the messages has put the keyboard away.
  ASSERT_TRUE(waitUntil([&] { return showsPicture(); }, "小明's picture in the chat"));
  ASSERT_TRUE(tapPicture());
  ASSERT_TRUE(waitUntilTappable("按住 说话"));
  ASSERT_TRUE(waitFor("收到：发张照片", kDefaultLimit, true));
  // With the keyboard away, a tap on the picture opens it.
  ASSERT_TRUE(tapPicture());
  ASSERT_TRUE(waitUntilTappable("保存"));
  ASSERT_TRUE(waitUntilTappable("返回"));

  ASSERT_TRUE(ui::PhotoAlbum::pictures().empty());
  ASSERT_TRUE(tap("保存"));
  ASSERT_TRUE(waitFor("保存图片成功"));
  // The album holds the whole picture, pixel for pixel as the world made it.
  const auto pictures = ui::PhotoAlbum::pictures();
  ASSERT_EQ(pictures.size(), 1u);
  const auto saved = ui::Bitmap::load(pictures.front());
  const std::string sent = servicepeer::sunsetPng(servicepeer::ChatWorld::kPictureWidth, servicepeer::ChatWorld::kPictureHeight);
  const auto drawn = ui::Bitmap::decode({reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size()});
  ASSERT_TRUE(saved && drawn);
  ASSERT_EQ(saved->width(), drawn->width());
  ASSERT_EQ(saved->height(), drawn->height());
  int differing = 0;
  for (int y = 0; y < drawn->height(); ++y)
    for (int x = 0; x < drawn->width(); ++x) differing += saved->pixel(x, y) != drawn->pixel(x, y);
  EXPECT_EQ(differing, 0) << "pixels of the saved picture differ from the world's";

  ASSERT_TRUE(tap("返回"));
  ASSERT_TRUE(waitUntilTappable("按住 说话"));
  ASSERT_TRUE(waitUntilGone("保存"));
  EXPECT_TRUE(shows("收到：发张照片", true));
}

}  // namespace
}  // namespace zorva::journeys
