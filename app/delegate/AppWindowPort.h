#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorva::app {

class TabViewController;

// An alert the application delegate shows: buttons in index order, index 0 in the cancel position.
// onButton gets the pressed button's index (and may be empty).
struct AlertRequest {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
  std::function<void(int index)> onButton;
};

// What the application delegate asks of the main window (MainWindow, its screen stack and its tab
// bar). The program implements it over MainWindow; tests fake it. Main thread only.
class AppWindowPort {
 public:
  virtual ~AppWindowPort() = default;

  // ---- launch
  // Makes the main window the key window and shows it.
  virtual void makeKeyAndVisible() = 0;
  // Shows the tab bar controller as the first screen of the stack (switchToTabView: YES, NO).
  virtual void switchToTabView(bool first, bool animated) = 0;
  // Lays the first-run guide ("UserGuildController") over the tab bar's view.
  virtual void showFirstRunGuide() = 0;
  // The home tabs, once made (none before).
  virtual TabViewController* tabController() = 0;
  // Whether the buddy tab's screen exists; only then does the launch start the login.
  virtual bool hasFriendListView() const = 0;
  // The buddy tab shows the login progress text and its login button state (refreshIndicator).
  virtual void refreshFriendIndicator() = 0;
  // The buddy tab loads the buddy list from the account database (firstLoadFriendView).
  virtual void firstLoadFriendView() = 0;

  // ---- alerts
  virtual void showAlert(AlertRequest alert) = 0;

  // ---- the return to the foreground
  // Whether the one-to-one call screen is the top screen.
  virtual bool isCallScreenOnTop() const = 0;
  virtual void switchToFriendListView(bool animated) = 0;
  // Opens the conversation with the user.
  virtual void switchToTalkView(std::int32_t uid) = 0;
};

}  // namespace zorva::app
