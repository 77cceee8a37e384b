#include "app/account/LoginScreenFactory.h"

#include "app/account/LoginController.h"
#include "app/account/OneKeyRegController.h"
#include "app/delegate/AppDelegate.h"
#include "app/ui/TabViewController.h"
#include "im/buddy/FriendsViewController.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {

AppDelegate* AppDelegateLoginHost::delegate() { return AppDelegate::getStaticSwitchViewController(); }

std::string AppDelegateLoginHost::loginUserName() const {
  if (auto* d = delegate()) return d->loginUserName().value_or(std::string{});
  return LoginScreenHost::loginUserName();
}
void AppDelegateLoginHost::setLoginUserName(std::string name) {
  if (auto* d = delegate()) return d->setLoginUserName(std::move(name));
  LoginScreenHost::setLoginUserName(std::move(name));
}
std::optional<std::string> AppDelegateLoginHost::loginPassword() const {
  if (auto* d = delegate()) return d->loginPassword();
  return LoginScreenHost::loginPassword();
}
void AppDelegateLoginHost::setLoginPassword(std::optional<std::string> password) {
  if (auto* d = delegate()) return d->setLoginPassword(std::move(password));
  LoginScreenHost::setLoginPassword(std::move(password));
}
std::optional<LoginInfo> AppDelegateLoginHost::lastLoginUser() const {
  if (auto* d = delegate()) return d->lastLoginUser();
  return LoginScreenHost::lastLoginUser();
}
void AppDelegateLoginHost::setLastLoginUser(std::optional<LoginInfo> info) {
  if (auto* d = delegate()) return d->setLastLoginUser(std::move(info));
  LoginScreenHost::setLastLoginUser(std::move(info));
}
bool AppDelegateLoginHost::didAutoLoginStatus() const {
  if (auto* d = delegate()) return d->didAutoLoginStatus;
  return LoginScreenHost::didAutoLoginStatus();
}
void AppDelegateLoginHost::setDidAutoLoginStatus(bool done) {
  if (auto* d = delegate()) {
    d->didAutoLoginStatus = done;
    return;
  }
  LoginScreenHost::setDidAutoLoginStatus(done);
}
std::shared_ptr<DBTUser_UI> AppDelegateLoginHost::loginUser() const {
  if (auto* d = delegate()) return d->loginUser();
  return LoginScreenHost::loginUser();
}
void AppDelegateLoginHost::setLoginUser(std::shared_ptr<DBTUser_UI> user) {
  if (auto* d = delegate()) return d->setLoginUser(std::move(user));
  LoginScreenHost::setLoginUser(std::move(user));
}

void AppDelegateLoginHost::loadLoginUserInfoFromDB() {
  if (auto* d = delegate()) d->loadLoginUserInfoFromDB();
}

void AppDelegateLoginHost::popOneKeyRegView(NewLoginController& screen) {
  OneKeyRegController::popOneKeyRegView(&screen);
}

void AppDelegateLoginHost::popAndShowViewFromStack(ui::ViewController& screen) {
  if (auto* facade = getStaticSwitchViewController()) {
    facade->popAndShowViewFromStack();
    return;
  }
  LoginScreenHost::popAndShowViewFromStack(screen);
}

void AppDelegateLoginHost::resumeGuestLogin(ImBiz& biz) {
  if (auto* d = delegate()) {
    d->resumeGuestLogin();
    return;
  }
  LoginScreenHost::resumeGuestLogin(biz);
}

void AppDelegateLoginHost::reportLoginViewEntered(const std::string& imei) {
  if (auto* d = delegate(); d && d->statistics()) d->statistics()->regIntoLoginView(imei);
}

void AppDelegateLoginHost::showFriendsTabUserName(const std::string& name) {
  auto* d = delegate();
  auto* tabs = d ? d->window().tabController() : nullptr;
  if (!tabs || tabs->viewControllers().empty()) return;
  auto* friends = dynamic_cast<im::FriendsViewController*>(tabs->viewControllers().front().get());
  if (friends && friends->isViewLoaded()) friends->userNameLabel().setText(name);
}

ScreenRegistry::Factory loginScreenFactory() {
  return [](const ScreenInit&) -> std::shared_ptr<ui::ViewController> {
    return std::make_shared<NewLoginController>(std::make_shared<AppDelegateLoginHost>(), ImBiz::shareImBiz(),
                                                DBMyInfo::ShareDBCenter(), DBCenter::ShareDBCenter());
  };
}

}  // namespace zorva::app
