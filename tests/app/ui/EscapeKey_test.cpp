// The window's Esc key when no text input took it: a view laid over the screen that closes on the
// key goes first (the screen stays), then the screen's own way back.
#include "app/ui/EscapeKey.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::app {
namespace {

// A drop-down over the screen: Esc closes it.
class DropDown : public ui::View {
 public:
  using ui::View::View;
  int closes = 0;
  bool escapePressed() override {
    ++closes;
    removeFromSuperview();
    return true;
  }
};

class EscapeKeyTest : public ui::test::UiFixture {
 protected:
  EscapeKeyTest() {
    screen->setView(std::make_shared<ui::View>(ui::Rect::make(0, 0, 320, 460)));
    auto back = std::make_shared<ui::Button>(ui::Rect::make(4, 6, 60, 32));
    back->setTitle("返回", ui::ControlState::Normal);
    back->addAction([this](ui::Control&) { ++backs; }, ui::ControlEvent::TouchUpInside);
    screen->view().addSubview(back);
    window->setRootViewController(std::make_shared<ui::NavigationController>(screen));
    driver.settle();
  }
  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
  int backs = 0;
};

TEST_F(EscapeKeyTest, AnOverlayThatClosesOnTheKeyGoesBeforeTheScreensWayBack) {
  struct Case {
    const char* name;
    bool hidden;
    int closes, backs;
  };
  for (const auto& c : {Case{"shown: the overlay closes, the screen stays", false, 1, 0},
                        Case{"hidden: the screen's way back", true, 0, 1}}) {
    SCOPED_TRACE(c.name);
    backs = 0;
    auto menu = std::make_shared<DropDown>(ui::Rect::make(0, 44, 320, 416));
    menu->setHidden(c.hidden);
    screen->view().addSubview(menu);
    EXPECT_TRUE(goBackOnEscape(app()));
    EXPECT_EQ(menu->closes, c.closes);
    EXPECT_EQ(backs, c.backs);
    menu->removeFromSuperview();
  }
  // With the overlay gone the next Esc is the way back.
  backs = 0;
  auto menu = std::make_shared<DropDown>(ui::Rect::make(0, 44, 320, 416));
  screen->view().addSubview(menu);
  EXPECT_TRUE(goBackOnEscape(app()));
  EXPECT_TRUE(goBackOnEscape(app()));
  EXPECT_EQ(menu->closes, 1);
  EXPECT_EQ(backs, 1);
}

}  // namespace
}  // namespace zorva::app
