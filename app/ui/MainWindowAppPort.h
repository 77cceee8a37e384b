#pragma once

// The main window as the application delegate asks for it: showing the window and the home tabs,
// the first-run guide, alerts, and the screens of the return to the foreground.

#include <memory>

#include "app/delegate/AppWindowPort.h"

namespace zorva::ui {
class ViewController;
}

namespace zorva::app {

class MainWindow;

class MainWindowAppPort : public AppWindowPort {
 public:
  // The guide laid over the home tabs on the very first start, once a screen of that class exists.
  static constexpr const char* kFirstRunGuide = "UserGuildController";

  explicit MainWindowAppPort(std::shared_ptr<MainWindow> window) : window_(std::move(window)) {}

  void makeKeyAndVisible() override;
  void switchToTabView(bool first, bool animated) override;
  // Once in a run at most.
  void showFirstRunGuide() override;
  // Takes the guide off the home tabs, as its own buttons do; false when none is shown.
  bool dismissFirstRunGuide();
  // Opens the login screen; while the first-run guide is up, once the person has left it (its
  // log-in button opens the login screen, trying the client as a guest opens it afterwards).
  void openLoginScreen(bool animated);
  TabViewController* tabController() override;
  bool hasFriendListView() const override;
  void refreshFriendIndicator() override;
  void firstLoadFriendView() override;
  void showAlert(AlertRequest alert) override;
  bool isCallScreenOnTop() const override;
  void switchToFriendListView(bool animated) override;
  void switchToTalkView(std::int32_t uid) override;

 private:
  std::shared_ptr<MainWindow> window_;
  bool firstRunGuideShown_ = false;
};

}  // namespace zorva::app
