// The small Me-side pages the facade opens (about, gender, push settings, the anti-disturb score
// and question pages) in the main window with the real facade and the program's screens table: each
// shows its title and what the opener gave it, and its back button closes it through its own closer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/me/MeSubPages.h"
#include "app/ui/MeScreenTable.h"
#include "app/ui/ScreenRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/support/ui/UiDriver.h"

namespace zorva::app {
namespace {

using Strings = std::vector<std::string>;

template <class T>
T* findIn(ui::View& root, const std::function<bool(T&)>& match) {
  if (auto* view = dynamic_cast<T*>(&root); view && match(*view)) return view;
  for (const auto& sub : root.subviews())
    if (auto* found = findIn<T>(*sub, match)) return found;
  return nullptr;
}

class MeSubPagesTest : public test::MainWindowTest {
 protected:
  MeSubPagesTest() {
    // The program's own table lines for these pages, which reach the facade as the program does.
    setStaticSwitchViewController(window.get());
    registerMeScreens(programTable);
    for (const char* name : {"AboutViewController", "SeleterGenderViewController", "SetPushViewController",
                             "AntiDisturbLowestExpViewController", "AntiDisturbQuestionViewController"}) {
      window->screens().add(name, [this, className = std::string(name)](const ScreenInit& init) {
        return programTable.make(className, init);
      });
    }
  }
  ~MeSubPagesTest() override { setStaticSwitchViewController(nullptr); }

  ScreenRegistry programTable;

  MeSubPage& page() {
    auto* shown = dynamic_cast<MeSubPage*>(window->getTopViewController());
    EXPECT_NE(shown, nullptr);
    return *shown;
  }
  bool shows(const std::string& text) {
    return findIn<ui::Label>(page().view(), [&](ui::Label& label) { return label.text() == text && !label.hidden(); }) !=
           nullptr;
  }
  void tapBack() {
    auto* back = findIn<ui::Button>(page().view(), [](ui::Button& b) { return b.currentTitle() == "返回"; });
    ASSERT_NE(back, nullptr);
    ui::UiDriver driver(ui::Application::shared(), *clock, loop);
    ASSERT_TRUE(driver.tap(*back)) << driver.lastError();
    settle();
  }
};

TEST_F(MeSubPagesTest, EachPageShowsItsTitleAndItsBackButtonClosesIt) {
  struct Case {
    const char* title;
    std::function<void(MainWindow&)> open;
    const char* className;
  };
  const std::vector<Case> cases = {
      {"关于", [](MainWindow& w) { w.switchToAboutView(); }, "AboutViewController"},
      {"选择性别", [](MainWindow& w) { w.switchToSelectGenderView(1, "男"); },
       "SeleterGenderViewController"},
      {"推送设置", [](MainWindow& w) { w.switchToSetPushView(); }, "SetPushViewController"},
      {"设置积分限制", [](MainWindow& w) { w.switchToAntiDisturbLowestExp(); },
       "AntiDisturbLowestExpViewController"},
      {"需要回答问题", [](MainWindow& w) { w.switchToAntiDisturbQuestion(); },
       "AntiDisturbQuestionViewController"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    window->switchToFeedbakcView(false);
    c.open(*window);
    settle();
    ASSERT_EQ(stackClasses(), (Strings{"TabViewController", "FeedbackController", c.className}));
    EXPECT_TRUE(shows(c.title));
    // The facade asks each page once to show its data after the push (the about page has no data).
    EXPECT_EQ(page().refreshCount(), std::string(c.className) == "AboutViewController" ? 0 : 1);
    tapBack();
    EXPECT_EQ(stackClasses(), (Strings{"TabViewController", "FeedbackController"}));
    window->switchToTabView(true, false);
    settle();
  }
}

TEST_F(MeSubPagesTest, TheGenderPageShowsTheValueItWasOpenedWith) {
  window->switchToSelectGenderView(2, "女");
  settle();
  auto& gender = dynamic_cast<SeleterGenderViewController&>(page());
  EXPECT_EQ(gender.selectType(), 2);
  EXPECT_EQ(gender.selectedValue(), "女");
  EXPECT_TRUE(shows("女"));
}

}  // namespace
}  // namespace zorva::app
