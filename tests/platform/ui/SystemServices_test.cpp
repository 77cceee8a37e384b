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
  void didFinishPickingImage(ImagePickerController&, std::shared_ptr<const Image> image) override {
    log.push_back("picked");
    picked = image->size();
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
