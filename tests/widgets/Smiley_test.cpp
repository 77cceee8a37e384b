// The smiley table, both conversions and the two-page picker.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <utility>

#include "platform/ui/Style.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "tests/platform/ui/UiFixture.h"
#include "widgets/SmileIconView.h"
#include "widgets/SmileIconViewController.h"
#include "widgets/SmileyUtil.h"

namespace zorva::ui::test {
namespace {

TEST(SmileyTable, RowsAndOutOfRangeIndices) {
  struct Case {
    int index;
    const char* code;
    const char* text;
    const char* picture;
  } cases[] = {{0, "/{wx", "[微笑]", "{wx.png"}, {8, "/{kun", "[困]", "{kun.png"}, {30, "/{88", "[拜拜]", "{88.png"},
               {49, "/{sd", "[闪电]", "{sd.png"}, {-1, "", "", ""},         {50, "", "", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(SmileyUtil::GetSmileyFilename(c.index), c.code) << c.index;
    EXPECT_EQ(SmileyUtil::GetSmileyText(c.index), c.text) << c.index;
    EXPECT_EQ(SmileyUtil::pictureName(c.index), c.picture) << c.index;
  }
  // Every row converts to itself and back.
  for (int i = 0; i < SmileyUtil::Count; ++i) {
    EXPECT_EQ(SmileyUtil::convertSmiley(SmileyUtil::GetSmileyText(i)), SmileyUtil::GetSmileyFilename(i));
    EXPECT_EQ(SmileyUtil::convertSmileyToDisplayMode(SmileyUtil::GetSmileyFilename(i)), SmileyUtil::GetSmileyText(i));
  }
}

// The whole table, row by row in index order: wire code and display text.
TEST(SmileyTable, EveryRowHasItsCodeAndText) {
  const std::pair<const char*, const char*> rows[] = {
      {"/{wx", "[微笑]"}, {"/{tp", "[调皮]"}, {"/{dx", "[大笑]"}, {"/{ll", "[流泪]"}, {"/{dy", "[得意]"},
      {"/{tx", "[偷笑]"}, {"/{ka", "[可爱]"}, {"/{lh", "[流汗]"}, {"/{kun", "[困]"}, {"/{jy", "[惊讶]"},
      {"/{pz", "[撇嘴]"}, {"/{yun", "[晕]"}, {"/{ng", "[难过]"}, {"/{zs", "[衰]"}, {"/{se", "[色]"},
      {"/{cy", "[抽烟]"}, {"/{qd", "[敲打]"}, {"/{yb", "[拥抱]"}, {"/{mg", "[玫瑰]"}, {"/{kw", "[枯萎]"},
      {"/{zt", "[猪头]"}, {"/{wen", "[吻]"}, {"/{xd", "[心动]"}, {"/{xs", "[心碎]"}, {"/{zd", "[炸弹]"},
      {"/{dao", "[刀]"}, {"/{cc", "[臭臭]"}, {"/{kl", "[骷髅]"}, {"/{sj", "[睡觉]"}, {"/{hx", "[害羞]"},
      {"/{88", "[拜拜]"}, {"/{hk", "[很酷]"}, {"/{xu", "[嘘]"}, {"/{yw", "[疑问]"}, {"/{by", "[白眼]"},
      {"/{am", "[傲慢]"}, {"/{ot", "[呕吐]"}, {"/{fd", "[奋斗]"}, {"/{kz", "[口罩]"}, {"/{hp", "[害怕]"},
      {"/{dai", "[发呆]"}, {"/{bz", "[闭嘴]"}, {"/{kx", "[开心]"}, {"/{fn", "[发怒]"}, {"/{zan", "[赞]"},
      {"/{ruo", "[弱]"}, {"/{ws", "[握手]"}, {"/{sl", "[胜利]"}, {"/{lw", "[礼物]"}, {"/{sd", "[闪电]"},
  };
  static_assert(std::size(rows) == 50);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(SmileyUtil::GetSmileyFilename(i), rows[i].first) << i;
    EXPECT_EQ(SmileyUtil::GetSmileyText(i), rows[i].second) << i;
  }
}

TEST(SmileyTable, ConversionBothWays) {
  struct Case {
    const char* display;
    const char* wire;
  } toWire[] = {
      {"[微笑]", "/{wx"},
      {"abc", "abc"},
      {"[微笑", "[微笑"},                                  // no "]": unchanged
      {"[微笑 and later ]", "[微笑 and later ]"},          // only complete display texts
      {"好[微笑][微笑]x[困][[闪电]]", "好/{wx/{wxx/{kun[/{sd]"},
      {"[不存在]", "[不存在]"},
  };
  for (const Case& c : toWire) EXPECT_EQ(SmileyUtil::convertSmiley(c.display), c.wire) << c.display;
  struct Back {
    const char* wire;
    const char* display;
  } toDisplay[] = {
      {"/{88", "[拜拜]"},
      {"abc", "abc"},
      {"/{qq", "/{qq"},               // no row has this tag
      {"/{wxyz", "[微笑]yz"},         // no boundary check
      {"a/{/{kunb/{", "a/{[困]b/{"},
      {"/{dao/{dai", "[刀][发呆]"},
  };
  for (const Back& c : toDisplay) EXPECT_EQ(SmileyUtil::convertSmileyToDisplayMode(c.wire), c.display) << c.wire;
}

// The one-pass conversion agrees with replacing row after row over a mixed text.
TEST(SmileyTable, OnePassMatchesRowByRowReplacement) {
  std::string wire;
  for (int i = 0; i < 200; ++i) wire += SmileyUtil::GetSmileyFilename((i * 7) % 50) + (i % 3 ? "z" : "/{") + "[";
  std::string expected = wire;
  for (int row = 0; row < SmileyUtil::Count; ++row) {
    const std::string from = SmileyUtil::GetSmileyFilename(row), to = SmileyUtil::GetSmileyText(row);
    for (std::size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at + to.size()))
      expected.replace(at, from.size(), to);
  }
  EXPECT_EQ(SmileyUtil::convertSmileyToDisplayMode(wire), expected);
  EXPECT_EQ(SmileyUtil::convertSmiley(SmileyUtil::convertSmileyToDisplayMode(wire)), wire);
}

// Both pickers hand out the texts of one name list: the table's display texts in index order.
TEST(SmileyTable, BothPickersTakeTheirTextsFromTheOneNameList) {
  const std::vector<std::string> pageNames = SmileIconPage::getAllSmileName();
  ASSERT_EQ(pageNames.size(), static_cast<std::size_t>(SmileyUtil::Count));
  EXPECT_EQ(pageNames.front(), "[微笑]");
  EXPECT_EQ(pageNames[30], "[拜拜]");
  EXPECT_EQ(pageNames.back(), "[闪电]");
  for (int i = 0; i < SmileyUtil::Count; ++i) EXPECT_EQ(pageNames[static_cast<std::size_t>(i)], SmileyUtil::GetSmileyText(i));
  EXPECT_EQ(SmileIconView::getAllSmileName(), pageNames);
  EXPECT_EQ(SmileIconPage(Rect::make(0, 0, 320, 216), 28, 22).smileNameAry(), pageNames);
  EXPECT_EQ(SmileIconView::create(Rect::make(0, 0, 320, 216), nullptr)->smileNameAry(), pageNames);
}

class PickerTest : public UiFixture {
 protected:
  PickerTest() {
    window->addSubview(picker);
    picker->setTarget([this](const std::string& text) { chosen.push_back(text); });
  }
  std::shared_ptr<SmileIconViewController> picker = SmileIconViewController::create();
  std::vector<std::string> chosen;
};

TEST_F(PickerTest, PagesHoldTwentyEightAndTwentyTwoLaidOutSevenAcross) {
  ASSERT_NE(picker->page(0), nullptr);
  ASSERT_NE(picker->page(1), nullptr);
  EXPECT_EQ(picker->page(0)->count(), 28);
  EXPECT_EQ(picker->page(1)->beginIndex(), 28);
  EXPECT_EQ(picker->page(1)->count(), 22);
  EXPECT_EQ(picker->page(1)->frame(), Rect::make(320, 0, 320, 216));
  EXPECT_EQ(picker->scrollView().contentSize(), (Size{640, 216}));
  EXPECT_EQ(SmileIconPage::iconRect(0), Rect::make(9, 20, 32, 32));
  EXPECT_EQ(SmileIconPage::iconRect(8), Rect::make(54, 70, 32, 32));
  EXPECT_EQ(SmileIconPage::iconRect(21), Rect::make(9, 170, 32, 32));
  EXPECT_EQ(picker->subviews().back().get(), &picker->pageControl());
}

TEST_F(PickerTest, HitTestOnEachPage) {
  struct Case {
    int page;
    Point at;  // in the scroll view's content
    int index;
  } cases[] = {
      {0, {10, 21}, 0},   {0, {40.9, 51}, 0}, {0, {41, 30}, SmileIconPage::NoSmiley}, {0, {54, 30}, 1},
      {0, {50, 30}, SmileIconPage::NoSmiley}, {0, {9 + 6 * 45, 20 + 3 * 50}, 27}, {0, {5, 5}, SmileIconPage::NoSmiley},
      {1, {320 + 10, 21}, 0}, {1, {320 + 9, 20 + 3 * 50}, 21}, {1, {320 + 54, 170}, SmileIconPage::NoSmiley},
  };
  for (const Case& c : cases)
    EXPECT_EQ(picker->page(c.page)->GetImgID(c.at, nullptr), c.index) << c.page << " " << c.at.x << "," << c.at.y;
}

TEST_F(PickerTest, TapsSendTheDisplayTextOfTheirRow) {
  driver.tapAt(Point{9 + 16, 20 + 16});  // first smiley of page 0
  driver.tapAt(Point{47, 36});           // in the gap between the first two: nothing
  picker->scrollView().setContentOffset(Point{320, 0});
  driver.tapAt(Point{9 + 16, 20 + 16});  // first smiley of page 1
  driver.tapAt(Point{9 + 16, 170 + 16});  // last smiley of page 1
  EXPECT_EQ(chosen, (std::vector<std::string>{"[微笑]", "[睡觉]", "[闪电]"}));
}

TEST_F(PickerTest, SwipingPastHalfAPageSwitchesThePageAndTheDots) {
  struct Case {
    double x;
    int page;
  } cases[] = {{0, 0}, {159, 0}, {160, 1}, {320, 1}, {100, 0}};
  for (const Case& c : cases) {
    picker->scrollView().setContentOffset(Point{c.x, 0});
    EXPECT_EQ(picker->pageControl().currentPage(), c.page) << c.x;
    const auto dots = picker->pageControl().dots();
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[c.page]->image(), Image::named("icon_conv_bq_yuan"));
    EXPECT_EQ(dots[1 - c.page]->image(), Image::named("icon_conv_bq_yuan1"));
  }
  // The current page's dot is the one in the brand colour.
  const auto centre = [](const char* name) {
    const auto& bitmap = Image::named(name)->bitmap();
    return bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2);
  };
  const auto brand = style::color::brand;
  const auto red = static_cast<std::uint32_t>(std::lround(brand.red * 255));
  EXPECT_EQ(centre("icon_conv_bq_yuan") >> 24, red) << "the current page's dot";
  EXPECT_NE(centre("icon_conv_bq_yuan1") >> 24, red);
}

