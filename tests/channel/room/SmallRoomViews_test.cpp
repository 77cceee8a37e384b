// The two small views the channel screens share: the one-colour line and the channel logo's
// default picture.
#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "channel/room/SubChannelListView.h"
#include "channel/room/TextMessageView.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::channel {
namespace {

class SmallRoomViewsTest : public ui::test::UiFixture {};

TEST_F(SmallRoomViewsTest, AOneLineViewFillsItsWholeBoundsWithItsColour) {
  const ui::Color grey = ui::Color::rgb255(226, 228, 234);
  OneLineView line(ui::Rect::make(5, 41, 320, 1), grey);
  ui::Canvas canvas;
  line.drawContent(canvas);
  bool filled = false;
  for (const auto& op : canvas.ops()) {
    if (const auto* fill = std::get_if<ui::draw::FillRect>(&op))
      filled = filled || (fill->rect == ui::Rect::make(0, 0, 320, 1) && fill->color == grey);
  }
  EXPECT_TRUE(filled);
}

TEST_F(SmallRoomViewsTest, TheSubChannelRowsSeparatorsAreOneLineViews) {
  SubChannelCellView row(ui::Rect::make(0, 0, 320, 42), SubChannelRow{}, {});
  EXPECT_NE(dynamic_cast<OneLineView*>(row.oneLineView.get()), nullptr);
  EXPECT_NE(dynamic_cast<OneLineView*>(row.leftOneLineView.get()), nullptr);
}

TEST_F(SmallRoomViewsTest, ALogoWithoutAnAddressShowsTheDefaultPictureItWasGiven) {
  auto logo = std::make_shared<ZorvaImageView>(ui::Rect::make(0, 0, 40, 40), nullptr);
  logo->setNewDefaultImage("icon_channel_close.png");
  logo->setNewImageUrl("");
  EXPECT_EQ(logo->defaultImageName, "icon_channel_close.png") << "a default already set is kept";
  ASSERT_NE(logo->imageView, nullptr);
  EXPECT_EQ(logo->imageView->image(), ui::Image::named("icon_channel_close.png"));

  auto plain = std::make_shared<ZorvaImageView>(ui::Rect::make(0, 0, 40, 40), nullptr);
  plain->setNewImageUrl("");
  EXPECT_EQ(plain->defaultImageName, ZorvaImageView::kDefaultPicture);
}

}  // namespace
}  // namespace zorva::channel
