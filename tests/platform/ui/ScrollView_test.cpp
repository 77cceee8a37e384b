#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "tests/support/ui/UiDriverInput.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

// Records the delegate's calls with the offset each saw.
struct ScrollRecorder : ScrollViewDelegate {
  std::vector<std::string> calls;
  View* zoomed = nullptr;
  std::function<void(ScrollView&)> onEndDragging;

  void add(const std::string& name) {
    if (calls.empty() || calls.back() != name || name != "scroll") calls.push_back(name);
  }
  void scrollViewDidScroll(ScrollView&) override { add("scroll"); }
  void scrollViewWillBeginDragging(ScrollView&) override { add("will-drag"); }
  void scrollViewDidEndDragging(ScrollView& v, bool decelerate) override {
    add(decelerate ? "end-drag(decelerate)" : "end-drag");
    if (onEndDragging) onEndDragging(v);
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { add("will-decelerate"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { add("end-decelerate"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { add("end-animation"); }
  View* viewForZoomingInScrollView(ScrollView&) override { return zoomed; }
};

class ScrollViewTest : public test::UiFixture {
 protected:
  ScrollViewTest() {
    scroll->setContentSize(Size{320, 1000});
    scroll->setDelegate(recorder);
    window->addSubview(scroll);
  }
  std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect::make(0, 20, 320, 400));
  std::shared_ptr<ScrollRecorder> recorder = std::make_shared<ScrollRecorder>();
  UiInput input{driver, app()};
};

TEST_F(ScrollViewTest, DelegateHearsTheToolkitsOrder) {
  struct Case {
    const char* name;
    double startY;
    double dragY;
    bool fling;
    std::vector<std::string> calls;
    double restingY;
  };
  const Case cases[] = {
      {"slow drag inside", 100, -50, false, {"will-drag", "scroll", "end-drag"}, 150},
      {"fling glides on", 100, -80, true,
       {"will-drag", "scroll", "end-drag(decelerate)", "will-decelerate", "scroll", "end-decelerate"}, -1},
      {"past the top bounces back", 0, 90, false,
       {"will-drag", "scroll", "end-drag(decelerate)", "will-decelerate", "scroll", "end-decelerate"}, 0},
      {"past the bottom bounces back", 600, -50, false,
       {"will-drag", "scroll", "end-drag(decelerate)", "will-decelerate", "scroll", "end-decelerate"}, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scroll->setContentOffset(Point{0, c.startY});
    recorder->calls.clear();
    ASSERT_TRUE(input.drag(*scroll, Point{0, c.dragY}, c.fling));
    if (c.calls.back() == "end-decelerate") {
      EXPECT_TRUE(scroll->isDecelerating());
    }
    seconds(ScrollView::DecelerationTime + 0.1);
    EXPECT_EQ(recorder->calls, c.calls);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isDecelerating());
    if (c.restingY >= 0) {
      EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.restingY);
    } else {
      EXPECT_GT(scroll->contentOffset().y, c.startY - c.dragY);  // glided further than the finger went
    }
  }
}

TEST_F(ScrollViewTest, TheIndicatorShowsOnlyWhileScrolling) {
  auto content = std::make_shared<View>(Rect::make(0, 0, 320, 1000));
  scroll->addSubview(content);
  ASSERT_TRUE(input.dragAndHold(*scroll, Point{0, -300}));
  ASSERT_EQ(scroll->subviews().size(), 2u);
  const View& indicator = *scroll->subviews().back();
  // 400 of 1000 points show: the indicator is 40% of the 396-point track, 300/600 of the way down it.
  EXPECT_NEAR(indicator.frame().size.height, 396 * 0.4, 1e-9);
  EXPECT_NEAR(indicator.frame().origin.y, 300 + 2 + (396 - 396 * 0.4) * 0.5, 1e-9);
  EXPECT_EQ(indicator.frame().origin.x, 320 - 3 - 2);
  input.release();
  EXPECT_EQ(scroll->subviews().size(), 1u) << "gone once the content rests";
  scroll->showsVerticalScrollIndicator = false;
  input.dragAndHold(*scroll, Point{0, 100});
  EXPECT_EQ(scroll->subviews().size(), 1u);
  input.release();
}

TEST_F(ScrollViewTest, WithoutBouncesADragStopsAtTheEdges) {
  scroll->bounces = false;
  input.drag(*scroll, Point{0, 120});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
  scroll->setContentOffset(Point{0, 550});
  input.drag(*scroll, Point{0, -200});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 600}));
}

