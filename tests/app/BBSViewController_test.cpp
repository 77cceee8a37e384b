// The in-app browser on a scripted web engine: history buttons follow the page's history once a
// load ends, the menu hands the first address to the system browser, the bars fold; and the first-run
// guide's two buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/browser/BBSViewController.h"
#include "app/browser/UserGuildController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalPanel.h"
#include "platform/ui/Style.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::app {
namespace {

constexpr const char* kHome = "https://bbs.example/home";
constexpr const char* kTopic = "https://bbs.example/topic";
constexpr const char* kReply = "https://bbs.example/reply";

class BBSViewControllerTest : public ui::test::UiFixture {
 protected:
  BBSViewControllerTest() {
    engine->pages[kHome] = "<html><title>首页</title><body><a href='topic'>话题</a></body></html>";
    engine->pages[kTopic] = "<html><body><a href='reply'>回复</a><a href='missing'>坏链接</a></body></html>";
    engine->pages[kReply] = "<html><body>回复内容</body></html>";
    engine->pages[BBSViewController::kDefaultPage] = "<html><body>注册</body></html>";
    ui::WebEngine::factory() = [this] { return engine; };
    application->openURLSink = [this](const std::string& url) {
      opened.push_back(url);
      return true;
    };
  }
  ~BBSViewControllerTest() override {
    ui::ModalPanel::releaseAll();
    ui::WebEngine::factory() = [] { return ui::WebEngine::makeHttp(); };
  }

  std::shared_ptr<BBSViewController> open(std::optional<std::string> url, std::optional<std::string> title = {}) {
    auto browser = std::make_shared<BBSViewController>(std::move(url), std::move(title),
                                                       BBSViewController::Actions{[this] { closed++; }, {}});
    window->setRootViewController(browser);
    driver.settle();
    return browser;
  }
  void expectButtons(BBSViewController& browser, bool back, bool forward) {
    EXPECT_EQ(browser.backButton().enabled(), back);
    EXPECT_EQ(browser.forwardButton().enabled(), forward);
  }

