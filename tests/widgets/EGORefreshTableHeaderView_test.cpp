// The pull-to-refresh header's states, triggers and insets, driven by a scroll view's offsets.
#include <gtest/gtest.h>

#include <memory>

#include "tests/platform/ui/UiFixture.h"
#include "widgets/EGORefreshTableHeaderView.h"

namespace zorva::ui::test {
namespace {

struct Owner : EGORefreshTableHeaderDelegate {
  void egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&) override { ++triggers; }
  bool egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView&) override { return loading; }
  int triggers = 0;
  bool loading = false;
};

// An owner that keeps a last-update time.
struct DatedOwner : Owner {
  bool egoRefreshTableHeaderProvidesLastUpdated() const override { return true; }
  std::optional<std::chrono::system_clock::time_point> egoRefreshTableHeaderDataSourceLastUpdated(
      EGORefreshTableHeaderView&) override {
    ++datesAsked;
    return std::chrono::system_clock::time_point{};
  }
  int datesAsked = 0;
};

class RefreshTest : public UiFixture {
 protected:
  RefreshTest() {
    scroll->setContentSize(Size{320, contentHeight});
    window->addSubview(scroll);
    header->setDelegate(owner);
  }
  // A drag to offset y, then (optionally) letting go there.
  void dragTo(double y) {
    if (!scroll->isDragging()) scroll->beginDrag();
    scroll->setContentOffset(Point{0, y});
    header->egoRefreshScrollViewDidScroll(*scroll);
  }
  void release() {
    header->egoRefreshScrollViewDidEndDragging(*scroll);
    scroll->endDrag(Point{});
  }
  static constexpr double viewHeight = 400;
  double contentHeight = 1000;
  std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect::make(0, 0, 320, viewHeight));
  std::shared_ptr<EGORefreshTableHeaderView> header =
      std::make_shared<EGORefreshTableHeaderView>(Rect::make(0, -460, 320, 460));
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_F(RefreshTest, StartsNormalWithThePullText) {
  EXPECT_EQ(header->state(), EGORefreshTableHeaderView::Normal);
  EXPECT_EQ(header->statusLabel().text(), "下拉更新...");
  EXPECT_TRUE(header->lastUpdatedLabel().hidden());
  EXPECT_FALSE(header->arrow().hidden());
  EXPECT_EQ(header->arrow().frame().origin.y, 460 - 40);
}

// The last-updated text is fixed and shown only for an owner that keeps a time; the time itself is
// never asked for, and an owner that keeps none answers none.
TEST_F(RefreshTest, TheLastUpdatedTextGoesByWhetherTheOwnerKeepsATime) {
  auto dated = std::make_shared<DatedOwner>();
  struct Case {
    const char* name;
    std::shared_ptr<Owner> delegate;
    std::string text;
  };
  const Case cases[] = {{"keeps a time", dated, "刷新子频道"}, {"keeps none", owner, ""}, {"no owner", nullptr, ""}};
  for (const auto& c : cases) {
    header->setDelegate(c.delegate);
    header->refreshLastUpdatedDate();
    EXPECT_EQ(header->lastUpdatedLabel().text(), c.text) << c.name;
    header->setState(EGORefreshTableHeaderView::Pulling);
    header->setState(EGORefreshTableHeaderView::Normal);
    EXPECT_EQ(header->lastUpdatedLabel().text(), c.text) << c.name;
  }
  EXPECT_EQ(dated->datesAsked, 0);
  EXPECT_FALSE(owner->egoRefreshTableHeaderDataSourceLastUpdated(*header));
}

