#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/TabBarController.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

using Log = std::vector<std::string>;

// A controller that writes its life-cycle calls to a shared log.
class Screen : public ViewController {
 public:
  Screen(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { log_.push_back(name_ + ".didLoad"); }
  void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }
  void viewDidUnload() override { log_.push_back(name_ + ".didUnload"); }

 private:
  std::string name_;
  Log& log_;
};

class Navigation : public test::UiFixture {
 protected:
  Navigation() {
    window->setRootViewController(nav);
    log.clear();
  }
  std::shared_ptr<Screen> make(std::string name) { return std::make_shared<Screen>(std::move(name), log); }
  Log take() { return std::exchange(log, {}); }

  Log log;
  std::shared_ptr<Screen> root = make("root");
  std::shared_ptr<NavigationController> nav = std::make_shared<NavigationController>(root);
};

TEST_F(Navigation, RootAppearsWithTheWindow) {
  Log fresh;
  auto first = std::make_shared<Screen>("first", fresh);
  auto other = std::make_shared<Window>();
  other->setRootViewController(std::make_shared<NavigationController>(first));
  EXPECT_EQ(fresh, Log{"first.didLoad"});  // a hidden window shows nothing
  other->makeKeyAndVisible();
  EXPECT_EQ(fresh, (Log{"first.didLoad", "first.willAppear", "first.didAppear"}));
  other->setVisible(false);
  EXPECT_EQ(fresh.back(), "first.didDisappear");
}

TEST_F(Navigation, AppearanceOrderForEachStackChange) {
  auto a = make("a");
  auto b = make("b");
  nav->pushViewController(a, false);
  EXPECT_EQ(take(), (Log{"a.didLoad", "root.willDisappear", "a.willAppear", "root.didDisappear", "a.didAppear"}));
  nav->pushViewController(b, false);
  take();
  nav->popViewControllerAnimated(false);
  EXPECT_EQ(take(), (Log{"b.willDisappear", "a.willAppear", "b.didDisappear", "a.didAppear"}));
  nav->pushViewController(b, false);
  take();
  // Only the top and the new top hear about it; the one between leaves silently.
  const auto popped = nav->popToRootViewControllerAnimated(false);
  EXPECT_EQ(take(), (Log{"b.willDisappear", "root.willAppear", "b.didDisappear", "root.didAppear"}));
  ASSERT_EQ(popped.size(), 2u);
  EXPECT_EQ(popped[0], a);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(a->navigationController(), nullptr);
}

TEST_F(Navigation, PushingAControllerOnTheStackPopsToIt) {
  auto a = make("a");
  auto b = make("b");
  nav->pushViewController(a, false);
  nav->pushViewController(b, false);
  take();
  nav->pushViewController(a, false);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(nav->topViewController(), a.get());
  EXPECT_EQ(take(), (Log{"b.willDisappear", "a.willAppear", "b.didDisappear", "a.didAppear"}));
  // Pushing the top again changes nothing.
  nav->pushViewController(a, false);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(driver.stack(), (std::vector<std::string>{"NavigationController", "ViewController", "ViewController"}));
}

TEST_F(Navigation, AnimatedPushAppearsWhenTheSlideEnds) {
  auto a = make("a");
  nav->pushViewController(a, true);
  EXPECT_EQ(take(), (Log{"a.didLoad", "root.willDisappear", "a.willAppear"}));
  EXPECT_EQ(a->view().frame(), Rect::make(0, NavigationBar::Height, 320, 460 - NavigationBar::Height));
  seconds(NavigationController::TransitionDuration + 0.01);
  EXPECT_EQ(take(), (Log{"root.didDisappear", "a.didAppear"}));
  EXPECT_EQ(root->view().superview(), nullptr);

  // A pop during a slide completes the slide first: no controller misses its did-calls.
  auto b = make("b");
  nav->pushViewController(b, true);
  nav->popViewControllerAnimated(true);
  seconds(1);
  EXPECT_EQ(take(), (Log{"b.didLoad", "a.willDisappear", "b.willAppear", "a.didDisappear", "b.didAppear",
                         "b.willDisappear", "a.willAppear", "b.didDisappear", "a.didAppear"}));
}

TEST_F(Navigation, BackButtonAndHiddenBar) {
  auto a = make("a");
  root->setTitle("首页");
  EXPECT_EQ(nav->navigationBar().titleLabel().text(), "首页");
  nav->pushViewController(a, false);
  a->setTitle("详情");
  EXPECT_EQ(nav->navigationBar().titleLabel().text(), "详情");
  driver.settle();
  Button* back = nav->navigationBar().backButton();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->currentTitle(), "首页");
  ASSERT_TRUE(driver.tap(*back)) << driver.lastError();
  seconds(0.5);
  EXPECT_EQ(nav->topViewController(), root.get());

  nav->setNavigationBarHidden(true, false);
  EXPECT_TRUE(nav->navigationBar().hidden());
  EXPECT_EQ(root->view().frame(), Rect::make(0, 0, 320, 460));
}