  std::shared_ptr<ui::FakeWebEngine> engine = std::make_shared<ui::FakeWebEngine>();
  std::vector<std::string> opened;
  int closed = 0;
};

TEST_F(BBSViewControllerTest, HistoryButtonsFollowTheHistoryWhenALoadEnds) {
  auto browser = open(std::string(kHome), std::string("论坛"));
  EXPECT_EQ(browser->titleLabel().text(), "论坛");
  expectButtons(*browser, false, false);
  EXPECT_TRUE(browser->loadingIndicator().hidden());

  // A step, then the buttons before the load ends (a tapped button already lets the load end, as
  // the driver runs the loop) and after it.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool backBefore, forwardBefore, back, forward;
    const char* shown;
  };
  const Step steps[] = {
      {"follow a link", [&] { ASSERT_TRUE(browser->webView().tapLink("话题")); }, false, false, true, false, kTopic},
      {"follow another", [&] { ASSERT_TRUE(browser->webView().tapLink("回复")); }, true, false, true, false, kReply},
      {"back", [&] { ASSERT_TRUE(driver.tap(browser->backButton())) << driver.lastError(); }, true, false, true, true, kTopic},
      {"back again", [&] { ASSERT_TRUE(driver.tap(browser->backButton())); }, true, true, false, true, kHome},
      {"forward", [&] { ASSERT_TRUE(driver.tap(browser->forwardButton())); }, false, true, true, true, kTopic},
      {"reload", [&] { ASSERT_TRUE(driver.tap(browser->reloadButton())); }, true, true, true, true, kTopic},
      {"a link that fails", [&] { ASSERT_TRUE(browser->webView().tapLink("坏链接")); }, true, true, true, false, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const bool linkTap = std::string(step.what).find("link") != std::string::npos ||
                         std::string(step.what).find("another") != std::string::npos;
    step.act();
    if (linkTap) {
      expectButtons(*browser, step.backBefore, step.forwardBefore);
      EXPECT_FALSE(browser->loadingIndicator().hidden()) << "spins while the page loads";
      EXPECT_TRUE(browser->loadingIndicator().isAnimating());
    }
    driver.settle();
    expectButtons(*browser, step.back, step.forward);
    EXPECT_TRUE(browser->loadingIndicator().hidden());
    if (*step.shown) {
      EXPECT_EQ(browser->webView().currentUrl(), step.shown);
    }
  }
  EXPECT_FALSE(driver.tap(browser->forwardButton())) << "nothing ahead after a new page";
}

TEST_F(BBSViewControllerTest, NoAddressOpensTheRegistrationPageUnderTheScreensOwnTitle) {
  auto browser = open(std::nullopt);
  EXPECT_EQ(browser->getBBSUrl(), BBSViewController::kDefaultPage);
  ASSERT_EQ(engine->fetched, std::vector<std::string>{BBSViewController::kDefaultPage});
  EXPECT_EQ(browser->titleLabel().text(), "Zorva注册");
}

TEST_F(BBSViewControllerTest, TheEmbeddedWorldsRegistrationPageTakesThePlaceOfTheBuiltInOne) {
  constexpr const char* kWorldPage = "http://127.0.0.1:8080/m_register.do";
  BBSViewController::setEmbeddedRegistrationPage(kWorldPage);
  auto browser = open(std::nullopt);
  BBSViewController::setEmbeddedRegistrationPage({});
  ASSERT_EQ(engine->fetched, std::vector<std::string>{kWorldPage});
}

// The texts of the visible labels in the view's tree.
void collectTexts(const ui::View& view, std::vector<std::string>& texts) {
  if (view.hidden()) return;
  if (const auto* label = dynamic_cast<const ui::Label*>(&view); label && !label->text().empty())
    texts.push_back(label->text());
  for (const auto& child : view.subviews()) collectTexts(*child, texts);
}

TEST_F(BBSViewControllerTest, APageThatCannotLoadOnlyStopsTheIndicator) {
  auto browser = open(std::string(kTopic), std::string("论坛"));
  std::vector<std::string> before;
  collectTexts(browser->view(), before);
  ASSERT_TRUE(browser->webView().tapLink("坏链接"));
  EXPECT_TRUE(browser->loadingIndicator().isAnimating());
  driver.settle();
  EXPECT_FALSE(browser->loadingIndicator().isAnimating());
  EXPECT_TRUE(browser->loadingIndicator().hidden());
  std::vector<std::string> after;
  collectTexts(browser->view(), after);
  EXPECT_EQ(after, before) << "no message";
  EXPECT_TRUE(driver.alerts().empty());
}

TEST_F(BBSViewControllerTest, AnAddressThatIsNoWebAddressLoadsNothing) {
  for (const char* url : {"", "not a url", "file:///etc/passwd", "javascript:alert(1)", "https://", "http:///x"}) {
    SCOPED_TRACE(url);
    engine->fetched.clear();
    auto browser = open(std::string(url));
    EXPECT_TRUE(engine->fetched.empty());
    EXPECT_TRUE(browser->loadingIndicator().hidden());
  }
}

TEST_F(BBSViewControllerTest, OpenInBrowserHandsOverTheFirstAddressAndCancelHandsOverNothing) {
  auto browser = open(std::string(kHome));
  ASSERT_TRUE(browser->webView().tapLink("话题"));
  driver.settle();
  ASSERT_EQ(browser->webView().currentUrl(), kTopic);

  ASSERT_TRUE(driver.tap(browser->menuButton()));
  auto* sheet = driver.actionSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), "请选择需要的操作");
  // The sheet's one choice is its destructive-style (red) button.
  ASSERT_NE(sheet->destructiveButtonIndex(), -1);
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "浏览器中打开");
  EXPECT_EQ(sheet->buttonAtIndex(sheet->destructiveButtonIndex())->backgroundColor(), ui::style::color::negative);
  EXPECT_EQ(sheet->numberOfButtons(), 2);
  ASSERT_TRUE(driver.pressSheetButton("取消"));
  driver.settle();
  EXPECT_TRUE(opened.empty());

  ASSERT_TRUE(driver.tap(browser->menuButton()));
  ASSERT_TRUE(driver.pressSheetButton("浏览器中打开"));
  driver.settle();
  EXPECT_EQ(opened, std::vector<std::string>{kHome}) << "the first address, not the page shown";

  // Opened without an address: the registration page, whatever is shown.
  opened.clear();
  auto registration = open(std::nullopt);
  ASSERT_TRUE(driver.tap(registration->menuButton()));
  ASSERT_TRUE(driver.pressSheetButton("浏览器中打开"));
  driver.settle();
  EXPECT_EQ(opened, std::vector<std::string>{BBSViewController::registrationPage()});
}

