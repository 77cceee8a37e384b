#pragma once

// Drives the UI in tests the way a person would: every touch goes through
// Application::dispatchTouch, like the window's, and time moves only on the manual clock.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/ui/Geometry.h"

namespace zorva {
class RunLoop;
}

namespace zorva::ui {

class ActionSheet;
class AlertView;
class Application;
class Object;
class View;
class ViewController;
class Window;

class UiDriver {
 public:
  UiDriver(Application& application, ManualClock& clock, RunLoop& loop);

  // --- finding views ---
  View* outlet(const Object& owner, std::string_view name) const;
  // In root (null: the key window), depth first.
  View* byTag(int tag, View* root = nullptr) const;
  // The first visible label with the text, or button with the title, front window first.
  View* byText(std::string_view text) const;
  // The controller shown on top: modal first, then a navigation stack's top, a tab's selection.
  ViewController* top() const;
  // Class names from the key window's root to the top, modal last.
  std::vector<std::string> stack() const;

  // --- touches ---
  // Taps the view's centre. False, with why in lastError(), when a touch there would not reach the
  // view (covered, hidden, transparent, clipped, interaction off, not in a window) or the view is
  // a disabled control.
  bool tap(View& view);
  void tapAt(Point location);
  // A touch down on the view's centre, and its release (inside: at the centre; outside: well away).
  bool press(View& view);
  void release(View& view, bool inside = true);
  void cancelTouch(View& view);
  void longPress(View& view, double seconds = 1.0);
  void pan(View& view, Point delta, int steps = 5);
  const std::string& lastError() const { return error_; }

  // --- alerts and sheets ---
  std::vector<AlertView*> alerts() const;
  // Presses the alert button with the title on the top alert; false when there is none.
  bool pressAlertButton(std::string_view title);
  ActionSheet* actionSheet() const;
  bool pressSheetButton(std::string_view title);

  // --- the system ---
  void setStatusBarHeight(double height);
  void setAppState(AppState state);
  void memoryWarning();

  // --- time ---
  // Moves the clock by steps, running what falls due at each step.
  void advance(Duration duration);
  void advanceSeconds(double seconds);
  // Runs everything due now: posted work, due timers, animation completions.
  void settle();

  // One line per view under root (null: every window), for failure messages.
  std::string dump(const View* root = nullptr) const;
  // Where the view's centre is on screen; false when it is not in a window.
  bool screenCenter(const View& view, Point& out) const;

 private:
  static constexpr int DriverTouchId = 9001;
  bool reachable(View& view, Point& at);

  Application& app_;
  ManualClock& clock_;
  RunLoop& loop_;
  std::string error_;
};

}  // namespace zorva::ui
