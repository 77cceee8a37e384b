// Draws each widget to a PNG when ZORVA_WIDGET_PICTURES names a folder, for a look by eye; and
// checks that the drawing shows the toast's dark box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui/qt/Renderer.h"
#include "tests/platform/ui/UiFixture.h"
#include "widgets/AlertWindow.h"
#include "widgets/EGORefreshTableHeaderView.h"
#include "widgets/SmileIconViewController.h"
#include "widgets/SplashView.h"
#include "widgets/UserLevel.h"
#include "widgets/WaitingViewController.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva::ui::test {
namespace {

class WidgetPictures : public UiFixture {
 protected:
  void save(View& view, const std::string& name) {
    const char* folder = std::getenv("ZORVA_WIDGET_PICTURES");
    if (!folder) return;
    renderView(view, 2, clock->now()).savePng(std::filesystem::path(folder) / (name + ".png"));
  }
};

TEST_F(WidgetPictures, ToastAndLoadingView) {
  auto toast = std::make_shared<AlertWindow>();
  toast->showOK("保存成功，这是一条比较长的提示文字");
  seconds(0.3);
  const Bitmap picture = renderView(*window, 1, clock->now());
  // The box's middle is dark; outside it the window's white shows.
  const auto red = [&](int x, int y) { return picture.pixel(x, y) >> 24; };
  EXPECT_LT(red(100, 170), 128u);
  EXPECT_GT(red(40, 40), 230u);
  save(*window, "toast");
  toast->removeSelf();

  auto splash = std::make_shared<SplashView>(Rect::make(0, 0, 320, 400));
  window->addSubview(splash);
  save(*window, "splash");
}

TEST_F(WidgetPictures, LevelBadge) {
  zorva::test::TempDir logs;
  zorva::test::LogTrap trap{logs.path()};
  auto badge = std::make_shared<UserLevelUIView>(Rect::make(0, 0, 200, 20));
  badge->setExp(2600);  // level 102: one crown, two shields, one diamond, two leaves
  const Bitmap picture = renderView(*badge, 1, clock->now());
  // The first icon is drawn where the row starts, over the white background.
  const int x = badge->userLevelImageStartX() + 8;
  EXPECT_NE(picture.pixel(x, 8), picture.pixel(195, 8));
  save(*badge, "level");
}

TEST_F(WidgetPictures, PulledRefreshHeader) {
  auto scroll = std::make_shared<ScrollView>(Rect::make(0, 0, 320, 480));
  scroll->setContentSize(Size{320, 1000});
  auto header = std::make_shared<EGORefreshTableHeaderView>(Rect::make(0, -460, 320, 460));
  scroll->addSubview(header);
  window->addSubview(scroll);
  scroll->beginDrag();
  scroll->setContentOffset(Point{0, -80});
  header->egoRefreshScrollViewDidScroll(*scroll);
  seconds(0.3);
  ASSERT_EQ(header->state(), EGORefreshTableHeaderView::Pulling);
  const Bitmap picture = renderView(*window, 1, clock->now());
  // The status text is drawn in the pulled-in strip, 39 points above the content's top.
  bool dark = false;
  for (int x = 100; x < 220 && !dark; ++x)
    for (int y = 80 - 39; y < 80 - 19 && !dark; ++y) dark = (picture.pixel(x, y) >> 24) < 128;
  EXPECT_TRUE(dark);
  save(*window, "refresh");
  scroll->endDrag(Point{});
}

TEST_F(WidgetPictures, SmileyPickerBothPages) {
  auto picker = SmileIconViewController::create();
  window->addSubview(picker);
  const Bitmap first = renderView(*picker, 1, clock->now());
  save(*picker, "smiley-page0");
  picker->scrollView().setContentOffset(Point{320, 0});
  const Bitmap second = renderView(*picker, 1, clock->now());
  save(*picker, "smiley-page1");
  // Page 1 has one smiley in its fourth row; page 0 has seven there.
  const Rect lastRowSecond = SmileIconPage::iconRect(27);
  const auto at = [](const Bitmap& b, Rect r) { return b.pixel(static_cast<int>(r.origin.x) + 16, static_cast<int>(r.origin.y) + 16); };
  EXPECT_NE(at(first, lastRowSecond), at(second, lastRowSecond));
}

TEST_F(WidgetPictures, WaitOverlay) {
  auto overlay = std::make_shared<WaitingViewController>();
  overlay->text = "正在上传相片";
  overlay->timeoutInterval = 10;
  window->addSubview(overlay->viewPtr());
  const Bitmap picture = renderView(*window, 1, clock->now());
  // The dark box in the middle, the dimmed screen around it.
  EXPECT_LT(picture.pixel(100, 290) >> 24, 100u);
  EXPECT_GT(picture.pixel(20, 20) >> 24, 150u);
  save(*window, "waiting");
  overlay->close();
}

}  // namespace
}  // namespace zorva::ui::test
