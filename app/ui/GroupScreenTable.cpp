#include "app/ui/GroupScreenTable.h"

#include "app/delegate/AppDelegate.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ScreenRegistry.h"
#include "app/ui/TabViewController.h"
#include "im/group/ColonyConversationController.h"
#include "im/group/ColonyInviteViewController.h"

namespace zorva::app {

namespace {

// The group screens' view of the application delegate; what no delegate is published for (a
// screen made alone, e.g. for pictures) falls back to the stand-alone host.
class AppGroupHost : public im::StandaloneGroupHost {
 public:
  std::shared_ptr<DBTUser_UI> loginUser() const override {
    if (auto* d = AppDelegate::getStaticSwitchViewController()) return d->loginUser();
    return nullptr;
  }
  std::shared_ptr<DBTUser_UI> buddyRecord(std::int32_t uid) const override {
    if (auto* d = AppDelegate::getStaticSwitchViewController()) return d->userInfo().getUserByUID(uid);
    return nullptr;
  }
  void setActiveColonyId(std::int32_t colonyId) override {
    StandaloneGroupHost::setActiveColonyId(colonyId);
    if (auto* d = AppDelegate::getStaticSwitchViewController()) d->mActiveColonyConversationId = colonyId;
  }
  std::int32_t activeColonyId() const override {
    if (auto* d = AppDelegate::getStaticSwitchViewController()) return d->mActiveColonyConversationId;
    return StandaloneGroupHost::activeColonyId();
  }
  int selectedTabIndex() const override {
    auto* window = dynamic_cast<MainWindow*>(getStaticSwitchViewController());
    return window && window->tabController() ? window->tabController()->selectedIndex() : -1;
  }
};

}  // namespace

void registerGroupScreens(ScreenRegistry& registry) {
  registry.add("ColonyConversationController", [](const ScreenInit& init) {
    return std::make_shared<im::ColonyConversationController>(im::BaseConversationController::Services{},
                                                              std::make_shared<AppGroupHost>(), init.nibName);
  });
  registry.add("ColonyInviteViewController", [](const ScreenInit&) {
    return std::make_shared<im::ColonyInviteViewController>(
        im::ColonyInviteViewController::Services{nullptr, nullptr, std::make_shared<AppGroupHost>()});
  });
}

std::shared_ptr<ui::ViewController> makeColonyInviteList() {
  return std::make_shared<im::ColonyInviteViewController>(
      im::ColonyInviteViewController::Services{nullptr, nullptr, std::make_shared<AppGroupHost>()});
}

}  // namespace zorva::app
