// The built account screens as the navigation facade opens them: the first-run guide leads to the
// login screen, the browser closes through the facade, and a bound number leads to the
// find-by-phone screen in place of the binding screen.
#include <gtest/gtest.h>

#include "app/account/BindMobileController.h"
#include "app/account/LoginController.h"
#include "app/browser/BBSViewController.h"
#include "app/ui/MainWindowAppPort.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "tests/support/ui/UiDriver.h"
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

// Each field of the account screens brings up the keys its content needs: the account (a number,
// a bound phone number or a name) the full keys on their digits, a password the full keys on their
// letters, a phone number and an SMS code the number pad.
TEST_F(AccountScreensFacadeTest, EachAccountFieldGetsTheKeysItsContentNeeds) {
  auto& keyboard = ui::Keyboard::shared();
  const auto keysFor = [&](ui::TextField& field) -> std::vector<std::string> {
    EXPECT_TRUE(driver.tap(field)) << driver.lastError();
    settle();
    std::vector<std::string> shown;
    for (const char* name : {"Digit-1", "Letter-q", "Page-Letters", "Page-Digits", "NumberPad-1"})
      if (keyboard.findKeyView(name)) shown.emplace_back(name);
    field.resignFirstResponder();
    return shown;
  };
  window->switchToLoginView(false);
  settle();
  auto* login = dynamic_cast<NewLoginController*>(window->getTopViewController());
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(keysFor(*login->userNameTextField), (Strings{"Digit-1", "Page-Letters"})) << "帐号/手机号";
  EXPECT_EQ(keysFor(*login->passTextField), (Strings{"Letter-q", "Page-Digits"})) << "密码";
  login->onBtnForgetPass();
  settle();
  EXPECT_EQ(keysFor(*login->mPhoneTextFieldInPhoneView), Strings{"NumberPad-1"}) << "手机号码";
  window->popAndShowViewFromStackNoAnimated();
  settle();

  biz->state.loginedSuccess = true;
  window->switchToBindMobileView();
  settle();
  auto* bind = dynamic_cast<BindMobileController*>(window->getTopViewController());
  ASSERT_NE(bind, nullptr);
  EXPECT_EQ(keysFor(bind->phoneField()), Strings{"NumberPad-1"}) << "请输入手机号码";
  bind->phoneField().setText("13912345678");
  bind->BizNotificationToUI(0, pb::ZProto_TypeImPhoneVerifyAck, {});
  settle();
  EXPECT_EQ(keysFor(bind->codeField()), Strings{"NumberPad-1"}) << "请输入验证码";
}

}  // namespace
}  // namespace zorva::app
