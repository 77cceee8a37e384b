// The built account screens as the navigation facade opens them: the first-run guide leads to the
// login screen, the browser closes through the facade, and a bound number leads to the
// find-by-phone screen in place of the binding screen.
#include <gtest/gtest.h>

#include "app/account/BindMobileController.h"
#include "app/browser/BBSViewController.h"
#include "app/ui/MainWindowAppPort.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WebEngine.h"
#include "tests/app/MainWindowTestSupport.h"

namespace zorva::app {
namespace {

using Strings = std::vector<std::string>;

class AccountScreensFacadeTest : public test::MainWindowTest {
 protected:
  AccountScreensFacadeTest() {
    setStaticSwitchViewController(window.get());
    pages->pages[BBSViewController::kDefaultPage] = "<html><body>注册</body></html>";
    ui::WebEngine::factory() = [this] { return pages; };
  }
  ~AccountScreensFacadeTest() override {
    ui::WebEngine::factory() = [] { return ui::WebEngine::makeHttp(); };
    setStaticSwitchViewController(nullptr);
  }

  std::shared_ptr<ui::FakeWebEngine> pages = std::make_shared<ui::FakeWebEngine>();
  ui::UiDriver driver{ui::Application::shared(), *clock, loop};
};

TEST_F(AccountScreensFacadeTest, TheGuidesLoginButtonOpensTheLoginScreen) {
  MainWindowAppPort port(window);
  port.showFirstRunGuide();
  auto* login = driver.byText("登录");
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(driver.tap(*login)) << driver.lastError();
  settle();
  EXPECT_EQ(stackClasses(), (Strings{"TabViewController", "NewLoginController"}));
}

TEST_F(AccountScreensFacadeTest, TheBrowserWithoutAnAddressShowsTheRegistrationPageAndClosesThroughTheFacade) {
  window->switchToBBSView({}, {});
  settle();
  ASSERT_EQ(stackClasses(), (Strings{"TabViewController", "BBSViewController"}));
  EXPECT_EQ(pages->fetched, Strings{BBSViewController::kDefaultPage});
  auto* back = driver.byText("返回");
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(driver.tap(*back)) << driver.lastError();
  settle();
  EXPECT_EQ(stackClasses(), Strings{"TabViewController"});
}

TEST_F(AccountScreensFacadeTest, ABoundNumberReplacesTheBindingScreenWithTheFindByPhoneScreen) {
  biz->state.loginedSuccess = true;
  window->switchToBindMobileView();
  settle();
  auto* bind = dynamic_cast<BindMobileController*>(window->getTopViewController());
  ASSERT_NE(bind, nullptr);
  bind->phoneField().setText("13912345678");
  bind->BizNotificationToUI(0, pb::ZProto_TypeImPhoneVerifyAck, {});
  bind->codeField().setText("5678");
  bind->onBtnMobileNextFromVerify();
  ASSERT_EQ(net->sentOf(pb::ZProto_TypeRegisterReq).size(), 1u);
  pb::RegisterAck ack;
  ack.set_result(pb::RegisterAckResultSuccess);
  bind->BizNotificationToUI(0, pb::ZProto_TypeRegisterAck, {ack});
  settle();
  EXPECT_EQ(stackClasses(), (Strings{"TabViewController", "SearchNewFriendByPhoneViewController"}));
}

}  // namespace
}  // namespace zorva::app