TEST_F(Navigation, MemoryWarningUnloadsViewsOffScreen) {
  auto a = make("a");
  nav->pushViewController(a, false);
  take();
  driver.memoryWarning();
  EXPECT_EQ(take(), Log{"root.didUnload"});
  EXPECT_FALSE(root->isViewLoaded());
  EXPECT_TRUE(a->isViewLoaded());
  nav->popViewControllerAnimated(false);
  EXPECT_EQ(take(), (Log{"root.didLoad", "a.willDisappear", "root.willAppear", "a.didDisappear", "root.didAppear"}));
}

TEST_F(Navigation, AStackAddedByHandTellsItsChildren) {
  Log inner;
  auto base = std::make_shared<Screen>("base", inner);
  auto stack = std::make_shared<NavigationController>(base);
  root->view().addSubview(stack->viewPtr());
  auto next = std::make_shared<Screen>("next", inner);
  stack->pushViewController(next, false);
  EXPECT_EQ(inner, (Log{"base.didLoad", "next.didLoad", "next.willAppear", "next.didAppear"}));
  stack->popViewControllerAnimated(false);
  EXPECT_EQ(inner, (Log{"base.didLoad", "next.didLoad", "next.willAppear", "next.didAppear", "next.willDisappear",
                        "base.willAppear", "next.didDisappear", "base.didAppear"}));
}

TEST_F(Navigation, ModalCoversAndReturns) {
  auto modal = make("modal");
  root->presentModalViewController(modal, false);
  EXPECT_EQ(take(), (Log{"root.willDisappear", "modal.didLoad", "modal.willAppear", "root.didDisappear",
                         "modal.didAppear"}));
  EXPECT_EQ(driver.top(), modal.get());
  EXPECT_EQ(modal->presentingViewController(), nav.get());
  modal->dismissModalViewControllerAnimated(false);
  EXPECT_EQ(take(), (Log{"modal.willDisappear", "root.willAppear", "modal.didDisappear", "root.didAppear"}));
  EXPECT_EQ(driver.top(), root.get());
  EXPECT_EQ(modal->view().superview(), nullptr);
}

class Tabs : public test::UiFixture {
 protected:
  Tabs() {
    for (const char* name : {"chat", "friends", "me"}) {
      auto screen = std::make_shared<Screen>(name, log);
      screen->tabBarItem().title = name;
      controllers.push_back(screen);
    }
    tabs->setViewControllers(controllers);
    window->setRootViewController(tabs);
    log.clear();
  }
  Log log;
  std::vector<std::shared_ptr<ViewController>> controllers;
  std::shared_ptr<TabBarController> tabs = std::make_shared<TabBarController>();
};

TEST_F(Tabs, ShouldSelectDecidesTaps) {
  std::vector<std::string> asked;
  tabs->shouldSelectViewController = [&](TabBarController&, ViewController& c) {
    asked.push_back(c.tabBarItem().title);
    return c.tabBarItem().title != "me";
  };
  auto& buttons = tabs->tabBar().itemButtons();
  ASSERT_EQ(buttons.size(), 3u);
  ASSERT_TRUE(driver.tap(*buttons[2])) << driver.lastError();
  EXPECT_EQ(tabs->selectedIndex(), 0);
  ASSERT_TRUE(driver.tap(*buttons[1]));
  EXPECT_EQ(tabs->selectedIndex(), 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"me", "friends"}));
  EXPECT_EQ(log, (Log{"friends.didLoad", "chat.willDisappear", "friends.willAppear", "chat.didDisappear",
                      "friends.didAppear"}));
  // Code selects without asking.
  tabs->setSelectedIndex(2);
  EXPECT_EQ(tabs->selectedIndex(), 2);
  EXPECT_EQ(asked.size(), 2u);
  tabs->setSelectedIndex(7);
  EXPECT_EQ(tabs->selectedIndex(), 2);
}

TEST_F(Tabs, BadgesAndHiddenBottomBar) {
  controllers[1]->tabBarItem().badgeValue = "3";
  tabs->refreshTabBar();
  EXPECT_EQ(tabs->tabBar().badgeAt(1), std::optional<std::string>("3"));
  EXPECT_EQ(tabs->tabBar().badgeAt(0), std::nullopt);

  Log navLog;
  auto first = std::make_shared<Screen>("list", navLog);
  auto nav = std::make_shared<NavigationController>(first);
  tabs->setViewControllers({nav, controllers[1]});
  EXPECT_FALSE(tabs->tabBar().hidden());
  auto detail = std::make_shared<Screen>("detail", navLog);
  detail->hidesBottomBarWhenPushed = true;
  nav->pushViewController(detail, false);
  EXPECT_TRUE(tabs->tabBar().hidden());
  EXPECT_EQ(nav->view().frame().size.height, 460);
  nav->popViewControllerAnimated(false);
  EXPECT_FALSE(tabs->tabBar().hidden());
  EXPECT_EQ(nav->view().frame().size.height, 460 - TabBar::Height);
}

TEST_F(Tabs, StatusBarChangeRelaysTheRoot) {
  driver.setStatusBarHeight(40);
  EXPECT_EQ(tabs->view().frame(), Rect::make(0, 40, 320, 440));
  driver.settle();
  EXPECT_EQ(tabs->selectedViewController()->view().frame().size.height, 440 - TabBar::Height);
}

}  // namespace
}  // namespace zorva::ui
