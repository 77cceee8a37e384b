#pragma once

// What the login screen shares with the application delegate: the login state it fills in and
// the navigation it asks for. The delegate implements it; tests and the screen pictures fill the
// delegate's operations with their own (the state and the plain pop off the navigation stack are
// kept here).

#include <memory>
#include <optional>
#include <string>

#include "service/contacts/DBTUser_UI.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva::ui {
class ViewController;
}

namespace zorva::app {

class NewLoginController;

class LoginScreenHost {
 public:
  virtual ~LoginScreenHost() = default;

  // ---- the delegate's login state (kept here unless the delegate keeps it)
  virtual std::string loginUserName() const { return loginUserName_; }
  virtual void setLoginUserName(std::string name) { loginUserName_ = std::move(name); }
  // None while signed in as a guest.
  virtual std::optional<std::string> loginPassword() const { return loginPassword_; }
  virtual void setLoginPassword(std::optional<std::string> password) { loginPassword_ = std::move(password); }
  // The saved account of the name logging in; none when no saved account has that name.
  virtual std::optional<LoginInfo> lastLoginUser() const { return lastLoginUser_; }
  virtual void setLastLoginUser(std::optional<LoginInfo> info) { lastLoginUser_ = std::move(info); }
  virtual bool didAutoLoginStatus() const { return didAutoLoginStatus_; }
  virtual void setDidAutoLoginStatus(bool done) { didAutoLoginStatus_ = done; }
  // The user shown as logging in (its row is read from the account database); made on first use.
  virtual std::shared_ptr<DBTUser_UI> loginUser() const { return loginUser_; }
  virtual void setLoginUser(std::shared_ptr<DBTUser_UI> user) { loginUser_ = std::move(user); }

  // Reloads the login user from the account database after a successful login.
  virtual void loadLoginUserInfoFromDB() = 0;
  // Closes the screen and shows what lies under it.
  virtual void popAndShowViewFromStack(ui::ViewController& screen);
  // Leaving the screen as the guest, or holding no account: the guest logs in again (here only the
  // core's side: the guest's name, no password, a relogin).
  virtual void resumeGuestLogin(ImBiz& biz);
  // The core's side of that: the guest's name and no password, relogin turned on, not logged in,
  // and a relogin, which the core's statistics count as a relogin, not as a login of the user's.
  static void reloginAsGuest(ImBiz& biz);
  // Shows the one-key registration overlay over the screen.
  virtual void popOneKeyRegView(NewLoginController& screen) = 0;
  // The buddy tab's own-name label after a phone registration.
  virtual void showFriendsTabUserName(const std::string& name) = 0;
  // The statistic of entering the login page, with the device identity.
  virtual void reportLoginViewEntered(const std::string& imei) = 0;

 private:
  std::string loginUserName_;
  std::optional<std::string> loginPassword_;
  std::optional<LoginInfo> lastLoginUser_;
  bool didAutoLoginStatus_ = false;
  std::shared_ptr<DBTUser_UI> loginUser_;
};

}  // namespace zorva::app
