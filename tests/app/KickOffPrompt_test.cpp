// After the service logged the account out: event 4 offers an action sheet, events 3 and 5 log out
// and show an alert; every button leads to its action (quit through an injectable terminator, the
// login screen, a new login).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/me/SelfSettingViewController.h"
#include "app/ui/KickOffPrompt.h"
#include "app/ui/TabViewController.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/widgets/ImViewFixture.h"

namespace zorva::app {
namespace {

class KickOffPromptTest : public ui::test::UiFixture {
 protected:
  KickOffPromptTest() {
    tabs = std::make_shared<TabViewController>(std::make_shared<ui::ViewController>(),
                                               std::make_shared<ui::ViewController>(),
                                               std::make_shared<ui::ViewController>(), [] { return UnreadCounts{}; });
    window->setRootViewController(tabs);
    driver.settle();
  }
  ~KickOffPromptTest() override { ui::ModalPanel::releaseAll(); }

  std::shared_ptr<KickOffPrompt> prompt() {
    return std::make_shared<KickOffPrompt>(KickActions{[this] { done.push_back("quit"); },
                                                       [this] { done.push_back("login screen"); },
                                                       [this] { done.push_back("login"); }});
  }

  std::vector<std::string> done;
  std::shared_ptr<TabViewController> tabs;
};

TEST_F(KickOffPromptTest, LoggedInElsewhereOffersQuitReloginAndSwitch) {
  struct Case {
    const char* button;
    const char* action;
  };
  const Case cases[] = {{"退出", "quit"}, {"重新登录", "login"}, {"切换帐号", "login screen"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.button);
    done.clear();
    auto kick = prompt();
    kick->showLoggedInElsewhere(tabs->tabBar());
    auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1U);
    ui::ActionSheet& sheet = *sheets.front();
    EXPECT_EQ(sheet.title(), "你已经在其他地方登录");
    ASSERT_EQ(sheet.numberOfButtons(), 3);
    EXPECT_EQ(sheet.buttonTitleAtIndex(sheet.cancelButtonIndex()), "退出");
    EXPECT_EQ(sheet.destructiveButtonIndex(), -1);
    int index = -1;
    for (int i = 0; i < sheet.numberOfButtons(); ++i)
      if (sheet.buttonTitleAtIndex(i) == row.button) index = i;
    ASSERT_GE(index, 0);
    ASSERT_TRUE(driver.tap(*sheet.buttonAtIndex(index))) << driver.lastError();
    driver.settle();
    EXPECT_EQ(done, std::vector<std::string>{row.action});
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());
  }
}

TEST_F(KickOffPromptTest, BlockedAccountAlertOffersSwitchAndQuit) {
  struct Case {
    int event;
    const char* title;
    int button;
    const char* action;
  };
  const Case cases[] = {{5, "此帐号已被冻结", 0, "login screen"}, {5, "此帐号已被冻结", 1, "quit"},
                        {3, "此帐号已被禁用", 0, "login screen"}, {3, "此帐号已被禁用", 1, "quit"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.title + std::to_string(row.button));
    done.clear();
    auto kick = prompt();
    kick->showAccountBlocked(row.event, "spam");
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1U);
    ui::AlertView& alert = *alerts.front();
    EXPECT_EQ(alert.title(), row.title);
    EXPECT_EQ(alert.message(), "你因涉嫌[ spam");
    ASSERT_EQ(alert.numberOfButtons(), 2);
    EXPECT_EQ(alert.buttonTitleAtIndex(0), "切换帐号");
    EXPECT_EQ(alert.buttonTitleAtIndex(1), "退出");
    ASSERT_TRUE(driver.tap(*alert.buttonAtIndex(row.button))) << driver.lastError();
    driver.settle();
    EXPECT_EQ(done, std::vector<std::string>{row.action});
  }
}

