#include "platform/ui/AlertView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Style.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

struct Recorder : AlertViewDelegate, ActionSheetDelegate {
  std::vector<std::string> calls;
  void clickedButtonAtIndex(AlertView& a, int i) override { calls.push_back("click " + a.buttonTitleAtIndex(i)); }
  void willDismissWithButtonIndex(AlertView&, int i) override { calls.push_back("will " + std::to_string(i)); }
  using ActionSheetDelegate::willDismissWithButtonIndex;
  void didDismissWithButtonIndex(AlertView&, int i) override { calls.push_back("did " + std::to_string(i)); }
  void actionSheet(ActionSheet& s, int i) override { calls.push_back("click " + s.buttonTitleAtIndex(i)); }
  void didDismissWithButtonIndex(ActionSheet&, int i) override { calls.push_back("did " + std::to_string(i)); }
};

using Titles = std::vector<std::string>;

Titles titlesOf(int count, const std::function<std::string(int)>& at) {
  Titles out;
  for (int i = 0; i < count; ++i) out.push_back(at(i));
  return out;
}

TEST(AlertIndices, CancelFirstThenOthers) {
  struct Case {
    std::optional<std::string> cancel;
    Titles others;
    Titles expected;
    int cancelIndex;
    int firstOther;
  };
  const Case cases[] = {
      {"取消", {"确定"}, {"取消", "确定"}, 0, 1},
      {"确定", {}, {"确定"}, 0, -1},
      {std::nullopt, {"重试", "退出"}, {"重试", "退出"}, -1, 0},
      {"取消", {"a", "b", "c"}, {"取消", "a", "b", "c"}, 0, 1},
  };
  for (const auto& c : cases) {
    AlertView alert("标题", "内容", {}, c.cancel, c.others);
    EXPECT_EQ(titlesOf(alert.numberOfButtons(), [&](int i) { return alert.buttonTitleAtIndex(i); }), c.expected);
    EXPECT_EQ(alert.cancelButtonIndex(), c.cancelIndex);
    EXPECT_EQ(alert.firstOtherButtonIndex(), c.firstOther);
    EXPECT_EQ(alert.buttonTitleAtIndex(-1), "");
    EXPECT_EQ(alert.buttonTitleAtIndex(alert.numberOfButtons()), "");
  }
  AlertView alert("", "", {}, "取消", {});
  EXPECT_EQ(alert.addButtonWithTitle("再试"), 1);
}

// At process exit the thread's own run loop goes before the shared application (a static): the
// application, going last with an alert still shown, must not reach the loop.
TEST(AlertLifetime, AnApplicationOutlivingItsRunLoopLeavesTheLoopAlone) {
  auto loop = std::make_unique<RunLoop>();
  loop->bindToCurrentThread();
  Application::setShared(std::make_unique<Application>(*loop));
  auto alert = std::make_shared<AlertView>("标题", "内容", std::weak_ptr<AlertViewDelegate>{}, "取消", Titles{});
  alert->show();
  loop.reset();
  Application::setShared(nullptr);
}

TEST(SheetIndices, DestructiveThenOthersThenCancel) {
  struct Case {
    std::optional<std::string> cancel;
    std::optional<std::string> destructive;
    Titles others;
    Titles expected;
    int cancelIndex;
    int destructiveIndex;
  };
  const Case cases[] = {
      {"取消", "删除", {"转发", "复制"}, {"删除", "转发", "复制", "取消"}, 3, 0},
      {"取消", std::nullopt, {"拍照", "从相册选择"}, {"拍照", "从相册选择", "取消"}, 2, -1},
      {std::nullopt, "退出", {}, {"退出"}, -1, 0},
  };
  for (const auto& c : cases) {
    ActionSheet sheet("", {}, c.cancel, c.destructive, c.others);
    EXPECT_EQ(titlesOf(sheet.numberOfButtons(), [&](int i) { return sheet.buttonTitleAtIndex(i); }), c.expected);
    EXPECT_EQ(sheet.cancelButtonIndex(), c.cancelIndex);
    EXPECT_EQ(sheet.destructiveButtonIndex(), c.destructiveIndex);
  }
}

