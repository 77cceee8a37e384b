#pragma once

// The question a guest gets before what needs an account: register or log in, or cancel.

#include <memory>

#include "platform/ui/ActionSheet.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {

inline constexpr const char* kLoginSheetTitle = "此功能需要登录后使用";

// Shows the question in the view; the caller keeps the sheet until it is dismissed.
std::shared_ptr<ui::ActionSheet> showLoginSheet(const std::shared_ptr<ui::ActionSheetDelegate>& delegate, ui::View& in);
// Opens the registration or the login screen as the guest chose. False when the sheet is another.
bool answerLoginSheet(const ui::ActionSheet& sheet, int index, SwitchViewPort* facade);

}  // namespace zorva::app
