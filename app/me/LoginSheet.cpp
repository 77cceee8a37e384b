#include "app/me/LoginSheet.h"

#include <string>
#include <vector>

#include "foundation/device/DeviceInfo.h"

namespace zorva::app {

std::shared_ptr<ui::ActionSheet> showLoginSheet(const std::shared_ptr<ui::ActionSheetDelegate>& delegate, ui::View& in) {
  auto sheet = std::make_shared<ui::ActionSheet>(kLoginSheetTitle, delegate, std::string("取消"), std::nullopt,
                                                 std::vector<std::string>{Utils::getRegTextByPlatform(), "登录"});
  sheet->showInView(in);
  return sheet;
}

bool answerLoginSheet(const ui::ActionSheet& sheet, int index, SwitchViewPort* facade) {
  if (sheet.title() != kLoginSheetTitle) return false;
  if (!facade || index == sheet.cancelButtonIndex()) return true;
  const int chosen = index - sheet.firstOtherButtonIndex();
  if (chosen == 0) facade->switchToRegisterView(true);
  if (chosen == 1) facade->switchToLoginView(true);
  return true;
}

}  // namespace zorva::app
