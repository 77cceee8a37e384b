#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/WebView.h"

namespace zorva::ui {
class TabBar;
class TabBarController;
}  // namespace zorva::ui

namespace zorva::app {

// What the user may do after the service logged the account out: quit the client, switch to
// another account (the login screen), or log in again.
struct KickActions {
  std::function<void()> quit;
  std::function<void()> switchAccount;
  std::function<void()> relogin;
};

// The prompt after being logged out by the service: an action sheet when the account logged in
// elsewhere ("退出", "重新登录", "切换帐号"), an alert when it was disabled or frozen ("切换帐号",
// "退出"). Either passes the pressed button's title to doKickEvent. The service's note is HTML: the
// alert shows it rendered in a web view (no scripts) over its message, and a tapped link is never
// loaded there but handed to the URL sink when it is an http or https address. Main thread.
class KickOffPrompt : public ui::ActionSheetDelegate,
                      public ui::AlertViewDelegate,
                      public ui::WebViewDelegate,
                      public std::enable_shared_from_this<KickOffPrompt> {
 public:
  static constexpr const char* kQuit = "退出";
  static constexpr const char* kSwitchAccount = "切换帐号";
  static constexpr const char* kRelogin = "重新登录";

  explicit KickOffPrompt(KickActions actions) : actions_(std::move(actions)) {}
  // The answers as the client runs them through its tabs (read when a button is pressed): "切换帐号"
  // is the Me tab's own account switch, so the account's channel is left and forgotten as there,
  // and "重新登录" is the buddy tab's login.
  static KickActions throughTabs(std::function<ui::TabBarController*()> tabs, std::function<void()> quit);
  // Where a tapped link of the service's note goes (the application's URL sink by default).
  void setURLSink(std::function<bool(const std::string& url)> sink) { urlSink_ = std::move(sink); }

  // Event 4: logged in elsewhere.
  void showLoggedInElsewhere(ui::TabBar& tabBar);
  // Event 3 (disabled) or 5 (frozen), with the service's note.
  void showAccountBlocked(std::int32_t event, const std::string& kickNote);
  void doKickEvent(const std::string& buttonTitle);

  void actionSheet(ui::ActionSheet& sheet, int index) override;
  void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
  // Only the note itself and web pages load in the view; a tapped link goes to the URL sink.
  bool shouldStartLoadWithRequest(ui::WebView& view, const std::string& url, ui::NavigationType type) override;

 private:
  KickActions actions_;
  std::function<bool(const std::string& url)> urlSink_;
};

}  // namespace zorva::app