TEST_F(PickerTest, ThePageControlScrollsAndHoldsTrackingUntilTheNextDrag) {
  picker->pageControl().setCurrentPage(1);
  picker->changePage();
  EXPECT_TRUE(picker->pageControlUsed());
  seconds(1);
  EXPECT_EQ(picker->scrollView().contentOffset().x, 320);
  picker->scrollView().setContentOffset(Point{0, 0});  // ignored while the page control scrolls
  EXPECT_EQ(picker->pageControl().currentPage(), 1);
  picker->scrollView().beginDrag();
  EXPECT_FALSE(picker->pageControlUsed());
  picker->scrollView().endDrag(Point{});
}

// A tap on the page control's right half moves one page; the dots keep their images whether the
// tap changed the page or not.
TEST_F(PickerTest, TappingThePageControlMovesOnePageAndKeepsTheImagedDots) {
  const Rect control = picker->pageControl().frame();
  const Point right{control.maxX() - 10, control.midY()};
  const Point left{control.minX() + 10, control.midY()};
  struct Step {
    Point at;
    int page;
  } steps[] = {{left, 0}, {right, 1}, {right, 1}, {left, 0}};
  for (const Step& step : steps) {
    driver.tapAt(step.at);
    seconds(1);
    EXPECT_EQ(picker->pageControl().currentPage(), step.page) << step.at.x;
    EXPECT_EQ(picker->scrollView().contentOffset().x, step.page * 320.0) << step.at.x;
    const auto dots = picker->pageControl().dots();
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[step.page]->image(), Image::named("icon_conv_bq_yuan")) << step.at.x;
    EXPECT_EQ(dots[1 - step.page]->image(), Image::named("icon_conv_bq_yuan1")) << step.at.x;
  }
}

