#include "app/screens/LoginScreens.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/account/LoginController.h"
#include "platform/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "widgets/AlertWindow.h"

namespace zorva::app {
namespace {

using namespace ui;

// The stores and the core the pictured screens use: a folder of their own under the temporary
// folder, removed when the program ends.
struct PictureWorld {
  PictureWorld() {
    folder = std::filesystem::temp_directory_path() / ("zorva-login-screens-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("zorva-login-screens-" + std::to_string(::getpid())), ignored);
    });
    const auto resources = AppFolders::shared().resources();
    // A picture's stores serve no service: nothing above them to ask.
    const auto detached = std::make_shared<DetachedStorePort>();
    accounts = std::make_shared<DBMyInfo>(folder, resources, detached);
    accounts->InitAndCopy();
    store = std::make_shared<DBCenter>(folder, resources, detached);
    store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName);
    biz = std::make_shared<ImBiz>(Application::shared().runLoop());
  }
  void saveAccounts(int count) {
    if (saved >= count) return;
    for (; saved < count; ++saved) {
      accounts->setUid(10001 + saved);
      accounts->setName(std::to_string(10001 + saved));
      accounts->setPassword("zorva123");
      accounts->SaveMyInfo();
      accounts->exeSqlWith("update t_myinfo set last_login_time=? where uid=?", {1'600'000'000 + saved, 10001 + saved});
    }
    accounts->setUid(0);
  }
  std::filesystem::path folder;
  std::shared_ptr<DBMyInfo> accounts;
  std::shared_ptr<DBCenter> store;
  std::shared_ptr<ImBiz> biz;
  int saved = 0;
};

PictureWorld& loginPictureWorld() {
  static PictureWorld instance;
  return instance;
}

// The pictures' host: a still of the login screen loads, opens and reports nothing.
class PictureLoginHost : public LoginScreenHost {
 public:
  void loadLoginUserInfoFromDB() override {}
  void popOneKeyRegView(NewLoginController&) override {}
  void showFriendsTabUserName(const std::string&) override {}
  void reportLoginViewEntered(const std::string&) override {}
};

// A key window showing the screen pushed over a home screen; setup runs once the screen appeared.
// The keyboard is put away afterwards unless asked to stay.
std::shared_ptr<Window> loginWindow(int savedAccounts, const std::function<void(NewLoginController&)>& setup,
                                    bool keepKeyboard = false) {
  auto& w = loginPictureWorld();
  w.saveAccounts(savedAccounts);
  ui::AlertWindow::installAsToaster();
  auto window = std::make_shared<Window>();
  window->makeKeyAndVisible();
  auto screen = std::make_shared<NewLoginController>(std::make_shared<PictureLoginHost>(), w.biz, w.accounts, w.store);
  auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  nav->setNavigationBarHidden(true, false);
  window->setRootViewController(nav);
  nav->pushViewController(screen, false);
  Application::shared().runLoop().runUntilIdle();
  if (savedAccounts == 0) {
    screen->userNameTextField->setText("");
    screen->passTextField->setText("");
    screen->realPassword.clear();
  }
  setup(*screen);
  Application::shared().runLoop().runUntilIdle();
  if (auto* responder = Application::shared().firstResponder(); responder && !keepKeyboard)
    responder->resignFirstResponder();
  return window;
}

void verifyPage(NewLoginController& screen, bool registering) {
  screen.onBtnForgetPass();
  screen.mPhoneTextFieldInPhoneView->setText("13800000000");
  screen.mIsRegisterNewUser = registering ? 1 : 0;
  screen.alreadyHasVerifyCode();
  screen.mVerifyCodeTextFieldInVerifyView->setText("1234");
  screen.mVerifyCodeTextFieldInVerifyView->resignFirstResponder();
}

}  // namespace

std::vector<NamedScreen> loginScreens() {
  return {
      {"login-empty", [] { return loginWindow(0, [](NewLoginController&) {}); }},
      {"login-filled", [] { return loginWindow(3, [](NewLoginController&) {}); }},
      {"login-picker",
       [] { return loginWindow(3, [](NewLoginController& screen) { screen.selectLoginUserButtonPressed(); }); }},
      {"login-error",
       [] {
         return loginWindow(
             3,
             [](NewLoginController& screen) {
               // The screen's own login, answered with a wrong password.
               screen.doLoginWithUserPass();
               screen.BizNotificationToUI(3, 8, {});
             },
             true);
       }},
      // The full keyboard under the password, turned to its digits and symbols.
      {"keyboard-symbols",
       [] {
         return loginWindow(
             3,
             [](NewLoginController& screen) {
               screen.passTextField->becomeFirstResponder();
               ui::Keyboard::shared().showPage(ui::Keyboard::Page::Digits);
             },
             true);
       }},
      {"login-waiting",
       [] { return loginWindow(3, [](NewLoginController& screen) { screen.showWaitCyleTip("正在登录..."); }); }},
      {"login-phone",
       [] {
         return loginWindow(0, [](NewLoginController& screen) {
           screen.onBtnForgetPass();
           screen.mPhoneTextFieldInPhoneView->setText("13800000000");
           screen.mPhoneTextFieldInPhoneView->resignFirstResponder();
         });
       }},
      {"login-verify",
       [] {
         return loginWindow(0, [](NewLoginController& screen) {
           verifyPage(screen, true);
           screen.mNewNameTextField->setText("小明");
           screen.mNewPasswordTextField->setText("abcdef");
           screen.textFieldDoneEditing(*screen.mNewPasswordTextField);
         });
       }},
      // The password reset's code page as it comes: the keyboard up under the code field.
      {"login-reset-verify",
       [] {
         return loginWindow(
             0,
             [](NewLoginController& screen) {
               screen.onBtnForgetPass();
               screen.mPhoneTextFieldInPhoneView->setText("13800000000");
               screen.alreadyHasVerifyCode();
             },
             true);
       }},
      {"login-verify-waiting",
       [] {
         return loginWindow(0, [](NewLoginController& screen) {
           verifyPage(screen, false);
           screen.mNewPasswordTextField->setText("s3cret9");
           screen.showWaitCyleTip("正在提交验证码...");
         });
       }},
  };
}

}  // namespace zorva::app
