// The home screen's tabs: the badges from the unread counts ("%d", or none at 0 and below), the Me
// tab's "new", the channel tab selected at start, and should-select answering every tab.
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/ui/Style.h"
#include "app/ui/TabViewController.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::app {
namespace {

class TabViewControllerTest : public ui::test::UiFixture {
 protected:
  TabViewControllerTest() {
    for (const char* name : {"friends", "channels", "me"}) {
      auto screen = std::make_shared<ui::ViewController>();
      screen->tabBarItem().title = name;
      screens.push_back(screen);
    }
    tabs = std::make_shared<TabViewController>(screens[0], screens[1], screens[2], [this] { return counts; });
    window->setRootViewController(tabs);
    driver.settle();
  }
  std::optional<std::string> badge(int tab) { return tabs->tabBar().badgeAt(static_cast<std::size_t>(tab)); }

  UnreadCounts counts;
  std::vector<std::shared_ptr<ui::ViewController>> screens;
  std::shared_ptr<TabViewController> tabs;
};

using Badge = std::optional<std::string>;

TEST_F(TabViewControllerTest, BadgesFollowTheUnreadCounts) {
  struct Case {
    const char* name;
    UnreadCounts counts;
    Badge friends;
    Badge channels;
  };
  const Case cases[] = {
      {"nothing unread", {0, 0, 0, 0}, std::nullopt, std::nullopt},
      {"messages and groups add up", {3, 2, 0, 0}, "5", std::nullopt},
      {"only groups", {0, 1, 0, 0}, "1", std::nullopt},
      {"invites and community messages add up", {0, 0, 4, 7}, std::nullopt, "11"},
      {"both tabs", {1, 0, 0, 1}, "1", "1"},
      {"a negative sum shows no badge", {-3, 1, -1, 0}, std::nullopt, std::nullopt},
      {"large counts do not wrap", {INT32_MAX, 5, INT32_MAX, INT32_MAX}, "2147483647", "2147483647"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    counts = row.counts;
    tabs->refreshMessageCountData();
    EXPECT_EQ(badge(TabViewController::kFriendTab), row.friends);
    EXPECT_EQ(badge(TabViewController::kChannelTab), row.channels);
    EXPECT_EQ(badge(TabViewController::kSelfSettingTab), std::nullopt);
  }
}

TEST_F(TabViewControllerTest, MeTabShowsNewWhileANewerVersionIsKnown) {
  tabs->setNewVersionKnown(true);
  EXPECT_EQ(badge(TabViewController::kSelfSettingTab), Badge("new"));
  counts = {2, 0, 0, 0};
  tabs->refreshMessageCountData();  // leaves the Me tab alone
  EXPECT_EQ(badge(TabViewController::kSelfSettingTab), Badge("new"));
  tabs->setNewVersionKnown(false);
  EXPECT_EQ(badge(TabViewController::kSelfSettingTab), std::nullopt);
  EXPECT_EQ(badge(TabViewController::kFriendTab), Badge("2"));
}

TEST_F(TabViewControllerTest, AppearingRefreshesTheBadges) {
  counts = {4, 0, 0, 0};
  auto fresh = std::make_shared<TabViewController>(screens[0], screens[1], screens[2], [this] { return counts; });
  EXPECT_EQ(fresh->tabBar().badgeAt(0), std::nullopt);
  window->setRootViewController(fresh);
  driver.settle();
  EXPECT_EQ(fresh->tabBar().badgeAt(0), Badge("4"));
}

TEST_F(TabViewControllerTest, ChannelTabStartsSelectedAndEveryTapIsAllowed) {
  EXPECT_EQ(tabs->selectedIndex(), TabViewController::kChannelTab);
  auto& bar = tabs->tabBar();
  const auto indicator = bar.selectionIndicatorImage;
  ASSERT_NE(indicator, nullptr);
  // One look throughout: taps select and leave the bar as it loaded (no older look's background).
  for (int tab : {0, 2, 1, 1}) {
    SCOPED_TRACE(tab);
    ASSERT_TRUE(driver.tap(*bar.itemButtons()[static_cast<std::size_t>(tab)])) << driver.lastError();
    EXPECT_EQ(tabs->selectedIndex(), tab);
    EXPECT_EQ(bar.backgroundImage, nullptr);
    EXPECT_EQ(bar.selectionIndicatorImage, indicator);
    EXPECT_EQ(bar.selectedImageTintColor, ui::Color::white());
  }
}

// The bar is dark: its tint and a 400×148 view of the same colour beneath the tab buttons.
TEST_F(TabViewControllerTest, TheBarIsDarkWithAWhiteSelection) {
  auto& bar = tabs->tabBar();
  const ui::Color dark = ui::Color::rgb(0.086, 0.09, 0.149);
  EXPECT_EQ(bar.tintColor, dark);
  EXPECT_EQ(bar.selectedImageTintColor, ui::Color::white());
  const auto& subviews = bar.subviews();
  const auto backing = std::find_if(subviews.begin(), subviews.end(), [](const auto& view) {
    return view->frame() == ui::Rect::make(0, 0, 400, 148);
  });
  ASSERT_NE(backing, subviews.end());
  EXPECT_EQ((*backing)->backgroundColor(), dark);
  for (const auto& button : bar.itemButtons()) {
    const auto at = std::find(subviews.begin(), subviews.end(), button);
    EXPECT_GT(at, backing) << "beneath every tab button";
  }
}

}  // namespace
}  // namespace zorva::app
