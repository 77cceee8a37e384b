#include "app/ui/KickOffPrompt.h"

#include <cstdio>

#include "app/delegate/VersionRules.h"
#include "app/me/SelfSettingViewController.h"
#include "app/ui/TabViewController.h"
#include "im/buddy/FriendsViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/TabBarController.h"
#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"

namespace zorva::app {

namespace {

// The screen at the root of one tab, when it is of that class.
template <class Screen>
Screen* tabScreen(const std::function<ui::TabBarController*()>& tabs, int index) {
  auto* controller = tabs ? tabs() : nullptr;
  if (!controller || controller->viewControllers().size() <= static_cast<std::size_t>(index)) return nullptr;
  return dynamic_cast<Screen*>(controller->viewControllers()[static_cast<std::size_t>(index)].get());
}

}  // namespace

KickActions KickOffPrompt::throughTabs(std::function<ui::TabBarController*()> tabs, std::function<void()> quit) {
  KickActions actions;
  actions.quit = [quit = std::move(quit)] {
    if (quit) quit();
  };
  actions.switchAccount = [tabs] {
    if (auto* me = tabScreen<SelfSettingViewController>(tabs, TabViewController::kSelfSettingTab)) {
      me->switchAccount();
    } else {
      Utils::log(LogModule::kLogin, LogLevel::kError, "no Me tab to switch the account through");
    }
  };
  actions.relogin = [tabs] {
    if (auto* friends = tabScreen<im::FriendsViewController>(tabs, TabViewController::kFriendTab)) friends->startLogin();
  };
  return actions;
}

void KickOffPrompt::showLoggedInElsewhere(ui::TabBar& tabBar) {
  Utils::consoleLog("Login event comes!!");
  auto sheet = std::make_shared<ui::ActionSheet>("你已经在其他地方登录", weak_from_this(), kQuit, std::nullopt,
                                                 std::vector<std::string>{kRelogin, kSwitchAccount});
  sheet->showFromTabBar(tabBar);
}

void KickOffPrompt::showAccountBlocked(std::int32_t event, const std::string& kickNote) {
  Utils::consoleLog("Login event comes!!");
  const std::string message = "你因涉嫌[ " + kickNote;
  auto alert = std::make_shared<ui::AlertView>(event == 5 ? "此帐号已被冻结" : "此帐号已被禁用", message, weak_from_this(),
                                               kSwitchAccount, std::vector<std::string>{kQuit});
  alert->show();
  // The message is shown rendered, over the plain body it replaces.
  auto& body = alert->bodyTextLabel();
  auto page = std::make_shared<ui::WebView>(body.frame());
  page->setWebDelegate(weak_from_this());
  page->loadHTMLString(message, "");
  body.setHidden(true);
  alert->addSubview(page);
}

bool KickOffPrompt::shouldStartLoadWithRequest(ui::WebView& /*view*/, const std::string& url, ui::NavigationType type) {
  if (type == ui::NavigationType::LinkClicked) {
    if (isWebAddress(url)) {
      if (urlSink_) {
        urlSink_(url);
      } else {
        ui::Application::shared().openURL(url);
      }
    }
    return false;
  }
  // Only the blank page and web addresses load in place: the page comes from the service, and a
  // load of any other scheme (a file, an application's own scheme) would let it reach past the web.
  return url == "about:blank" || isWebAddress(url);
}

void KickOffPrompt::doKickEvent(const std::string& buttonTitle) {
  const std::function<void()>* action = nullptr;
  if (buttonTitle == kQuit) action = &actions_.quit;
  if (buttonTitle == kSwitchAccount) action = &actions_.switchAccount;
  if (buttonTitle == kRelogin) action = &actions_.relogin;
  if (action != nullptr && *action) (*action)();
}

void KickOffPrompt::actionSheet(ui::ActionSheet& sheet, int index) { doKickEvent(sheet.buttonTitleAtIndex(index)); }

void KickOffPrompt::clickedButtonAtIndex(ui::AlertView& alert, int index) { doKickEvent(alert.buttonTitleAtIndex(index)); }

}  // namespace zorva::app