TEST_F(BBSViewControllerTest, FoldingTwiceBringsTheBarsAndTheFrameBack) {
  auto browser = open(std::string(kHome));
  const ui::Rect withBars = ui::Rect::make(0, 44, 320, 372);
  EXPECT_EQ(browser->webView().frame(), withBars);
  ASSERT_TRUE(driver.tap(browser->foldButton()));
  EXPECT_EQ(browser->topView().alpha(), 0);
  EXPECT_EQ(browser->bottomView().alpha(), 0);
  EXPECT_EQ(browser->webView().frame(), ui::Rect::make(0, 0, 320, 460));
  seconds(0.3);
  ASSERT_TRUE(driver.tap(browser->foldButton()));
  seconds(0.3);
  EXPECT_EQ(browser->topView().alpha(), 1);
  EXPECT_EQ(browser->bottomView().alpha(), 1);
  EXPECT_EQ(browser->webView().frame(), withBars);
}

// With the bars folded away the fold button sits on the page, which is white here: its white title
// must still stand out (a contrast of at least 3 to 1), or the bars could never be brought back.
TEST_F(BBSViewControllerTest, FoldedAwayTheFoldButtonStillShowsOnAWhitePage) {
  const auto luminance = [](double r, double g, double b) {
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  auto browser = open(std::string(kHome));
  ASSERT_TRUE(driver.tap(browser->foldButton()));
  seconds(0.3);
  const ui::Color back = browser->foldButton().backgroundColor();
  const auto overWhite = [&](double c) { return c * back.alpha + (1 - back.alpha); };
  const double backing = luminance(overWhite(back.red), overWhite(back.green), overWhite(back.blue));
  EXPECT_GE((1.0 + 0.05) / (backing + 0.05), 3.0);
  ASSERT_TRUE(driver.tap(browser->foldButton()));
  seconds(0.3);
  EXPECT_EQ(browser->foldButton().backgroundColor().alpha, 0) << "back on its bar, the button needs no backing";
}

TEST_F(BBSViewControllerTest, BackLeavesTheBrowser) {
  auto browser = open(std::string(kHome));
  ASSERT_TRUE(driver.tap(*driver.byText("返回")));
  EXPECT_EQ(closed, 1);
}

class UserGuildControllerTest : public ui::test::UiFixture {};

TEST_F(UserGuildControllerTest, TryingLeavesAGuestAndLoggingInOpensTheLoginScreenInModeOne) {
  struct Case {
    bool login;
    std::vector<int> opened;
  };
  for (const Case& row : {Case{false, {}}, Case{true, {1}}}) {
    SCOPED_TRACE(row.login);
    std::vector<int> opened;
    auto guide = std::make_shared<UserGuildController>([&](int mode) { opened.push_back(mode); });
    window->addSubview(guide->viewPtr());
    driver.settle();
    EXPECT_EQ(guide->loginButton().layer().cornerRadius, 5);
    ASSERT_TRUE(driver.tap(row.login ? guide->loginButton() : guide->tryButton())) << driver.lastError();
    EXPECT_EQ(guide->view().superview(), nullptr) << "the guide is gone";
    EXPECT_EQ(opened, row.opened);
  }
}

}  // namespace
}  // namespace zorva::app
