#include "tests/support/ui/UiDriver.h"

#include <algorithm>
#include <functional>

#include "platform/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace zorva::ui {

namespace {
// How far outside a view a release counts as "outside" (beyond the controls' tracking slop).
constexpr double OutsideDistance = Control::TrackingSlop + 100;

// The controller shown inside a container.
ViewController* shownChild(ViewController* c) {
  if (auto* nav = dynamic_cast<NavigationController*>(c)) return nav->topViewController();
  if (auto* tab = dynamic_cast<TabBarController*>(c)) return tab->selectedViewController();
  return nullptr;
}
}  // namespace

UiDriver::UiDriver(Application& application, ManualClock& clock, RunLoop& loop)
    : app_(application), clock_(clock), loop_(loop) {}

View* UiDriver::outlet(const Object& owner, std::string_view name) const {
  const OutletTable* table = owner.outletTable();
  if (!table) return nullptr;
  const auto it = table->outlets.find(name);
  if (it == table->outlets.end()) return nullptr;
  return dynamic_cast<View*>(it->second.get(owner));
}

View* UiDriver::byTag(int tag, View* root) const {
  if (!root) root = app_.keyWindow();
  return root ? root->viewWithTag(tag) : nullptr;
}

View* UiDriver::byText(std::string_view text) const {
  std::function<View*(View&)> search = [&](View& view) -> View* {
    if (view.hidden()) return nullptr;
    if (auto* button = dynamic_cast<Button*>(&view); button && button->currentTitle() == text) return button;
    if (auto* label = dynamic_cast<Label*>(&view); label && label->text() == text) return label;
    for (const auto& sub : view.subviews()) {
      if (View* found = search(*sub)) return found;
    }
    return nullptr;
  };
  const auto windows = app_.windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if ((*it)->hidden()) continue;
    if (View* found = search(**it)) return found;
  }
  return nullptr;
}

ViewController* UiDriver::top() const {
  Window* key = app_.keyWindow();
  ViewController* at = key ? key->rootViewController() : nullptr;
  while (at) {
    if (auto* modal = at->modalViewController()) {
      at = modal;
      continue;
    }
    ViewController* child = shownChild(at);
    if (!child) break;
    at = child;
  }
  return at;
}

std::vector<std::string> UiDriver::stack() const {
  std::vector<std::string> out;
  Window* key = app_.keyWindow();
  ViewController* at = key ? key->rootViewController() : nullptr;
  while (at) {
    out.push_back(at->className());
    if (auto* nav = dynamic_cast<NavigationController*>(at)) {
      for (std::size_t i = 0; i + 1 < nav->viewControllers().size(); ++i) {
        out.push_back(nav->viewControllers()[i]->className());
      }
    }
    if (auto* modal = at->modalViewController()) {
      at = modal;
      continue;
    }
    at = shownChild(at);
  }
  return out;
}

bool UiDriver::screenCenter(const View& view, Point& out) const {
  if (!view.window()) return false;
  const Rect b = view.bounds();
  out = view.convertPointToView(Point{b.midX(), b.midY()}, nullptr);
  return true;
}

bool UiDriver::reachable(View& view, Point& at) {
  error_.clear();
  settle();
  if (!screenCenter(view, at)) {
    error_ = view.describe() + " is not in a window";
    return false;
  }
  View* hit = app_.hitTest(at);
  if (hit && hit->isDescendantOfView(&view)) {
    if (const auto* control = dynamic_cast<const Control*>(&view); control && !control->enabled()) {
      error_ = view.describe() + ": it is disabled";
      return false;
    }
    return true;
  }
  // Say why, nearest cause first.
  for (const View* v = &view; v; v = v->superview()) {
    const std::string who = v == &view ? "it" : "its superview " + v->describe();
    if (v->hidden()) error_ = who + " is hidden";
    else if (v->alpha() < MinimumHitAlpha) error_ = who + " is transparent";
    else if (!v->userInteractionEnabled()) error_ = who + " takes no touches";
    else if (!v->bounds().contains(v->convertPointFromView(at, nullptr))) error_ = "the centre is outside " + who;
    if (!error_.empty()) break;
  }
  if (error_.empty()) error_ = hit ? "covered by " + hit->describe() : "nothing takes a touch there";
  error_ = view.describe() + ": " + error_;
  return false;
}

bool UiDriver::tap(View& view) {
  Point at;
  if (!reachable(view, at)) return false;
  tapAt(at);
  return true;
}