// Content that shrinks under a view scrolled past its new end brings the view back to that end (to
// the top when it all fits); content that grows, or an offset above the top, stays where it is.
TEST_F(ScrollViewTest, ContentThatShrinksPastTheOffsetBringsTheViewToItsEnd) {
  struct Case {
    const char* name;
    Point before;
    Size content;
    Point after;
  };
  const Case cases[] = {
      {"shorter list", {0, 550}, {320, 700}, {0, 300}},
      {"everything fits", {0, 550}, {320, 100}, {0, 0}},
      {"longer list", {0, 550}, {320, 2000}, {0, 550}},
      {"still inside", {0, 100}, {320, 700}, {0, 100}},
      {"pulled above the top", {0, -60}, {320, 100}, {0, -60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scroll->setContentSize(Size{320, 1000});
    scroll->setContentOffset(c.before);
    scroll->setContentSize(c.content);
    EXPECT_EQ(scroll->contentOffset(), c.after);
  }
}

// A pull-to-refresh owner reads the offset when the drag ends: at -65 or above the top it opens a
// 60-point inset, and the content comes to rest against that inset instead of the top.
TEST_F(ScrollViewTest, PullToRefreshThresholdsReadTheReleaseOffset) {
  struct Case {
    double pull;
    bool triggers;
  };
  const Case cases[] = {{65, true}, {64.9, false}, {100, true}, {30, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pull);
    scroll->setContentInset({});
    scroll->setContentOffset({});
    bool triggered = false;
    recorder->onEndDragging = [&](ScrollView& v) {
      if (v.contentOffset().y <= -65) {
        triggered = true;
        Animator::shared().animate(AnimationOptions(0.2), [&] { v.setContentInset(EdgeInsets{60, 0, 0, 0}); });
      }
    };
    ASSERT_TRUE(input.dragAndHold(*scroll, Point{0, c.pull}));
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_NEAR(scroll->contentOffset().y, -c.pull, 1e-9);
    input.release();
    seconds(1);
    EXPECT_EQ(triggered, c.triggers);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.triggers ? -60 : 0);
  }
}

TEST_F(ScrollViewTest, PagingRestsOnPageBoundaries) {
  scroll->setContentSize(Size{320 * 3, 400});
  scroll->pagingEnabled = true;
  struct Case {
    double startX;
    double dragX;
    bool fling;
    double page;
  };
  const Case cases[] = {
      {0, -100, false, 0},     // less than half a page: back
      {0, -200, false, 1},     // more than half: on
      {320, -40, true, 2},     // a quick short flick turns the page
      {320, 40, true, 0},
      {640, -200, true, 2},    // the last page stays the last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startX << " by " << c.dragX);
    scroll->setContentOffset(Point{c.startX, 0});
    input.drag(*scroll, Point{c.dragX, 0}, c.fling);
    seconds(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, c.page * 320);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
  }
}

TEST_F(ScrollViewTest, ScrollRectToVisibleMovesTheLeast) {
  struct Case {
    Rect rect;
    double startY;
    double expectedY;
  };
  const Case cases[] = {
      {Rect::make(0, 100, 10, 50), 0, 0},        // already seen
      {Rect::make(0, 500, 10, 50), 0, 150},      // below: its bottom at the view's bottom
      {Rect::make(0, 50, 10, 50), 300, 50},      // above: its top at the view's top
      {Rect::make(0, 900, 10, 500), 0, 600},     // past the content: kept inside
      {Rect::make(0, 100, 10, 600), 0, 100},     // taller than the view: its top shows
  };
  for (const auto& c : cases) {
    scroll->setContentOffset(Point{0, c.startY});
    scroll->scrollRectToVisible(c.rect, false);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.expectedY) << c.rect.origin.y;
  }
}

