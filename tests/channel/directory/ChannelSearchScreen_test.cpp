// The channel-number search page as a person meets it: the keys come up at once, and the key that
// joins the typed number says so.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "channel/directory/ChannelDirectoryViews.h"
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

}  // namespace
}  // namespace zorva::channel