// The note is the service's HTML: shown rendered over the alert's plain body; a tapped link is never
// loaded in the alert and leaves through the URL sink only when it is an http or https address.
TEST_F(KickOffPromptTest, TheNoteIsRenderedAndOnlyWebLinksLeaveThroughTheUrlSink) {
  std::vector<std::string> opened;
  auto kick = prompt();
  kick->setURLSink([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  kick->showAccountBlocked(3, R"html(<b>刷屏</b>，<a href="http://help.example/appeal">申诉</a> )html"
                              R"html(<a href="javascript:alert(1)">脚本</a> <a href="file:///etc/passwd">文件</a> )html"
                              R"html(<a href="HTTPS://help.example/rules">规则</a>)html");
  auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1U);
  ui::AlertView& alert = *alerts.front();
  EXPECT_TRUE(alert.bodyTextLabel().hidden());
  ui::WebView* page = nullptr;
  for (const auto& view : alert.subviews())
    if (auto* web = dynamic_cast<ui::WebView*>(view.get())) page = web;
  ASSERT_NE(page, nullptr);
  driver.settle();
  EXPECT_NE(page->page().text.find("你因涉嫌[ 刷屏"), std::string::npos) << page->page().text;
  EXPECT_EQ(page->page().text.find("<b>"), std::string::npos);

  struct Case {
    const char* link;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"申诉", {"http://help.example/appeal"}},
      {"脚本", {}},
      {"文件", {}},
      {"规则", {"HTTPS://help.example/rules"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.link);
    opened.clear();
    ASSERT_TRUE(page->tapLink(row.link));
    driver.settle();
    EXPECT_EQ(opened, row.opened);
    EXPECT_FALSE(page->canGoBack()) << "no link is loaded inside the alert";
  }
  EXPECT_TRUE(done.empty());
}

TEST_F(KickOffPromptTest, UnknownTitlesAndMissingActionsDoNothing) {
  auto kick = std::make_shared<KickOffPrompt>(KickActions{});
  kick->doKickEvent("退出");
  kick->doKickEvent("取消");
  auto recording = prompt();
  recording->doKickEvent("");
  EXPECT_TRUE(done.empty());
}

// The prompt as the client wires it, over tabs whose Me tab is the real account switch.
class KickOffThroughTheTabsTest : public KickOffPromptTest {
 protected:
  class LoginFacade : public ui::test::RecordingFacade {
   public:
    std::shared_ptr<ui::ViewController> switchToLoginView(bool animated) override {
      logins.push_back(animated);
      return {};
    }
    std::vector<bool> logins;
  };

  KickOffThroughTheTabsTest() {
    SelfSettingViewController::Services services;
    services.facade = [this] { return &facade; };
    services.regSwitchUser = [this](std::int32_t uid) { done.push_back("switch statistic " + std::to_string(uid)); };
    services.userLoggingOut = [this] {
      done.push_back("channel left and forgotten");
      return true;
    };
    me = std::make_shared<SelfSettingViewController>(std::move(services));
    tabs = std::make_shared<TabViewController>(std::make_shared<ui::ViewController>(),
                                               std::make_shared<ui::ViewController>(), me, [] { return UnreadCounts{}; });
    window->setRootViewController(tabs);
    driver.settle();
    kick = std::make_shared<KickOffPrompt>(
        KickOffPrompt::throughTabs([this] { return static_cast<ui::TabBarController*>(tabs.get()); },
                                   [this] { done.push_back("quit"); }));
  }

  LoginFacade facade;
  std::shared_ptr<SelfSettingViewController> me;
  std::shared_ptr<KickOffPrompt> kick;
};

// "切换帐号" after the kick-off is the Me tab's account switch: the account's channel is left and
// forgotten before the login screen opens (so the guest or the next login is not taken back into
// its room). The Me tab's button statistic is not counted for it.
TEST_F(KickOffThroughTheTabsTest, SwitchingAccountLeavesAndForgetsTheChannelAsTheMeTabDoes) {
  struct Case {
    const char* what;
    std::function<void()> show;
    std::function<void()> press;
  };
  const Case cases[] = {
      {"logged in elsewhere", [this] { kick->showLoggedInElsewhere(tabs->tabBar()); },
       [this] {
         ASSERT_TRUE(driver.pressSheetButton("切换帐号")) << driver.lastError();
       }},
      {"account frozen", [this] { kick->showAccountBlocked(5, "spam"); },
       [this] {
         auto alerts = ui::AlertView::visibleAlerts();
         ASSERT_EQ(alerts.size(), 1U);
         ASSERT_TRUE(driver.tap(*alerts.front()->buttonAtIndex(0))) << driver.lastError();
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    done.clear();
    facade.logins.clear();
    row.show();
    driver.settle();
    ASSERT_NO_FATAL_FAILURE(row.press());
    driver.settle();
    EXPECT_EQ(done, std::vector<std::string>{"channel left and forgotten"});
    EXPECT_EQ(facade.logins, std::vector<bool>{true}) << "the login screen, animated";
  }
  kick->doKickEvent("退出");
  EXPECT_EQ(done.back(), "quit");
}

}  // namespace
}  // namespace zorva::app
