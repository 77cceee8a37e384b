#include "platform/ui/SystemServices.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/support/ui/UiDriverInput.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

namespace zorva::ui {
namespace {

// A chat screen that lets the person send a picture: camera when there is one, else the library.
struct PictureSender : ViewController, ImagePickerDelegate, MessageComposeDelegate {
  std::vector<std::string> log;
  Size picked{};
  std::shared_ptr<const Image> pickedImage;
  void didFinishPickingImage(ImagePickerController&, std::shared_ptr<const Image> image) override {
    log.push_back("picked");
    picked = image->size();
    pickedImage = image;
    dismissModalViewControllerAnimated(true);
  }
  void imagePickerControllerDidCancel(ImagePickerController&) override {
    log.push_back("cancelled");
    dismissModalViewControllerAnimated(true);
  }
  void didFinishWithResult(MessageComposeViewController&, MessageComposeResult result) override {
    log.push_back("composer " + std::to_string(static_cast<int>(result)));
  }
};

class DesktopServices : public test::UiFixture {
 protected:
  DesktopServices() {
    AppFolders::setShared(std::make_shared<AppFolders>(home.path(), home.path() / "data"));
    window->setRootViewController(screen);
  }
  ~DesktopServices() override { AppFolders::setShared(nullptr); }
  zorva::test::TempDir home;
  std::shared_ptr<PictureSender> screen = std::make_shared<PictureSender>();
  UiInput input{driver, app()};
};

TEST_F(DesktopServices, ThePickerFlowWithoutACamera) {
  Bitmap picture(30, 20);
  picture.fill(0x336699FF);
  const auto saved = PhotoAlbum::save(picture);
  ASSERT_TRUE(saved);
  ASSERT_TRUE(std::filesystem::exists(*saved));
  EXPECT_EQ(saved->parent_path(), AppFolders::shared().documents() / "Photos");

  EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
  struct Case {
    const char* name;
    bool choose;
    std::vector<std::string> log;
  };
  for (const Case& c : {Case{"cancel", false, {"cancelled"}}, Case{"pick", true, {"picked"}}}) {
    SCOPED_TRACE(c.name);
    screen->log.clear();
    auto picker = std::make_shared<ImagePickerController>();
    EXPECT_FALSE(picker->setSourceType(ImagePickerSourceType::Camera));
    EXPECT_EQ(picker->sourceType(), ImagePickerSourceType::PhotoLibrary);
    picker->setDelegate(screen);
    screen->presentModalViewController(picker, true);
    driver.settle();
    ASSERT_EQ(picker->choices().size(), 1u);
    auto* table = dynamic_cast<TableView*>(picker->view().viewWithTag(ImagePickerController::kListTag));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(picker->view().viewWithTag(ImagePickerController::kEmptyTag)->hidden());
    if (c.choose) {
      ASSERT_TRUE(input.selectRow(*table, {0, 0}));
    } else {
      ASSERT_TRUE(driver.tap(*picker->view().viewWithTag(ImagePickerController::kCancelTag))) << driver.lastError();
    }
    seconds(1);
    EXPECT_EQ(screen->log, c.log);
    if (c.choose) {
      EXPECT_EQ(screen->picked, (Size{30, 20}));
    }
    EXPECT_EQ(driver.top(), screen.get());
  }
  auto picker = std::make_shared<ImagePickerController>();
  EXPECT_FALSE(picker->pick(home.path() / "nothing.png"));
}

// Pictures of any proportions: their thumbnails take one square, so the names line up.
TEST_F(DesktopServices, TheAlbumsNamesStartAtOnePlaceWhateverThePicturesShape) {
  for (const auto& [width, height] : {std::pair{200, 40}, std::pair{30, 300}, std::pair{10, 10}}) {
    Bitmap picture(width, height);
    picture.fill(0x336699FF);
    ASSERT_TRUE(PhotoAlbum::save(picture));
  }
  auto picker = std::make_shared<ImagePickerController>();
  picker->setDelegate(screen);
  screen->presentModalViewController(picker, false);
  driver.settle();
  auto* table = dynamic_cast<TableView*>(picker->view().viewWithTag(ImagePickerController::kListTag));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->numberOfRowsInSection(0), 3);
  std::set<double> nameStarts, thumbnailWidths;
  for (int row = 0; row < 3; ++row) {
    auto* cell = table->cellForRowAtIndexPath({0, row});
    ASSERT_NE(cell, nullptr) << row;
    cell->layoutIfNeeded();
    EXPECT_FALSE(cell->textLabel()->text().empty());
    nameStarts.insert(cell->textLabel()->frame().minX());
    thumbnailWidths.insert(cell->imageView()->frame().size.width);
  }
  EXPECT_EQ(nameStarts.size(), 1u);
  EXPECT_EQ(thumbnailWidths, std::set<double>{ImagePickerController::kThumbnailSide});
}

// A picture whose every column (wide) or row (tall) has its own colour, so a square's place shows.
Bitmap striped(int width, int height) {
  Bitmap picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.setPixel(x, y, (static_cast<std::uint32_t>(width >= height ? x : y) << 8) | 0xFF);
  return picture;
}

TEST(SquareClip, TheLargestSquareSlidesAlongTheLongSideAndStaysInside) {
  struct Case {
    int width, height, offset;
    int firstStripe;  // the stripe at the square's start
  };
  for (const Case c : {Case{200, 100, 0, 0}, Case{200, 100, 50, 50}, Case{200, 100, 100, 100}, Case{200, 100, 500, 100},
                       Case{200, 100, -20, 0}, Case{60, 150, 30, 30}, Case{60, 150, 200, 90}, Case{80, 80, 10, 0}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.offset));
    const auto square = ImagePickerController::squareClip(striped(c.width, c.height), c.offset);
    const int side = std::min(c.width, c.height);
    ASSERT_EQ(square.width(), side);
    ASSERT_EQ(square.height(), side);
    EXPECT_EQ(square.pixel(0, 0) >> 8, static_cast<std::uint32_t>(c.firstStripe));
    const int last = c.width >= c.height ? square.pixel(side - 1, 0) >> 8 : square.pixel(0, side - 1) >> 8;
    EXPECT_EQ(last, c.firstStripe + side - 1);
  }
}

