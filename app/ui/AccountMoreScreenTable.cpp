#include "app/ui/AccountMoreScreenTable.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/account/BindMobileController.h"
#include "app/account/ChangePasswordController.h"
#include "app/account/OneKeyRegOk.h"
#include "app/browser/BBSViewController.h"
#include "app/browser/UserGuildController.h"
#include "app/delegate/AppDelegate.h"
#include "app/delegate/UserInfoRegistry.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TabViewController.h"
#include "foundation/device/DeviceInfo.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva::app {
namespace {

using namespace ui;

SwitchViewPort* facade() { return getStaticSwitchViewController(); }

MainWindow* mainWindow() { return dynamic_cast<MainWindow*>(facade()); }

// The signed-in user as the account database has it (a bare row of the uid when it has none).
std::shared_ptr<DBTUser_UI> ownUser(ImBiz& biz) {
  const std::int32_t uid = DBMyInfo::sharedUid();
  auto store = DBCenter::ShareDBCenter();
  std::optional<DBTUser> row = store ? store->GetUserByUid(uid) : std::nullopt;
  if (!row) {
    row.emplace();
    row->uid = uid;
  }
  return std::make_shared<DBTUser_UI>(*row, std::nullopt, biz);
}

}  // namespace

// The built screens use the shared messaging core (the program's start installs it) and reach
// the other screens through the navigation facade.
void registerAccountMoreScreens(ScreenRegistry& registry) {
  registry.add("UserGuildController", [](const ScreenInit&) {
    return std::make_shared<UserGuildController>([](int mode) {
      if (auto* f = facade()) f->switchToLoginView(mode == 1);
    });
  });
  registry.add("BBSViewController", [](const ScreenInit& init) {
    BBSViewController::Actions actions;
    actions.close = [] {
      if (auto* f = facade()) f->switchFromBBSView();
    };
    actions.tabBar = []() -> TabBar* {
      auto* window = mainWindow();
      return window && window->tabController() ? &window->tabController()->tabBar() : nullptr;
    };
    const auto given = [](const std::string& text) { return text.empty() ? std::nullopt : std::optional<std::string>(text); };
    return std::make_shared<BBSViewController>(given(init.url), given(init.title), std::move(actions));
  });
  registry.add("ChangePasswordController", [](const ScreenInit&) {
    ChangePasswordController::Actions actions;
    actions.pop = [] {
      if (auto* f = facade()) f->popAndShowViewFromStack();
    };
    actions.setLoginPassword = [](const std::string& password) {
      if (auto* delegate = AppDelegate::getStaticSwitchViewController()) delegate->setLoginPassword(password);
    };
    return std::make_shared<ChangePasswordController>(ImBiz::shareImBiz(), std::move(actions));
  });
  registry.add("BindMobileController", [](const ScreenInit&) {
    BindMobileController::Actions actions;
    actions.pop = [] {
      if (auto* f = facade()) f->popAndShowViewFromStack();
    };
    actions.popNoAnimated = [] {
      if (auto* f = facade()) f->popAndShowViewFromStackNoAnimated();
    };
    actions.openSearchFriendByPhone = [](bool) {
      if (auto* f = facade()) f->switchToSearchNewFriendByPhoneView();
    };
    // The page visit goes to the shared reporter once the application runs (its delegate exists).
    actions.regIntoLoginView = [] {
      if (AppDelegate::getStaticSwitchViewController())
        HttpStatisticUtil::Share()->regIntoLoginView(Utils::getMacAddress());
    };
    actions.focusPagesFirstField = [] {
      auto* delegate = AppDelegate::getStaticSwitchViewController();
      if (!delegate || !delegate->didAutoLoginStatus) return false;
      const auto& last = delegate->lastLoginUser();
      return last && !last->name.empty() && !last->password.value_or("").empty();
    };
    return std::make_shared<BindMobileController>(ImBiz::shareImBiz(), std::move(actions));
  });
  registry.add("OneKeyRegOk", [](const ScreenInit&) {
    auto biz = ImBiz::shareImBiz();
    std::weak_ptr<ImBiz> weak = biz;
    OneKeyRegOk::Actions actions;
    // The delegate's login user and credentials; before the delegate exists, the core's.
    actions.loginUser = [weak]() -> std::shared_ptr<DBTUser_UI> {
      auto* delegate = AppDelegate::getStaticSwitchViewController();
      if (delegate && delegate->loginUser()) return delegate->loginUser();
      auto core = weak.lock();
      return core ? ownUser(*core) : nullptr;
    };
    actions.loginCredentials = [weak] {
      if (auto* delegate = AppDelegate::getStaticSwitchViewController())
        return std::pair{delegate->loginUserName().value_or(""), delegate->loginPassword().value_or("")};
      auto core = weak.lock();
      return core ? std::pair{core->userName.value_or(""), core->password.value_or("")}
                  : std::pair<std::string, std::string>{};
    };
    actions.uploadInfoToServer = [](const DBTUser_UI& user) {
      if (auto* delegate = AppDelegate::getStaticSwitchViewController())
        return delegate->userInfo().uploadInfoToServer(user);
      auto* window = mainWindow();
      return window && window->services().user && window->services().user->uploadInfoToServer(user);
    };
    actions.showTabs = [] {
      if (auto* f = facade()) f->switchToTabView(false, true);
    };
    return std::make_shared<OneKeyRegOk>(biz, std::move(actions));
  });
}

}  // namespace zorva::app