TEST_F(RefreshTest, ReleaseTriggersFromSixtyFivePointsUp) {
  struct Case {
    double y;
    bool bottom;
    int triggers;
    EdgeInsets inset;
    int state;  // after letting go
  } cases[] = {
      {-65, false, 1, {60, 0, 0, 0}, EGORefreshTableHeaderView::Loading},
      {-64.9, false, 0, {}, EGORefreshTableHeaderView::Normal},
      {-120, false, 1, {60, 0, 0, 0}, EGORefreshTableHeaderView::Loading},
      // Past the bottom with bottom refresh off: the release text shows, letting go does nothing.
      {1000 - 400 + 65, false, 0, {}, EGORefreshTableHeaderView::Pulling},
      {1000 - 400 + 65, true, 1, {0, 0, 60, 0}, EGORefreshTableHeaderView::Loading},
      {1000 - 400 + 64.9, true, 0, {}, EGORefreshTableHeaderView::Normal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    owner->triggers = 0;
    header->mRefeshWhenBottomBuncing = c.bottom;
    header->setState(EGORefreshTableHeaderView::Normal);
    scroll->setContentInset(EdgeInsets{});
    dragTo(c.y);
    release();
    EXPECT_EQ(owner->triggers, c.triggers);
    EXPECT_EQ(scroll->contentInset(), c.inset);
    EXPECT_EQ(header->state(), c.state);
    if (c.triggers) {
      EXPECT_EQ(header->statusLabel().text(), "正在获取更新...");
      EXPECT_TRUE(header->activity().isAnimating());
      EXPECT_TRUE(header->arrow().hidden());
    }
    header->egoRefreshScrollViewDataSourceDidFinishedLoading(*scroll);
    EXPECT_EQ(scroll->contentInset(), EdgeInsets{});
    EXPECT_EQ(header->state(), EGORefreshTableHeaderView::Normal);
    seconds(0.5);
  }
}

TEST_F(RefreshTest, PullingShowsReleaseAndPullingBackShowsPullAgain) {
  struct Step {
    double y;
    int state;
    const char* text;
  } steps[] = {{-30, 1, "下拉更新..."}, {-66, 0, "松开获取更新..."}, {-70, 0, "松开获取更新..."},
               {-40, 1, "下拉更新..."}, {-66, 0, "松开获取更新..."}, {10, 0, "松开获取更新..."}};
  header->mTextReleaseToUpdate = "松开获取更新...";
  for (const Step& s : steps) {
    dragTo(s.y);
    EXPECT_EQ(header->state(), s.state) << s.y;
    EXPECT_EQ(header->statusLabel().text(), s.text) << s.y;
  }
  seconds(0.2);
  EXPECT_EQ(header->arrow().transform().d, 1);  // turned to 2π: pointing up
}

// Past the bottom the status turns to release whether the list loads more from there or not;
// only letting go there needs the bottom refresh.
TEST_F(RefreshTest, PastTheBottomShowsReleaseOnEveryListButTriggersOnlyWithBottomRefreshOn) {
  const double past = 1000 - 400 + 70;
  for (const bool bottom : {false, true}) {
    SCOPED_TRACE(bottom);
    owner->triggers = 0;
    header->mRefeshWhenBottomBuncing = bottom;
    header->setState(EGORefreshTableHeaderView::Normal);
    scroll->setContentInset(EdgeInsets{});
    dragTo(past);
    EXPECT_EQ(header->state(), EGORefreshTableHeaderView::Pulling);
    dragTo(1000 - 400 + 30);
    EXPECT_EQ(header->state(), EGORefreshTableHeaderView::Normal);
    dragTo(past);
    release();
    EXPECT_EQ(owner->triggers, bottom ? 1 : 0);
    EXPECT_EQ(scroll->contentInset(), bottom ? (EdgeInsets{0, 0, 60, 0}) : EdgeInsets{});
    header->egoRefreshScrollViewDataSourceDidFinishedLoading(*scroll);
    seconds(0.5);
  }
}

TEST_F(RefreshTest, InsetsFollowTheOffsetWhileLoading) {
  dragTo(-80);
  release();
  ASSERT_EQ(header->state(), EGORefreshTableHeaderView::Loading);
  struct Case {
    double y;
    EdgeInsets inset;
  } cases[] = {{-100, {60, 0, 0, 0}}, {-30, {30, 0, 0, 0}}, {0, {0, 0, 0, 0}}, {25, {0, 0, 60, 0}}};
  for (const Case& c : cases) {
    dragTo(c.y);
    EXPECT_EQ(scroll->contentInset(), c.inset) << c.y;
    EXPECT_EQ(header->state(), EGORefreshTableHeaderView::Loading);
  }
}

TEST_F(RefreshTest, ALoadingDelegateBlocksEveryChangeAndTrigger) {
  owner->loading = true;
  dragTo(-90);
  EXPECT_EQ(header->state(), EGORefreshTableHeaderView::Normal);
  release();
  EXPECT_EQ(owner->triggers, 0);
  header->setDelegate({});  // no delegate: counts as not loading, nobody to tell
  dragTo(-90);
  EXPECT_EQ(header->state(), EGORefreshTableHeaderView::Pulling);
}

TEST_F(RefreshTest, ShortContentMeetsTheBottomConditionAtAnyDownwardOffset) {
  scroll->setContentSize(Size{320, 300});  // 100 points shorter than the view
  header->mRefeshWhenBottomBuncing = true;
  dragTo(0);
  EXPECT_EQ(header->state(), EGORefreshTableHeaderView::Pulling);
  release();
  EXPECT_EQ(owner->triggers, 1);
  EXPECT_EQ(scroll->contentInset(), (EdgeInsets{0, 0, 60, 0}));
}

}  // namespace
}  // namespace zorva::ui::test