// With editing on, a picked picture is clipped first: the square starts centred, the finger moves
// it, "重选" goes back to the list and "选取" hands over the square.
TEST_F(DesktopServices, AnEditingPickerHandsOverTheSquareThePersonFramed) {
  ASSERT_TRUE(PhotoAlbum::save(striped(240, 120)));
  auto picker = std::make_shared<ImagePickerController>();
  picker->allowsEditing = true;
  picker->setDelegate(screen);
  screen->presentModalViewController(picker, false);
  driver.settle();
  auto* table = dynamic_cast<TableView*>(picker->view().viewWithTag(ImagePickerController::kListTag));
  ASSERT_NE(table, nullptr);

  ASSERT_TRUE(input.selectRow(*table, {0, 0}));
  driver.settle();
  EXPECT_TRUE(screen->log.empty());
  ASSERT_TRUE(picker->clipping());
  EXPECT_EQ(picker->clipOffset(), 60);
  auto* page = picker->view().viewWithTag(ImagePickerController::kClipPageTag);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->hidden());
  // 重选: back to the list, nothing picked.
  ASSERT_TRUE(driver.tap(*driver.byText("重选"))) << driver.lastError();
  EXPECT_FALSE(picker->clipping());
  EXPECT_TRUE(page->hidden());
  EXPECT_TRUE(screen->log.empty());

  ASSERT_TRUE(input.selectRow(*table, {0, 0}));
  driver.settle();
  auto* frame = picker->view().viewWithTag(ImagePickerController::kClipFrameTag);
  ASSERT_NE(frame, nullptr);
  // The picture shows 320 points wide for its 240 pixels: the frame covers its 120-pixel square.
  EXPECT_NEAR(frame->frame().size.width, 160, 0.5);
  // Dragged far to the left: the square stops at the picture's edge.
  driver.pan(*frame, Point{-200, 0});
  driver.settle();
  EXPECT_EQ(picker->clipOffset(), 0);
  driver.pan(*frame, Point{40, 0});
  driver.settle();
  EXPECT_EQ(picker->clipOffset(), 30);
  ASSERT_TRUE(driver.tap(*driver.byText("选取"))) << driver.lastError();
  EXPECT_EQ(screen->log, std::vector<std::string>{"picked"});
  EXPECT_EQ(screen->picked, (Size{120, 120}));
  ASSERT_TRUE(screen->pickedImage);
  EXPECT_EQ(screen->pickedImage->bitmap().pixel(0, 0) >> 8, 30u);
  EXPECT_FALSE(picker->clipping());
}

TEST_F(DesktopServices, DesktopServicesSayWhatTheyCannotDo) {
  EXPECT_FALSE(MessageComposeViewController::canSendText());
  auto composer = std::make_shared<MessageComposeViewController>();
  composer->setDelegate(screen);
  composer->finish(MessageComposeResult::Cancelled);
  EXPECT_EQ(screen->log, (std::vector<std::string>{"composer 0"}));
  ProximitySensor::setMonitoringEnabled(true);
  EXPECT_FALSE(ProximitySensor::monitoringEnabled());
  Pasteboard::general().setString("复制的文字 😀");
  EXPECT_EQ(Pasteboard::general().string(), "复制的文字 😀");
}

}  // namespace
}  // namespace zorva::ui
