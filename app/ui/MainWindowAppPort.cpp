#include "app/ui/MainWindowAppPort.h"

#include "app/browser/UserGuildController.h"
#include "app/delegate/UserInfoRegistry.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TabViewController.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "im/buddy/FriendsViewController.h"
#include "platform/ui/AlertView.h"

namespace zorva::app {

namespace {

// Hands the pressed button's index to the request's callback; lives until the alert is gone.
class AlertCallback : public ui::AlertViewDelegate {
 public:
  static std::shared_ptr<AlertCallback> make(std::function<void(int)> onButton) {
    auto callback = std::make_shared<AlertCallback>();
    callback->onButton_ = std::move(onButton);
    callback->self_ = callback;
    return callback;
  }
  void clickedButtonAtIndex(ui::AlertView&, int index) override {
    // A pressed button ends the alert's work: the callback goes with this call even when the alert
    // goes without telling its dismissal (it held itself, and the application through the callback).
    const auto keep = std::move(self_);
    if (onButton_) onButton_(index);
  }
  void didDismissWithButtonIndex(ui::AlertView&, int) override { self_.reset(); }

 private:
  std::function<void(int)> onButton_;
  std::shared_ptr<AlertCallback> self_;
};

SwitchableScreen* friendsTab(const MainWindow& window) {
  const auto& tabs = window.tabController();
  if (!tabs || tabs->viewControllers().empty()) return nullptr;
  return dynamic_cast<SwitchableScreen*>(tabs->viewControllers()[TabViewController::kFriendTab].get());
}

}  // namespace

void MainWindowAppPort::makeKeyAndVisible() { window_->makeKeyAndVisible(); }

void MainWindowAppPort::switchToTabView(bool first, bool animated) { window_->switchToTabView(first, animated); }

void MainWindowAppPort::showFirstRunGuide() {
  // The guide greets a first start: never a second time in a run.
  if (firstRunGuideShown_) return;
  auto guide = window_->screens().make(kFirstRunGuide, ScreenInit{kFirstRunGuide, {}, {}, false});
  if (!guide || !window_->tabController()) {
    Utils::log(LogModule::kUserList, LogLevel::kInfo, "no first-run guide to show yet");
    return;
  }
  firstRunGuideShown_ = true;
  window_->setFirstRunGuide(std::move(guide));
}

bool MainWindowAppPort::dismissFirstRunGuide() { return window_->dismissFirstRunGuide(); }

void MainWindowAppPort::openLoginScreen(bool animated) {
  const auto guide = window_->firstRunGuide();
  if (auto* shown = dynamic_cast<UserGuildController*>(guide.get()); shown && shown->view().superview()) {
    // A fresh home greets the person with the guide first: opening the login screen at once would
    // take the guide away before it was ever seen. Its log-in button opens the login screen itself;
    // trying the client as a guest leaves the guide, and then the login screen asked for opens.
    Utils::log(LogModule::kUserList, LogLevel::kInfo, "the login screen waits until the first-run guide is left");
    std::weak_ptr<MainWindow> window = window_;
    shown->setOnTried([window, animated] {
      if (auto owner = window.lock()) owner->switchToLoginView(animated);
    });
    return;
  }
  window_->switchToLoginView(animated);
}

TabViewController* MainWindowAppPort::tabController() { return window_->tabController().get(); }

bool MainWindowAppPort::hasFriendListView() const { return friendsTab(*window_) != nullptr; }

void MainWindowAppPort::refreshFriendIndicator() {
  auto* friends = friendsTab(*window_);
  if (friends && window_->services().user) {
    friends->showLoginProgressStatus(window_->services().user->loginProgressStatusText());
  }
}

void MainWindowAppPort::firstLoadFriendView() {
  const auto& tabs = window_->tabController();
  if (!tabs || tabs->viewControllers().empty()) return;
  auto* friends = dynamic_cast<im::FriendsViewController*>(tabs->viewControllers()[TabViewController::kFriendTab].get());
  if (friends) friends->refreshFriendListFromDB();
}

void MainWindowAppPort::showAlert(AlertRequest alert) {
  if (alert.buttons.empty()) alert.buttons.push_back("确定");
  std::vector<std::string> others(alert.buttons.begin() + 1, alert.buttons.end());
  auto view = std::make_shared<ui::AlertView>(alert.title, alert.message, AlertCallback::make(std::move(alert.onButton)),
                                              alert.buttons.front(), std::move(others));
  view->show();
}

bool MainWindowAppPort::isCallScreenOnTop() const {
  const auto* top = window_->getTopViewController();
  return top && top->isKindOf("PhoneCallController");
}

void MainWindowAppPort::switchToFriendListView(bool animated) { window_->switchToFriendListView(animated); }

void MainWindowAppPort::switchToTalkView(std::int32_t uid) { window_->switchToTalkView(uid); }

}  // namespace zorva::app
