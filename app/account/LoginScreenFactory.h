#pragma once

// The login screen as the navigation facade makes it: over the shared messaging core and stores,
// with the application delegate keeping the login state when there is one.

#include "app/account/LoginHost.h"
#include "app/ui/ScreenRegistry.h"

namespace zorva::app {

class AppDelegate;

// The delegate's login state and the facade's navigation; without a published delegate (or
// facade) the state is kept here and the screen pops itself off its stack.
class AppDelegateLoginHost : public LoginScreenHost {
 public:
  std::string loginUserName() const override;
  void setLoginUserName(std::string name) override;
  std::optional<std::string> loginPassword() const override;
  void setLoginPassword(std::optional<std::string> password) override;
  std::optional<LoginInfo> lastLoginUser() const override;
  void setLastLoginUser(std::optional<LoginInfo> info) override;
  bool didAutoLoginStatus() const override;
  void setDidAutoLoginStatus(bool done) override;
  std::shared_ptr<DBTUser_UI> loginUser() const override;
  void setLoginUser(std::shared_ptr<DBTUser_UI> user) override;

  void loadLoginUserInfoFromDB() override;
  void popAndShowViewFromStack(ui::ViewController& screen) override;
  // The delegate brings the guest back on every tab (its store, its login).
  void resumeGuestLogin(ImBiz& biz) override;
  // The one-key registration overlay over the login screen (on the desktop it opens the web
  // registration page, as there is no SMS composer).
  void popOneKeyRegView(NewLoginController& screen) override;
  void reportLoginViewEntered(const std::string& imei) override;
  // The buddy tab's own-name label, when the window has the tab.
  void showFriendsTabUserName(const std::string& name) override;

 private:
  static AppDelegate* delegate();
};

ScreenRegistry::Factory loginScreenFactory();

}  // namespace zorva::app
