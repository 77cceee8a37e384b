#include "app/account/LoginHost.h"

#include "app/delegate/UserInfoRegistry.h"
#include "platform/ui/NavigationController.h"

namespace zorva::app {

void LoginScreenHost::popAndShowViewFromStack(ui::ViewController& screen) {
  auto* navigation = screen.navigationController();
  if (!navigation || navigation->viewControllers().empty()) return;
  if (navigation->viewControllers().back().get() == &screen) navigation->popViewControllerAnimated(true);
}

void LoginScreenHost::uploadOwnProfile(ImBiz& biz, const DBTUser_UI& user) {
  UserInfoRegistry(biz).uploadInfoToServer(user);
}

}  // namespace zorva::app