class Alerts : public test::UiFixture {
 protected:
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(Alerts, PressingAButtonReportsItsIndexThenDismisses) {
  auto alert = std::make_shared<AlertView>("提示", "确定要退出吗？", recorder, "取消", Titles{"退出"});
  alert->show();
  std::weak_ptr<AlertView> weak = alert;
  alert.reset();  // a shown alert keeps itself
  ASSERT_EQ(driver.alerts().size(), 1u);
  ASSERT_TRUE(driver.pressAlertButton("退出")) << driver.lastError();
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"click 退出", "will 1"}));
  EXPECT_TRUE(driver.alerts().empty());
  seconds(0.3);
  EXPECT_EQ(recorder->calls.back(), "did 1");
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(driver.pressAlertButton("退出"));
}

TEST(AlertLifetime, AnAlertLeftUpGoesWithTheApplication) {
  RunLoop loop(std::make_shared<ManualClock>());
  loop.bindToCurrentThread();
  Application::setShared(std::make_unique<Application>(loop));
  auto recorder = std::make_shared<Recorder>();
  auto alert = std::make_shared<AlertView>("提示", "", recorder, "确定");
  alert->show();
  std::weak_ptr<AlertView> weak = alert;
  alert.reset();
  EXPECT_FALSE(weak.expired());
  Application::setShared(nullptr);
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(AlertView::visibleAlerts().empty());
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(Alerts, CustomSubviewsTakeTouchesOverTheBox) {
  auto alert = std::make_shared<AlertView>("输入密码", "\n\n\n", recorder, "取消", Titles{"确定"});
  auto field = std::make_shared<Button>(Rect::make(12, 55, 260, 31));
  int taps = 0;
  field->addAction([&](Control&) { ++taps; }, ControlEvent::TouchUpInside);
  alert->addSubview(field);
  alert->show();
  EXPECT_GE(alert->bounds().size.height, 55 + 31);
  ASSERT_TRUE(driver.tap(*field)) << driver.lastError();
  EXPECT_EQ(taps, 1);
  // The window under the alert takes no touches while it is up.
  auto below = std::make_shared<Button>(Rect::make(0, 0, 320, 40));
  window->addSubview(below);
  EXPECT_FALSE(driver.tap(*below));
  alert->dismissWithClickedButtonIndex(0, false);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will 0", "did 0"}));
  EXPECT_TRUE(driver.tap(*below)) << driver.lastError();
}

TEST_F(Alerts, SheetFromTheTabBar) {
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({std::make_shared<ViewController>()});
  window->setRootViewController(tabs);
  auto sheet = std::make_shared<ActionSheet>("", recorder, "取消", std::nullopt, Titles{"拍照", "从相册选择"});
  sheet->showFromTabBar(tabs->tabBar());
  ASSERT_EQ(driver.actionSheet(), sheet.get());
  ASSERT_TRUE(driver.pressSheetButton("从相册选择")) << driver.lastError();
  seconds(0.5);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"click 从相册选择", "did 1"}));
  EXPECT_EQ(driver.actionSheet(), nullptr);
}

// Red says "this destroys something": only the destructive button has it; ordinary actions (an
// agreement, opening a page elsewhere) and the cancel button are drawn plain.
TEST_F(Alerts, OnlyTheDestructiveButtonIsDrawnRed) {
  struct Case {
    std::optional<std::string> destructive;
    Titles others;
  } cases[] = {{"删除", {"转发"}}, {std::nullopt, {"同意"}}, {std::nullopt, {"浏览器中打开", "复制链接"}}};
  for (const auto& c : cases) {
    auto sheet = std::make_shared<ActionSheet>("标题", recorder, "取消", c.destructive, c.others);
    sheet->showInView(*window);
    for (int i = 0; i < sheet->numberOfButtons(); ++i) {
      SCOPED_TRACE(sheet->buttonTitleAtIndex(i));
      const bool red = sheet->buttonAtIndex(i)->backgroundColor() == style::color::negative;
      EXPECT_EQ(red, i == sheet->destructiveButtonIndex());
    }
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
  }
}

// Keys typed while a sheet is open do not reach the field behind it: the field loses the focus.
TEST_F(Alerts, ASheetTakesTheFocusFromTheFieldBehindIt) {
  auto field = std::make_shared<TextField>(Rect::make(10, 100, 200, 30));
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  auto sheet = std::make_shared<ActionSheet>("", recorder, "取消", std::nullopt, Titles{"拍照"});
  sheet->showInView(*window);
  EXPECT_FALSE(field->isFirstResponder());
  sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
}

}  // namespace
}  // namespace zorva::ui
