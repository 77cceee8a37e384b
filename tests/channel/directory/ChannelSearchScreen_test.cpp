// The channel-number search page as a person meets it: the keys come up at once, also on the way
// back from a room, and the key that joins the typed number says so.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "channel/directory/ChannelDirectoryViews.h"
#include "channel/directory/ChannelListPage.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::channel {
namespace {

class ChannelSearchScreenTest : public ui::test::UiFixture {};

TEST_F(ChannelSearchScreenTest, OpenedItsFieldTakesTheKeysAndTheReturnKeyReadsJoin) {
  auto search = std::make_shared<ChannelSearchController>(std::weak_ptr<ChannelNavController>{});
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window->setRootViewController(nav);
  driver.settle();
  nav->pushViewController(search, false);
  driver.settle();
  EXPECT_TRUE(search->inputField().isFirstResponder());
  ui::View* keys = ui::Keyboard::shared().panel();
  ASSERT_NE(keys, nullptr);
  const ui::KeyView* found = nullptr;
  std::function<void(const ui::View&)> walk = [&](const ui::View& view) {
    if (const auto* key = dynamic_cast<const ui::KeyView*>(&view); key && key->name() == "Return") found = key;
    for (const auto& child : view.subviews()) walk(*child);
  };
  walk(*keys);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->displayString(), "加入");
}

// The page lives in the channel tab's inner stack; a room covers the whole tab and is left by its
// back button.
TEST_F(ChannelSearchScreenTest, BackFromARoomItsFieldTakesTheKeysAgain) {
  auto page = std::make_shared<ChannelViewController>(std::weak_ptr<ChannelNavController>{});
  auto tab = std::make_shared<ui::NavigationController>(page);
  window->setRootViewController(tab);
  driver.settle();
  page->openSearch("");
  driver.settle();
  auto& inner = page->myRealContentView()->contentNavController();
  auto* search = dynamic_cast<ChannelSearchController*>(inner.topViewController());
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(search->inputField().isFirstResponder());

  tab->pushViewController(std::make_shared<ui::ViewController>(), false);
  driver.settle();
  EXPECT_FALSE(search->inputField().isFirstResponder());
  tab->popViewControllerAnimated(false);
  driver.settle();
  EXPECT_TRUE(search->inputField().isFirstResponder());
  EXPECT_NE(ui::Keyboard::shared().panel(), nullptr);
}

}  // namespace
}  // namespace zorva::channel
