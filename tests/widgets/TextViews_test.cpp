// The inset rules of the two text views and the search bar's parts.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "tests/platform/ui/UiFixture.h"
#include "widgets/TextViews.h"

namespace zorva::ui::test {
namespace {

class TextViewsTest : public UiFixture {};

TEST_F(TextViewsTest, GrowingViewInsets) {
  HPAddBuddyTextView view(Rect::make(0, 0, 200, 100));
  struct Case {
    EdgeInsets given;
    EdgeInsets applied;
  } cases[] = {{{5, 0, 20, 0}, {-2, 0, 0, 0}}, {{0, 0, 8, 0}, {-2, 0, 8, 0}}, {{0, 3, 8.5, 4}, {-2, 3, 0, 4}},
               {{}, {-2, 0, 0, 0}}};
  for (const Case& c : cases) {
    view.setContentInset(c.given);
    EXPECT_EQ(view.contentInset(), c.applied) << c.given.top << " " << c.given.bottom;
  }
}

TEST_F(TextViewsTest, GrowingViewKeepsABottomInsetUntilTheEnd) {
  HPAddBuddyTextView view(Rect::make(0, 0, 200, 100));
  view.setContentSize(Size{200, 300});
  view.setContentInset(EdgeInsets{});
  view.setContentOffset(Point{0, 150});  // 150 < 300 - 100 + 0
  EXPECT_EQ(view.contentInset(), (EdgeInsets{-2, 0, 8, 0}));
  view.setContentOffset(Point{0, 210});  // past the end: the inset stays
  EXPECT_EQ(view.contentInset(), (EdgeInsets{-2, 0, 8, 0}));
  view.scrollEnabled = false;
  view.setContentInset(EdgeInsets{});
  view.setContentOffset(Point{0, 10});
  EXPECT_EQ(view.contentInset(), (EdgeInsets{-2, 0, 0, 0}));
}

TEST_F(TextViewsTest, PlainCorrectingViewZeroesItsInsetOnEveryOffsetChange) {
  CustomUITextView view(Rect::make(0, 0, 200, 100));
  view.setContentSize(Size{200, 300});
  view.setContentInset(EdgeInsets{10, 0, 10, 0});
  view.setContentOffset(Point{0, 40});
  EXPECT_EQ(view.contentInset(), EdgeInsets{});
  EXPECT_EQ(view.contentOffset().y, 40);
}

TEST_F(TextViewsTest, SearchBarParts) {
  SearchBar bar;
  EXPECT_EQ(getMyTextField(bar), &bar.textField());
  EXPECT_EQ(getMyButton(bar), &bar.cancelButton());
}

}  // namespace
}  // namespace zorva::ui::test
