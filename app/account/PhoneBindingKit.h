#pragma once

// Pieces the login, binding and password screens share: the page slide, the waiting tip, the
// verify-code count-down, timers owned by a screen, and the helpers that build their simple views
// in code. Each is written once here; the screens' own operations call it.

#include <functional>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "widgets/SplashView.h"

namespace zorva::app {

// The page slide: `page` comes into `host` from the right going forward (leftToRight false), from
// the left going back, in one 0.2 s ease-in animation "Curl"; the page shown before moves out the
// other way and leaves its superview 0.5 s later unless it was slid back in meanwhile. `current`
// is the screen's page now shown and becomes `page`. Nothing happens for no page or the page
// already shown; the answer says whether the page slid. The later removal runs on `loop`, tagged
// with `owner` and "DelOldView" so that the screen can cancel it.
bool transView(ui::View& host, std::shared_ptr<ui::View>& current, const std::shared_ptr<ui::View>& page,
               bool leftToRight, RunLoop& loop, const void* owner = nullptr);
// The same on the application's main loop.
bool transView(ui::View& host, std::shared_ptr<ui::View>& current, const std::shared_ptr<ui::View>& page,
               bool leftToRight);

// The waiting tip held in `tip`: a loading view (0, 0, 320, 230) with the text, added to `host`;
// nothing while `tip` holds one. Closing removes and releases it.
void showWaitTip(ui::View& host, std::shared_ptr<ui::SplashView>& tip, const std::string& text);
void closeWaitTip(std::shared_ptr<ui::SplashView>& tip);

// A screen's one waiting tip.
class WaitTip {
 public:
  static constexpr ui::Rect kFrame = ui::Rect::make(0, 0, 320, 230);
  void show(ui::View& host, const std::string& text) { showWaitTip(host, view_, text); }
  void close() { closeWaitTip(view_); }
  bool shown() const { return view_ != nullptr; }
  const ui::SplashView* view() const { return view_.get(); }

 private:
  std::shared_ptr<ui::SplashView> view_;
};

// The verify page's views the count-down drives.
struct CountDownViews {
  std::shared_ptr<ui::Button> resend;
  std::shared_ptr<ui::Label> notice;
  std::shared_ptr<ui::TextField> phone;
};

// The verify-code count-down: 120 s during which the code cannot be asked for again. The start
// titles the resend button and the notice with 120 and disables the phone field; each 1 s tick
// counts down, showing 119 to 0 with the resend button disabled and grey; the tick after 0 ends
// it, giving the resend button back and enabling the phone field.
class VerifyCountDown {
 public:
  static constexpr int kSeconds = 120;
  VerifyCountDown() = default;
  VerifyCountDown(const VerifyCountDown&) = delete;
  VerifyCountDown& operator=(const VerifyCountDown&) = delete;
  ~VerifyCountDown() { stop(); }
  void setViews(CountDownViews views) { views_ = std::move(views); }
  // Nothing while it runs; the ticks come from `loop`.
  void start(RunLoop& loop);
  // One tick of the running count-down.
  void tick();
  // Ends the count-down at once without touching the views.
  void stop();
  // Ends the count-down as its last tick does: the resend button back, the phone field enabled.
  void end();
  bool running() const { return left_ > 0; }
  int left() const { return left_; }

 private:
  CountDownViews views_;
  std::shared_ptr<Timer> timer_;
  int left_ = 0;
};

// A timer a screen owns: stopping (or destroying) it cancels the pending ticks.
class ScreenTimer {
 public:
  ScreenTimer() = default;
  ScreenTimer(const ScreenTimer&) = delete;
  ScreenTimer& operator=(const ScreenTimer&) = delete;
  ~ScreenTimer() { stop(); }
  void start(Duration interval, bool repeats, std::function<void()> tick);
  void stop();
  bool running() const { return timer_ && timer_->isValid(); }

 private:
  std::shared_ptr<Timer> timer_;
};

// The application's main loop.
RunLoop& screenLoop();

// Views made in code for the account screens (their layout is ours).
std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, const std::string& text, double size = 15,
                                     ui::Color color = ui::Color::black());
std::shared_ptr<ui::Button> makeButton(ui::Rect frame, const std::string& title, const char* background = nullptr,
                                       const char* backgroundDown = nullptr);
std::shared_ptr<ui::TextField> makeField(ui::Rect frame, const std::string& placeholder);
// A page of the screen's content area (below the 44-point title bar), white.
std::shared_ptr<ui::View> makePage();
// The title bar with the title label and, when given, a back button.
std::shared_ptr<ui::View> makeTitleBar(const std::shared_ptr<ui::Label>& title, const std::shared_ptr<ui::Button>& back);

// The warning toast of the application.
void warn(const std::string& text);

}  // namespace zorva::app