// The older picker: ten smileys a row, a bubble over the one under the finger, the chosen one's
// display text to the delegate when the finger lifts.
class OldPickerTest : public UiFixture, public InputSmileCallBackDelegate {
 protected:
  OldPickerTest() { window->addSubview(picker); }
  void keyboardInputSmile(const std::string& text) override { chosen.push_back(text); }
  void touch(TouchPhase phase, Point at) {
    app().dispatchTouch(phase, at, 7);
    driver.settle();
  }
  std::shared_ptr<SmileIconView> picker = SmileIconView::create(Rect::make(0, 0, 320, 216), this);
  std::vector<std::string> chosen;
};

TEST_F(OldPickerTest, HitRectanglesAreThirtyPointsFromEachPicture) {
  struct Case {
    Point at;
    int index;
  } cases[] = {
      {{0, 12}, 0},   {{29.9, 41.9}, 0}, {{30.5, 20}, SmileIconView::NoSmiley}, {{32, 20}, 1},
      {{5, 5}, SmileIconView::NoSmiley}, {{9 * 32 + 1, 4 * 40 + 13}, 49}, {{100, 210}, SmileIconView::NoSmiley},
  };
  for (const Case& c : cases) EXPECT_EQ(picker->GetImgID(c.at, nullptr), c.index) << c.at.x << "," << c.at.y;
  EXPECT_EQ(SmileIconView::iconRect(23), Rect::make(96, 92, 26, 26));
  // The background first, then the 50 pictures in index order.
  ASSERT_EQ(picker->subviews().size(), 51u);
}

