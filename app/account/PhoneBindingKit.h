#pragma once

// Pieces the binding and password screens share: the page slide, the one waiting tip, timers
// owned by a screen, and the helpers that build their simple views in code.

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

// Slides `page` into `host`: from the right going forward (leftToRight false), from the left going
// back; the page shown before moves out the other way and leaves its superview 0.5 s later.
// Nothing happens for no page or the page already shown. `current` is the screen's page now shown.
void transView(ui::View& host, std::shared_ptr<ui::View>& current, const std::shared_ptr<ui::View>& page,
               bool leftToRight);

// The screen's one loading view: showing while one shows does nothing.
class WaitTip {
 public:
  static constexpr ui::Rect kFrame = ui::Rect::make(0, 0, 320, 230);
  void show(ui::View& host, const std::string& text);
  void close();
  bool shown() const { return view_ != nullptr; }
  const ui::SplashView* view() const { return view_.get(); }

 private:
  std::shared_ptr<ui::SplashView> view_;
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
