#include "app/ui/EscapeKey.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace zorva::app {

namespace {

// The controller a person sees: a modal first, then a navigation stack's top, a tab's selection.
ui::ViewController* escapeTopController(ui::ViewController* at) {
  while (at) {
    if (auto* modal = at->modalViewController()) {
      at = modal;
      continue;
    }
    ui::ViewController* child = nullptr;
    if (auto* nav = dynamic_cast<ui::NavigationController*>(at)) child = nav->topViewController();
    else if (auto* tabs = dynamic_cast<ui::TabBarController*>(at)) child = tabs->selectedViewController();
    if (!child) break;
    at = child;
  }
  return at;
}

bool escapeLeaves(const ui::Button& button) {
  static constexpr std::array<std::string_view, 3> kTitles{"返回", "取消", "关闭"};
  const std::string title = button.currentTitle();
  for (const auto wanted : kTitles)
    if (title == wanted) return true;
  return false;
}

// The front-most shown, enabled button that leaves the screen.
ui::Button* escapeButtonIn(ui::View& view) {
  if (view.hidden() || view.alpha() < 0.01 || !view.userInteractionEnabled()) return nullptr;
  const auto& subviews = view.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (ui::Button* found = escapeButtonIn(**it)) return found;
  }
  auto* button = dynamic_cast<ui::Button*>(&view);
  return button && button->enabled() && escapeLeaves(*button) ? button : nullptr;
}

// A shown view laid over the screen that closes on the key itself (a drop-down menu, a panel), the
// front-most first: its own `escapePressed` acts and says so.
bool escapeClosedOverlayIn(ui::View& view) {
  if (view.hidden() || view.alpha() < 0.01 || !view.userInteractionEnabled()) return false;
  const auto subviews = view.subviews();  // a view that closes leaves its superview's list
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (escapeClosedOverlayIn(**it)) return true;
  }
  return view.escapePressed();
}

}  // namespace

bool goBackOnEscape(ui::Application& application) {
  if (const auto alerts = ui::AlertView::visibleAlerts(); !alerts.empty()) {
    ui::AlertView* alert = alerts.back();
    if (alert->cancelButtonIndex() < 0) return false;
    alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), true);
    return true;
  }
  if (const auto sheets = ui::ActionSheet::visibleSheets(); !sheets.empty()) {
    ui::ActionSheet* sheet = sheets.back();
    if (sheet->cancelButtonIndex() < 0) return false;
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), true);
    return true;
  }
  ui::Window* window = application.keyWindow();
  ui::ViewController* top = window ? escapeTopController(window->rootViewController()) : nullptr;
  if (!top || !top->isViewLoaded()) return false;
  if (escapeClosedOverlayIn(top->view())) return true;
  if (ui::Button* back = escapeButtonIn(top->view())) {
    back->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    return true;
  }
  if (ui::ViewController* presenting = top->presentingViewController()) {
    presenting->dismissModalViewControllerAnimated(true);
    return true;
  }
  return false;
}

}  // namespace zorva::app