TEST_F(ScrollViewTest, AnimatedOffsetAndInsetSetTheModelAtOnce) {
  scroll->setContentOffset(Point{0, 200}, true);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 200}));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"scroll"}));
  const auto halfway = scroll->presentation(clock->now() + std::chrono::milliseconds(150)).bounds.origin.y;
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 200);
  seconds(0.31);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"scroll", "end-animation"}));

  Animator::shared().animate(AnimationOptions(0.3), [&] { scroll->setContentInset(EdgeInsets{60, 0, 0, 0}); });
  EXPECT_EQ(scroll->contentInset().top, 60);
  EXPECT_EQ(scroll->minimumContentOffset(), (Point{0, -60}));
  EXPECT_TRUE(Animator::shared().isAnimating(*scroll));
}

TEST_F(ScrollViewTest, ADragThatStartsOnAButtonScrollsAndCancelsIt) {
  auto button = std::make_shared<Button>(Rect::make(0, 150, 320, 100));
  std::vector<std::string> events;
  button->addAction([&](Control&) { events.push_back("up-inside"); }, ControlEvent::TouchUpInside);
  button->addAction([&](Control&) { events.push_back("cancel"); }, ControlEvent::TouchCancel);
  scroll->addSubview(button);
  input.drag(*scroll, Point{0, -100});
  EXPECT_EQ(scroll->contentOffset().y, 100);
  EXPECT_EQ(events, (std::vector<std::string>{"cancel"}));
  // A tap on it still reaches it.
  events.clear();
  EXPECT_TRUE(driver.tap(*button));
  EXPECT_EQ(events, (std::vector<std::string>{"up-inside"}));
}

TEST_F(ScrollViewTest, NestedScrollViewsLetTheInnerOneTakeTheWayItCanMove) {
  // A horizontal pager (the scroll view under test, made wide) holding a vertical list.
  scroll->setContentSize(Size{640, 400});
  scroll->pagingEnabled = true;
  auto list = std::make_shared<ScrollView>(Rect::make(0, 0, 320, 400));
  list->setContentSize(Size{320, 2000});
  scroll->addSubview(list);
  struct Case {
    const char* name;
    Point drag;
    double pagerX;
    double listY;
  };
  const Case cases[] = {
      {"up: the list scrolls", {5, -150}, 0, 150},
      {"sideways: the pager turns", {-200, 8}, 320, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    input.drag(*list, c.drag);
    seconds(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, c.pagerX);
    EXPECT_DOUBLE_EQ(list->contentOffset().y, c.listY);
  }
  input.drag(*scroll, Point{220, -6});  // on the second page, outside the list
  seconds(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 0);
  EXPECT_DOUBLE_EQ(list->contentOffset().y, 150);
}

TEST_F(ScrollViewTest, WheelAndScrollToTopStayInsideTheContent) {
  input.wheel(*scroll, Point{0, 120});
  EXPECT_EQ(scroll->contentOffset().y, 120);
  input.wheel(*scroll, Point{0, 5000});
  EXPECT_EQ(scroll->contentOffset().y, 600);
  input.wheel(*scroll, Point{0, -5000});
  EXPECT_EQ(scroll->contentOffset().y, 0);
  scroll->setContentOffset(Point{0, 300});
  scroll->scrollsToTop = false;
  EXPECT_FALSE(scroll->scrollToTop());
  scroll->scrollsToTop = true;
  EXPECT_TRUE(scroll->scrollToTop());
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

// The wheel turned while the content glides back from a pull past the end: the wheel takes over,
// as a finger does, and the glide does not put the offset back at its next frame.
TEST_F(ScrollViewTest, TheWheelCatchesAGlideInFlight) {
  scroll->setContentOffset(Point{0, 600});
  input.drag(*scroll, Point{0, -150});
  ASSERT_TRUE(scroll->isDecelerating()) << "let go past the end, it glides back";
  recorder->calls.clear();
  input.wheel(*scroll, Point{0, -120});
  EXPECT_FALSE(scroll->isDecelerating());
  const double caught = scroll->contentOffset().y;
  EXPECT_LE(caught, 600 - 120 + 150);
  seconds(1);
  EXPECT_EQ(scroll->contentOffset().y, caught);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"end-decelerate", "scroll"}));
}

