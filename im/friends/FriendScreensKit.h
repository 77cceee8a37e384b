#pragma once

// What the screens that find and add friends share: the services they run on, the one timer and
// the one wait overlay each screen has (closing the overlay stops the timer), and the helpers that
// build their views in code. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "widgets/SplashView.h"

namespace zorva {
class DBCenter;
class ImBiz;
class SwitchViewPort;
}  // namespace zorva

namespace zorva::ui {
class ActionSheet;
class TabBar;
}  // namespace zorva::ui

namespace zorva::im {

class BuddyListHost;

struct FriendServices {
  std::shared_ptr<ImBiz> biz;
  std::shared_ptr<DBCenter> store;
  // The buddy cache, the signed-in user and the navigator of the application.
  std::shared_ptr<BuddyListHost> host;
  // The buddy list shows a user asked to be a buddy as pending.
  std::function<void(std::int32_t uid)> addPendingFriend;
  // The tab bar counts its badges again.
  std::function<void()> refreshMessageCountData;
  // The one-key registration over the screen (the registration screen when empty).
  std::function<void(ui::ViewController& over)> popOneKeyReg;
  // The tab bar of the application's tab screen (null while there is none).
  std::function<ui::TabBar*()> tabBar;

  SwitchViewPort* navigator() const;
  RunLoop& loop() const;
  bool loggedIn() const;
  bool isGuest() const;
  // Shows the sheet from the tab bar; without a tab screen, over the given view.
  void showFromTabBar(ui::ActionSheet& sheet, ui::View& otherwise) const;
};

// A timer the screen owns: starting it again, stopping it or destroying it cancels what is pending.
class FriendTimer {
 public:
  FriendTimer() = default;
  FriendTimer(const FriendTimer&) = delete;
  FriendTimer& operator=(const FriendTimer&) = delete;
  ~FriendTimer() { stop(); }
  void start(RunLoop& loop, Duration interval, bool repeats, std::function<void()> tick);
  void stop();
  bool running() const { return timer_ && timer_->isValid(); }

 private:
  std::shared_ptr<Timer> timer_;
};

// The screen's one wait overlay and the time-out that goes with it: showing while one shows
// changes nothing (not even the text); closing removes it and stops the timer.
class WaitOverlay {
 public:
  void show(ui::View& host, ui::Rect frame, const std::string& text);
  void close();
  bool shown() const { return view_ != nullptr; }
  std::string text() const;
  FriendTimer& timer() { return timer_; }
  const FriendTimer& timer() const { return timer_; }

 private:
  std::shared_ptr<ui::SplashView> view_;
  FriendTimer timer_;
};

// The user's portrait: the loaded picture when it decodes, else the bear of the user's gender.
std::shared_ptr<const ui::Image> friendPortrait(const std::optional<std::string>& iconImage, std::int32_t gender);

// Runs the task after the delay unless the owner is gone by then.
void afterDelay(RunLoop& loop, Duration delay, std::weak_ptr<void> owner, std::function<void()> task);

std::shared_ptr<ui::Label> friendsLabel(ui::Rect frame, const std::string& text, double size, ui::Color color);
std::shared_ptr<ui::Button> friendsButton(ui::Rect frame, const std::string& title, const char* background = nullptr,
                                          const char* backgroundDown = nullptr);
// The 320 × 44 title bar with its title and a back button that runs back.
std::shared_ptr<ui::View> friendsTitleBar(const std::string& title, std::function<void()> back,
                                          std::shared_ptr<ui::Button>* backButton = nullptr);
// The screen's root view, 320 × 460, in the page colour.
std::shared_ptr<ui::View> friendsRootView();

}  // namespace zorva::im
