// Levels from experience, the base-4 icon row and the badge's layout.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"
#include "widgets/UserLevel.h"

namespace zorva::ui::test {
namespace {

TEST(UserLevel, FirstExperienceOfEachLevel) {
  const int from[] = {0, 1, 2, 3, 5, 8, 11, 14, 18, 23, 28, 33, 39, 46, 53, 60, 68, 77, 86, 95};
  for (int level = 1; level <= 20; ++level) {
    const int exp = from[level - 1];
    EXPECT_EQ(convertExpToLevel(exp), level) << exp;
    if (level > 1) {
      EXPECT_EQ(convertExpToLevel(exp - 1), level - 1) << exp - 1;
    }
  }
  EXPECT_EQ(convertExpToLevel(-5), 1);
  // Large values stay exact: level L starts at ceil(L(L-1)/4).
  EXPECT_EQ(convertExpToLevel(255783), 1012);
  EXPECT_EQ(convertExpToLevel(255782), 1011);
}

// The icons as digits, largest kind first: "L" lantern, "C" crown, "S" shield, "D" diamond, "l" leaf.
std::string spelled(int level) {
  std::string out;
  for (const RangeNode* node : iconNodesForLevel(level)) {
    switch (node->base()) {
      case 256: out += 'L'; break;
      case 64: out += 'C'; break;
      case 16: out += 'S'; break;
      case 4: out += 'D'; break;
      default: out += 'l';
    }
  }
  return out;
}

TEST(UserLevel, LevelsAreSpelledInBaseFour) {
  struct Case {
    int level;
    const char* icons;
  } cases[] = {{1, "l"},          {3, "lll"},        {4, "D"},           {5, "Dl"},
               {15, "DDDlll"},    {16, "S"},         {100, "CSSD"},      {255, "CCCSSSDDDlll"},
               {256, "L"},        {1023, "LLLCCCSSSDDDlll"},
               // Above the lantern's own range it still counts every 256: nothing is dropped.
               {1024, "LLLL"},    {2000, "LLLLLLLCCCS"}, {0, ""}};
  for (const Case& c : cases) EXPECT_EQ(spelled(c.level), c.icons) << c.level;
}

// Each kind met is told with its own count and the part of the level it was read from (the debug
// line of each turn), not once for the whole list.
TEST(UserLevel, EachKindMetIsToldWithItsCountAndItsPartOfTheLevel) {
  struct Case {
    int level;
    std::vector<std::pair<int, int>> turns;
  } cases[] = {{100, {{1, 100}, {2, 36}, {1, 4}}}, {5, {{1, 5}, {1, 1}}}, {16, {{1, 16}}}, {0, {}}};
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> turns;
    iconNodesForLevel(c.level, [&](int count, int value) { turns.emplace_back(count, value); });
    EXPECT_EQ(turns, c.turns) << c.level;
  }
}

TEST(UserLevel, IconIdsOutsideTheKindsShowTheLeaf) {
  EXPECT_STREQ(RangeNode::iconName(5), "icon_lantern.png");
  EXPECT_STREQ(RangeNode::iconName(0), "icon_leaf.png");
  EXPECT_STREQ(RangeNode::iconName(6), "icon_leaf.png");
  EXPECT_EQ(RangeNode::shield().getNode(100).base(), 64);
  EXPECT_EQ(RangeNode::shield().getNode(3).base(), 1);
}

// The badge logs at debug level: the lines go to a logger of the test's own.
class LevelViewTest : public UiFixture {
 protected:
  zorva::test::TempDir logs;
  zorva::test::LogTrap trap{logs.path()};
};

TEST_F(LevelViewTest, LaysOutTheLabelOncePerValueAndRowsTheIcons) {
  UserLevelUIView view(Rect::make(0, 0, 300, 20));
  EXPECT_TRUE(view.iconRow().empty());  // not laid out yet
  view.setExp(5);                       // level 5: one diamond and one leaf
  view.setExp(5);
  EXPECT_EQ(view.layoutCount(), 1);
  ASSERT_EQ(view.subviews().size(), 2u);
  const auto* label = dynamic_cast<const Label*>(view.subviews()[1].get());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "5级");
  const double w = label->frame().size.width - 10;
  EXPECT_EQ(view.userLevelImageStartX(), static_cast<int>(w + 20));
  EXPECT_EQ(view.subviews()[0]->frame(), label->frame());

  const auto row = view.iconRow();
  ASSERT_EQ(row.size(), 2u);
  const double x = view.userLevelImageStartX();
  EXPECT_EQ(row[0].image, Image::named("icon_diamond.png"));
  EXPECT_EQ(row[0].rect, Rect::make(x, 0, 16, 16));
  EXPECT_EQ(row[1].image, Image::named("icon_leaf.png"));
  EXPECT_EQ(row[1].rect.origin.x, x + 18);

  view.setExp(6);  // still level 5, but a new value: laid out again
  EXPECT_EQ(view.layoutCount(), 2);
  view.setExp(8);
  EXPECT_EQ(dynamic_cast<const Label*>(view.subviews()[1].get())->text(), "6级");
}

TEST_F(LevelViewTest, ANarrowViewEndsTheRowWithADot) {
  UserLevelUIView view(Rect::make(0, 0, 0, 20));
  view.setExp(255783);  // level 1012: LLLCCSSSDDl...
  const double x = view.userLevelImageStartX();
  // Room for two icons and the start of a third: the third icon's place shows the dot.
  view.setFrame(Rect::make(0, 0, x + 18 * 2 + 31, 20));
  const auto row = view.iconRow();
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[1].image, Image::named("icon_lantern.png"));
  EXPECT_EQ(row[2].image, Image::named("icon_dian.png"));
  EXPECT_EQ(row[2].rect.origin.x, x + 36);
}

}  // namespace
}  // namespace zorva::ui::test
