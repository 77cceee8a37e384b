#include "app/account/LoginHost.h"

#include "app/account/LoginController.h"
#include "platform/ui/NavigationController.h"
#include "service/biz/ImBiz.h"

namespace zorva::app {

void LoginScreenHost::popAndShowViewFromStack(ui::ViewController& screen) {
  auto* navigation = screen.navigationController();
  if (!navigation || navigation->viewControllers().empty()) return;
  if (navigation->viewControllers().back().get() == &screen) navigation->popViewControllerAnimated(true);
}

void LoginScreenHost::resumeGuestLogin(ImBiz& biz) {
  setLoginUserName(NewLoginController::kGuestName);
  setLoginPassword(std::nullopt);
  reloginAsGuest(biz);
}

void LoginScreenHost::reloginAsGuest(ImBiz& biz) {
  biz.state.is_guest = true;
  biz.userName = NewLoginController::kGuestName;
  biz.password.reset();
  biz.setAutoRelogin(true);
  biz.state.loginedSuccess = false;
  biz.relogin();
}

}  // namespace zorva::app