void UiDriver::tapAt(Point location) {
  app_.dispatchTouch(TouchPhase::Began, location, DriverTouchId);
  settle();
  app_.dispatchTouch(TouchPhase::Ended, location, DriverTouchId);
  settle();
}

bool UiDriver::press(View& view) {
  Point at;
  if (!reachable(view, at)) return false;
  app_.dispatchTouch(TouchPhase::Began, at, DriverTouchId);
  settle();
  return true;
}

void UiDriver::release(View& view, bool inside) {
  Point at;
  if (!screenCenter(view, at)) return;
  if (!inside) {
    at.x += view.bounds().size.width / 2 + OutsideDistance;
    app_.dispatchTouch(TouchPhase::Moved, at, DriverTouchId);
  }
  app_.dispatchTouch(TouchPhase::Ended, at, DriverTouchId);
  settle();
}

void UiDriver::cancelTouch(View& view) {
  Point at;
  if (!screenCenter(view, at)) return;
  app_.dispatchTouch(TouchPhase::Cancelled, at, DriverTouchId);
  settle();
}

void UiDriver::longPress(View& view, double seconds) {
  if (!press(view)) return;
  advanceSeconds(seconds);
  release(view, true);
}

void UiDriver::pan(View& view, Point delta, int steps) {
  Point at;
  if (!reachable(view, at)) return;
  steps = std::max(1, steps);
  app_.dispatchTouch(TouchPhase::Began, at, DriverTouchId);
  settle();
  for (int i = 1; i <= steps; ++i) {
    advance(std::chrono::milliseconds(16));
    const Point p{at.x + delta.x * i / steps, at.y + delta.y * i / steps};
    app_.dispatchTouch(TouchPhase::Moved, p, DriverTouchId);
    settle();
  }
  app_.dispatchTouch(TouchPhase::Ended, Point{at.x + delta.x, at.y + delta.y}, DriverTouchId);
  settle();
}

std::vector<AlertView*> UiDriver::alerts() const { return AlertView::visibleAlerts(); }

bool UiDriver::pressAlertButton(std::string_view title) {
  const auto list = alerts();
  if (list.empty()) {
    error_ = "no alert is shown";
    return false;
  }
  AlertView* alert = list.back();
  for (int i = 0; i < alert->numberOfButtons(); ++i) {
    if (alert->buttonTitleAtIndex(i) == title) return tap(*alert->buttonAtIndex(i));
  }
  error_ = "the alert has no button \"" + std::string(title) + "\"";
  return false;
}

ActionSheet* UiDriver::actionSheet() const {
  const auto list = ActionSheet::visibleSheets();
  return list.empty() ? nullptr : list.back();
}

bool UiDriver::pressSheetButton(std::string_view title) {
  ActionSheet* sheet = actionSheet();
  if (!sheet) {
    error_ = "no action sheet is shown";
    return false;
  }
  for (int i = 0; i < sheet->numberOfButtons(); ++i) {
    if (sheet->buttonTitleAtIndex(i) == title) return tap(*sheet->buttonAtIndex(i));
  }
  error_ = "the sheet has no button \"" + std::string(title) + "\"";
  return false;
}

void UiDriver::setStatusBarHeight(double height) {
  app_.setStatusBarHeight(height);
  settle();
}

void UiDriver::setAppState(AppState state) {
  app_.setApplicationState(state);
  settle();
}

void UiDriver::memoryWarning() {
  app_.simulateMemoryWarning();
  settle();
}

void UiDriver::advance(Duration duration) {
  settle();
  const Duration step = std::max<Duration>(std::chrono::milliseconds(10), duration / 1000);
  while (duration > Duration::zero()) {
    const Duration now = std::min(step, duration);
    clock_.advance(now);
    duration -= now;
    settle();
  }
}

void UiDriver::advanceSeconds(double seconds) {
  advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)));
}

void UiDriver::settle() {
  for (int round = 0; round < 100 && loop_.runUntilIdle() > 0; ++round) {
  }
  for (Window* window : app_.windows()) window->layoutIfNeeded();
}

std::string UiDriver::dump(const View* root) const {
  std::string out;
  std::function<void(const View&, int)> walk = [&](const View& view, int depth) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + view.describe() + "\n";
    for (const auto& sub : view.subviews()) walk(*sub, depth + 1);
  };
  if (root) {
    walk(*root, 0);
  } else {
    for (Window* window : app_.windows()) walk(*window, 0);
  }
  return out;
}

}  // namespace zorva::ui
