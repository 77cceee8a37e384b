// The channel-number search page as a person meets it: the keys come up at once, also on the way
// back from a room; they are the number pad, whose empty key carries 取消.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "channel/directory/ChannelDirectoryViews.h"
#include "channel/directory/ChannelListPage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::channel {
namespace {

class ChannelSearchScreenTest : public ui::test::UiFixture {};

// The keys on the number pad's panel, by name (a button laid over a key is found by its title).
const ui::KeyView* keyNamed(const std::string& name) {
  const ui::KeyView* found = nullptr;
  std::function<void(const ui::View&)> walk = [&](const ui::View& view) {
    if (const auto* key = dynamic_cast<const ui::KeyView*>(&view); key && key->name() == name) found = key;
    for (const auto& child : view.subviews()) walk(*child);
  };
  if (const ui::View* keys = ui::Keyboard::shared().panel()) walk(*keys);
  return found;
}

ui::Button* buttonTitled(ui::View& in, const std::string& title) {
  for (const auto& child : in.subviews()) {
    if (auto* button = dynamic_cast<ui::Button*>(child.get()); button && !button->hidden() && button->currentTitle() == title)
      return button;
    if (auto* found = buttonTitled(*child, title)) return found;
  }
  return nullptr;
}

TEST_F(ChannelSearchScreenTest, OpenedItsFieldTakesTheNumberPadWhoseEmptyKeyCancels) {
  auto search = std::make_shared<ChannelSearchController>(std::weak_ptr<ChannelNavController>{});
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window->setRootViewController(nav);
  driver.settle();
  nav->pushViewController(search, false);
  driver.settle();
  EXPECT_TRUE(search->inputField().isFirstResponder());
  EXPECT_NE(keyNamed("NumberPad-7"), nullptr) << "the number pad, not the letters";
  EXPECT_EQ(keyNamed("Letter-a"), nullptr);
  const ui::KeyView* empty = keyNamed(ui::KBCustomTextField::EmptyKey);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(empty->superview(), nullptr);
  ui::Button* cancelKey = buttonTitled(*const_cast<ui::View*>(empty->superview()), "取消");
  ASSERT_NE(cancelKey, nullptr) << "no 取消 on the number pad";
  EXPECT_EQ(cancelKey->frame(), empty->frame());

  // Digits typed on the pad: the button beside the field turns from 取消 to 进入.
  EXPECT_EQ(search->searchButton().currentTitle(), "取消");
  for (const char* key : {"NumberPad-8", "NumberPad-7"}) {
    ASSERT_NE(keyNamed(key), nullptr);
    EXPECT_TRUE(driver.tap(*const_cast<ui::KeyView*>(keyNamed(key)))) << driver.lastError();
  }
  EXPECT_EQ(search->inputField().text(), "87");
  EXPECT_EQ(search->searchButton().currentTitle(), "进入");

  // The pad's 取消: the keys go, the key is bare again, and the page leaves.
  EXPECT_TRUE(driver.tap(*cancelKey)) << driver.lastError();
  driver.settle();
  EXPECT_FALSE(search->inputField().isFirstResponder());
  EXPECT_EQ(nav->topViewController(), nav->viewControllers().front().get());
  if (const ui::KeyView* key = keyNamed(ui::KBCustomTextField::EmptyKey); key && key->superview()) {
    EXPECT_EQ(buttonTitled(*const_cast<ui::View*>(key->superview()), "取消"), nullptr);
  }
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
