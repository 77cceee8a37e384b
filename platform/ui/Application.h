#pragma once

// The application object: its windows, its state, the one input path for touches, and the
// system services a desktop replaces (each a replaceable function or port). Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/Value.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace zorva {
class RunLoop;
}

namespace zorva::ui {

class GestureRecognizer;
class View;
class Window;

struct LocalNotification {
  std::string alertBody;
  std::string alertAction;
  std::string soundName;
  int applicationIconBadgeNumber = 0;
  Value userInfo;
};

// What the application tells its delegate. Every call has a default that does nothing.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidBecomeActive() {}
  virtual void applicationWillResignActive() {}
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillEnterForeground() {}
  virtual void applicationWillTerminate() {}
  virtual void applicationDidReceiveMemoryWarning() {}
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& /*token*/) {}
  virtual void didFailToRegisterForRemoteNotificationsWithError(const std::string& /*error*/) {}
  virtual void didReceiveRemoteNotification(const Value& /*userInfo*/) {}
  virtual void didReceiveLocalNotification(const LocalNotification& /*notification*/) {}
  virtual void willChangeStatusBarFrame(Rect /*frame*/) {}
  virtual void didChangeStatusBarFrame(Rect /*oldFrame*/) {}
};

// Notification names posted on the default notification center (sender: the application).
inline constexpr const char* DidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* WillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* DidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* WillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* DidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* WillChangeStatusBarFrameNotification = "UIApplicationWillChangeStatusBarFrameNotification";
inline constexpr const char* DidChangeStatusBarFrameNotification = "UIApplicationDidChangeStatusBarFrameNotification";

class Application : public Responder {
  ZORVA_UI_CLASS(Application, Responder)
 public:
  using TaskId = std::uint64_t;
  static constexpr TaskId InvalidTask = 0;
  // Seconds a background task may run after the application went to the background.
  static constexpr double BackgroundTimeAllowed = 600;

  explicit Application(RunLoop& loop);
  ~Application() override;

  // The installed application; one on the main (or current) run loop is made on first use.
  static Application& shared();
  static bool hasShared();
  static void setShared(std::unique_ptr<Application> application);

  RunLoop& runLoop() const { return loop_; }
  const std::shared_ptr<Clock>& clock() const;
  Animator& animator() { return animator_; }
  std::weak_ptr<ApplicationDelegate> delegate;

  // --- windows ---
  // Windows shown at least once and still alive, back to front (by level, then order shown).
  std::vector<Window*> windows() const;
  Window* keyWindow() const;
  void addWindow(const std::shared_ptr<Window>& window);
  void makeKey(Window* window);
  void forgetWindow(const Window* window);

  // --- touches: the one input path of the window host and the test driver ---
  // location is in screen (window) coordinates; one id per finger.
  void dispatchTouch(TouchPhase phase, Point location, int touchId);
  // Where a touch at the location would land now (null when nothing takes it).
  View* hitTest(Point location) const;
  Responder* firstResponder() const;

  // --- state ---
  AppState applicationState() const { return state_; }
  // Moves between states, telling the delegate and observers in the toolkit's order.
  void setApplicationState(AppState state);
  // The state of an application still launching, before its window is up and focused: inactive,
  // with nobody told (nothing has been active yet). The window host calls it before the launch.
  void startInactive() {
    if (state_ == AppState::Active) state_ = AppState::Inactive;
  }
  int applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(int number);
  std::function<void(int)> iconBadgeSink;  // shows the badge (the window title on a desktop)
  int statusBarStyle = 0;
  bool statusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden);
  Rect statusBarFrame() const;
  // A taller status bar (a call in progress is 40): tells the delegate and re-lays root views.
  void setStatusBarHeight(double height);
  // The screen without the status bar.
  Rect applicationFrame() const;
  bool idleTimerDisabled = false;

  // --- open URL ---
  // Hands the URL to the sink (on a desktop: the browser, http and https only). False when refused.
  bool openURL(const std::string& url);
  bool canOpenURL(const std::string& url) const;
  std::function<bool(const std::string&)> openURLSink;

  // --- background tasks ---
  // The expiry handler runs when the background time runs out before endBackgroundTask.
  TaskId beginBackgroundTask(std::function<void()> expiry);
  void endBackgroundTask(TaskId task);
  double backgroundTimeRemaining() const;
  std::size_t backgroundTaskCount() const { return tasks_.size(); }

  // --- notifications ---
  // The types asked for are enabled only once the registration succeeds; a failed one leaves none
  // enabled, and so does unregistering (an answer to a registration given up since is dropped).
  void registerForRemoteNotificationTypes(int types);
  void unregisterForRemoteNotifications();
  int enabledRemoteNotificationTypes() const { return remoteTypes_; }
  std::function<void(int types)> remoteRegistrationSink;  // answers later through the two calls below
  void didRegisterForRemoteNotifications(const std::string& deviceToken);
  void didFailToRegisterForRemoteNotifications(const std::string& error);
  void receiveRemoteNotification(const Value& userInfo);
  // Shown through the sink; told to the delegate when active, else its badge number (when above 0)
  // becomes the icon's badge.
  void presentLocalNotificationNow(LocalNotification notification);
  std::function<void(const LocalNotification&)> localNotificationSink;  // desktop notice or the log
  void cancelAllLocalNotifications();
  const std::vector<LocalNotification>& presentedLocalNotifications() const { return local_; }

  // --- memory ---
  // Tells the delegate, observers and every controller (which drop views not in a window).
  void simulateMemoryWarning();

  // --- events outside touches ---
  bool ignoringInteractionEvents() const { return ignoreDepth_ > 0; }
  void beginIgnoringInteractionEvents() { ++ignoreDepth_; }
  void endIgnoringInteractionEvents() {
    if (ignoreDepth_ > 0) --ignoreDepth_;
  }

 private:
  struct ActiveTouch {
    Touch touch;
    std::vector<std::weak_ptr<GestureRecognizer>> recognizers;
    std::weak_ptr<View> view;
    // The views the touch began in, innermost first: when a list refreshes under the finger and
    // takes the touched row away, the rest of the touch goes to the nearest of them still shown.
    std::vector<std::weak_ptr<View>> ancestors;
    bool cancelledForView = false;
  };
  void deliver(ActiveTouch& active, TouchPhase phase, const Event& event);
  void scheduleExpiry();

  RunLoop& loop_;
  // Whether loop_ still exists: at process exit the thread's own loop goes before this.
  RunLoopRef loopRef_;
  Animator animator_;
  std::vector<std::weak_ptr<Window>> windows_;
  Window* key_ = nullptr;
  std::map<int, ActiveTouch> touches_;
  AppState state_ = AppState::Active;
  int badge_ = 0;
  bool statusBarHidden_ = false;
  double statusBarHeight_ = StatusBarHeight;
  std::map<TaskId, std::function<void()>> tasks_;
  TaskId nextTask_ = 1;
  std::optional<TimePoint> backgroundSince_;
  int remoteTypes_ = 0;
  int requestedTypes_ = 0;       // the types of the last registration
  int pendingRegistrations_ = 0;  // registrations waiting for their answers
  std::vector<LocalNotification> local_;
  int ignoreDepth_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorva::ui