// A tap on a gliding list stops it and does nothing else: what slid under the finger (a row, a
// smiley of the next page) is not what the person aimed at. A page or an edge the glide was heading
// for is reached at once; the next tap reaches the content.
TEST_F(ScrollViewTest, AFingerOnAGlidingViewStopsItAndTheContentUnderItIsNotTapped) {
  struct Case {
    const char* name;
    bool paging;
    double startX, startY;
    Point drag;
    bool fling;
    std::optional<Point> restsAt;  // none: where the finger caught it
  };
  const Case cases[] = {
      {"a fling in the middle", false, 0, 100, Point{0, -80}, true, std::nullopt},
      {"gliding back from past the end", false, 0, 600, Point{0, -150}, false, Point{0, 600}},
      {"turning a page", true, 0, 0, Point{-200, 0}, false, Point{320, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scroll->pagingEnabled = c.paging;
    scroll->setContentSize(c.paging ? Size{320 * 3, 400} : Size{320, 1000});
    auto button = std::make_shared<Button>(Rect::make(0, 0, scroll->contentSize().width, scroll->contentSize().height));
    int tapped = 0;
    button->addAction([&](Control&) { ++tapped; }, ControlEvent::TouchUpInside);
    scroll->addSubview(button);
    scroll->setContentOffset(Point{c.startX, c.startY});
    ASSERT_TRUE(input.drag(*scroll, c.drag, c.fling));
    seconds(ScrollView::DecelerationTime / 4);
    ASSERT_TRUE(scroll->isDecelerating());
    const Point caught = scroll->contentOffset();

    driver.tapAt(Point{160, 220});
    EXPECT_EQ(tapped, 0);
    EXPECT_FALSE(scroll->isDecelerating());
    seconds(1);
    EXPECT_EQ(scroll->contentOffset(), c.restsAt.value_or(caught));

    driver.tapAt(Point{160, 220});
    EXPECT_EQ(tapped, 1) << "once still, a tap reaches the content";
    button->removeFromSuperview();
  }
}

TEST_F(ScrollViewTest, TheStatusBarTapScrollsTheOnlyScrollViewThatScrollsToTop) {
  scroll->setContentOffset(Point{0, 300});
  auto other = std::make_shared<ScrollView>(Rect::make(0, 430, 320, 50));
  other->setContentSize(Size{320, 500});
  other->setContentOffset(Point{0, 100});
  window->addSubview(other);
  EXPECT_FALSE(scrollToTopFromStatusBar(app())) << "two candidates: neither moves";
  EXPECT_EQ(scroll->contentOffset().y, 300);
  other->scrollsToTop = false;
  EXPECT_TRUE(scrollToTopFromStatusBar(app()));
  EXPECT_EQ(scroll->contentOffset().y, 0);
  EXPECT_EQ(other->contentOffset().y, 100);
}

TEST_F(ScrollViewTest, ZoomScalesTheDelegatesViewWithinItsLimits) {
  auto picture = std::make_shared<View>(Rect::make(0, 0, 320, 400));
  scroll->addSubview(picture);
  scroll->setContentSize(Size{320, 400});
  scroll->maximumZoomScale = 3;
  scroll->setZoomScale(2);
  EXPECT_EQ(scroll->zoomScale(), 1) << "no view to zoom: nothing changes";
  recorder->zoomed = picture.get();
  struct Case {
    double asked;
    double scale;
  };
  for (const Case c : {Case{2, 2}, Case{5, 3}, Case{0.2, 1}}) {
    scroll->setZoomScale(c.asked);
    EXPECT_EQ(scroll->zoomScale(), c.scale);
    EXPECT_EQ(picture->frame(), Rect::make(0, 0, 320 * c.scale, 400 * c.scale));
    EXPECT_EQ(scroll->contentSize(), (Size{320 * c.scale, 400 * c.scale}));
  }
}

}  // namespace
}  // namespace zorva::ui
