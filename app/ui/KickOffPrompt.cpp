#include "app/ui/KickOffPrompt.h"

#include <cstdio>

#include "platform/ui/TabBarController.h"

namespace zorva::app {

void KickOffPrompt::showLoggedInElsewhere(ui::TabBar& tabBar) {
  std::puts("Login event comes!!");
  auto sheet = std::make_shared<ui::ActionSheet>("你已经在其他地方登录", weak_from_this(), kQuit, std::nullopt,
                                                 std::vector<std::string>{kRelogin, kSwitchAccount});
  sheet->showFromTabBar(tabBar);
}

void KickOffPrompt::showAccountBlocked(std::int32_t event, const std::string& kickNote) {
  std::puts("Login event comes!!");
  auto alert = std::make_shared<ui::AlertView>(event == 5 ? "此帐号已被冻结" : "此帐号已被禁用", "你因涉嫌[ " + kickNote,
                                               weak_from_this(), kSwitchAccount, std::vector<std::string>{kQuit});
  alert->show();
}

void KickOffPrompt::doKickEvent(const std::string& buttonTitle) {
  const std::function<void()>* action = nullptr;
  if (buttonTitle == kQuit) action = &actions_.quit;
  if (buttonTitle == kSwitchAccount) action = &actions_.switchAccount;
  if (buttonTitle == kRelogin) action = &actions_.relogin;
  if (action != nullptr && *action) (*action)();
}

void KickOffPrompt::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) { doKickEvent(sheet.buttonTitleAtIndex(index)); }

void KickOffPrompt::clickedButtonAtIndex(ui::AlertView& alert, int index) { doKickEvent(alert.buttonTitleAtIndex(index)); }

}  // namespace zorva::app