TEST_F(OldPickerTest, TheBubbleFollowsTheFingerStaysOnScreenAndTheLiftChooses) {
  struct Case {
    Point at;
    double bubbleX;  // raised to 0 at the left edge, lowered to 257 at the right
    const char* text;
  } cases[] = {
      {{96 + 5, 92 + 5}, 96 + 21 - 31, "[心碎]"},
      {{0 + 5, 12 + 5}, 0, "[微笑]"},
      {{288 + 5, 172 + 5}, 257, "[闪电]"},
  };
  for (const Case& c : cases) {
    touch(TouchPhase::Began, c.at);
    ASSERT_FALSE(picker->bubble().hidden()) << c.text;
    Rect hit;
    const int index = picker->GetImgID(c.at, &hit);
    EXPECT_EQ(picker->bubble().background().frame(), Rect::make(c.bubbleX, hit.origin.y - 72, 63, 72)) << c.text;
    EXPECT_EQ(picker->bubble().picture().image(), Image::named(SmileyUtil::pictureName(index))) << c.text;
    touch(TouchPhase::Ended, c.at);
    EXPECT_TRUE(picker->bubble().hidden()) << c.text;
  }
  EXPECT_EQ(chosen, (std::vector<std::string>{"[心碎]", "[微笑]", "[闪电]"}));
  // A control's choice by tag: the same list; a tag outside the table chooses nothing.
  picker->input(8);
  picker->input(-1);
  picker->input(SmileyUtil::Count);
  EXPECT_EQ(chosen, (std::vector<std::string>{"[心碎]", "[微笑]", "[闪电]", "[困]"}));
  chosen.pop_back();
  // A lift between the smileys chooses nothing.
  touch(TouchPhase::Began, Point{30.5, 20});
  touch(TouchPhase::Ended, Point{30.5, 20});
  EXPECT_EQ(chosen.size(), 3u);
}

// A finger that slides from one smiley to the next takes the bubble along; the lift chooses the
// one under it then.
TEST_F(OldPickerTest, TheBubbleFollowsAFingerSlidingToAnotherSmiley) {
  // A short slide across the gap between two pictures: a drag of the grid begins only further.
  const Point first{28, 12 + 5}, second{34, 12 + 5};
  touch(TouchPhase::Began, first);
  ASSERT_FALSE(picker->bubble().hidden());
  EXPECT_EQ(picker->bubble().picture().image(), Image::named(SmileyUtil::pictureName(0)));
  touch(TouchPhase::Moved, second);
  ASSERT_FALSE(picker->bubble().hidden());
  EXPECT_EQ(picker->bubble().picture().image(), Image::named(SmileyUtil::pictureName(1)));
  touch(TouchPhase::Ended, second);
  EXPECT_TRUE(picker->bubble().hidden());
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], SmileyUtil::GetSmileyText(1));
}

}  // namespace
}  // namespace zorva::ui::test
