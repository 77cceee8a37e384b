#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/support/ui/UiDriverInput.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

// The smiley picker's page control: dot i shows the "current" image when i is the current page.
class ImageDots : public PageControl {
 public:
  using PageControl::PageControl;
  std::shared_ptr<const Image> current = Image::fromBitmap(Bitmap(6, 6));
  std::shared_ptr<const Image> other = Image::fromBitmap(Bitmap(6, 6));

 protected:
  void updateDots() override {
    PageControl::updateDots();
    for (std::size_t i = 0; i < subviews().size(); ++i) {
      if (auto* dot = dynamic_cast<ImageView*>(subviews()[i].get())) {
        dot->setImage(static_cast<int>(i) == currentPage() ? current : other);
      }
    }
  }
};

// The picker's page tracking: page = floor((x - width / 2) / width) + 1 on every scroll.
struct PageTracker : ScrollViewDelegate {
  PageControl* dots = nullptr;
  void scrollViewDidScroll(ScrollView& v) override {
    const double w = v.frame().size.width;
    dots->setCurrentPage(static_cast<int>(std::floor((v.contentOffset().x - w / 2) / w)) + 1);
  }
};

class PageControlTest : public test::UiFixture {
 protected:
  PageControlTest() {
    pages->setContentSize(Size{640, 216});
    pages->pagingEnabled = true;
    dots->setNumberOfPages(2);
    tracker->dots = dots.get();
    pages->setDelegate(tracker);
    window->addSubview(pages);
    window->addSubview(dots);
  }
  std::shared_ptr<ScrollView> pages = std::make_shared<ScrollView>(Rect::make(0, 244, 320, 216));
  std::shared_ptr<ImageDots> dots = std::make_shared<ImageDots>(Rect::make(0, 440, 320, 20));
  std::shared_ptr<PageTracker> tracker = std::make_shared<PageTracker>();
  UiInput input{driver, app()};
};

TEST_F(PageControlTest, SwipingPastHalfAPageMovesTheCurrentDot) {
  struct Case {
    double startX;
    double dragX;
    int page;
  };
  const Case cases[] = {{0, -150, 0}, {0, -170, 1}, {320, 100, 1}, {320, 200, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startX << " by " << c.dragX);
    pages->setContentOffset(Point{c.startX, 0});
    input.drag(*pages, Point{c.dragX, 0});
    seconds(1);
    EXPECT_EQ(dots->currentPage(), c.page);
    const auto shown = dots->dots();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[static_cast<std::size_t>(c.page)]->image(), dots->current);
    EXPECT_EQ(shown[static_cast<std::size_t>(1 - c.page)]->image(), dots->other);
  }
}

TEST_F(PageControlTest, TappingASideTurnsOnePageAndSendsValueChanged) {
  int changes = 0;
  dots->addAction([&](Control&) { ++changes; }, ControlEvent::ValueChanged);
  driver.tapAt({250, 450});
  EXPECT_EQ(dots->currentPage(), 1);
  EXPECT_EQ(dots->dots()[1]->image(), dots->current);
  driver.tapAt({250, 450});  // already the last page
  EXPECT_EQ(changes, 1);
  driver.tapAt({60, 450});
  EXPECT_EQ(dots->currentPage(), 0);
  EXPECT_EQ(changes, 2);
  dots->setNumberOfPages(3);
  EXPECT_EQ(dots->dots().size(), 3u);
  dots->setCurrentPage(7);
  EXPECT_EQ(dots->currentPage(), 2);
  dots->hidesForSinglePage = true;
  dots->setNumberOfPages(1);
  dots->layoutIfNeeded();
  EXPECT_TRUE(dots->hidden());
  dots->setNumberOfPages(2);
  dots->layoutIfNeeded();
  EXPECT_FALSE(dots->hidden());
}

}  // namespace
}  // namespace zorva::ui
