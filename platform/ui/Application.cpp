#include "platform/ui/Application.h"

#include <algorithm>
#include <limits>

#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ModalPanel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace zorva::ui {

Responder* currentFirstResponder();

namespace {
std::unique_ptr<Application>& sharedSlot() {
  static std::unique_ptr<Application> app;
  return app;
}

constexpr const char* ExpiryAction = "backgroundExpiry";

bool isEnabledControlBetween(const View* hit, const View* owner) {
  for (const View* at = hit; at && at != owner; at = at->superview()) {
    if (const auto* control = dynamic_cast<const Control*>(at); control && control->enabled()) return true;
  }
  return false;
}
}  // namespace

Application::Application(RunLoop& loop) : loop_(loop), loopRef_(loop.ref()), animator_(loop) {}

Application::~Application() {
  ModalPanel::releaseAll();
  *alive_ = false;
  if (loopRef_.alive()) loop_.cancel(this);
}

Application& Application::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_unique<Application>(RunLoop::main() ? *RunLoop::main() : RunLoop::current());
  return *slot;
}

bool Application::hasShared() { return sharedSlot() != nullptr; }

void Application::setShared(std::unique_ptr<Application> application) {
  // The old one goes first: its windows and controllers may still ask for the shared instance.
  auto old = std::move(sharedSlot());
  sharedSlot() = std::move(application);
  old.reset();
}

const std::shared_ptr<Clock>& Application::clock() const { return loop_.clock(); }

std::vector<Window*> Application::windows() const {
  std::vector<Window*> out;
  for (const auto& weak : windows_) {
    if (auto window = weak.lock()) out.push_back(window.get());
  }
  std::stable_sort(out.begin(), out.end(), [](const Window* a, const Window* b) { return a->windowLevel() < b->windowLevel(); });
  return out;
}

Window* Application::keyWindow() const { return key_; }

void Application::addWindow(const std::shared_ptr<Window>& window) {
  std::erase_if(windows_, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : windows_) {
    if (weak.lock() == window) return;
  }
  windows_.push_back(window);
  View::markTreeChanged();
}

void Application::makeKey(Window* window) {
  key_ = window;
  View::markTreeChanged();
}

void Application::forgetWindow(const Window* window) {
  if (key_ == window) key_ = nullptr;
  std::erase_if(windows_, [&](const auto& weak) {
    auto locked = weak.lock();
    return !locked || locked.get() == window;
  });
  View::markTreeChanged();
}

View* Application::hitTest(Point location) const {
  const auto list = windows();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Window* window = *it;
    if (window->hidden()) continue;
    if (View* hit = window->hitTest(window->convertPointFromView(location, nullptr), nullptr)) return hit;
  }
  return nullptr;
}

Responder* Application::firstResponder() const { return currentFirstResponder(); }

void Application::dispatchTouch(TouchPhase phase, Point location, int touchId) {
  const TimePoint now = clock()->now();
  if (phase == TouchPhase::Began) {
    if (touches_.count(touchId)) dispatchTouch(TouchPhase::Cancelled, touches_[touchId].touch.windowLocation, touchId);
    if (ignoringInteractionEvents()) return;
    View* hit = hitTest(location);
    if (!hit) return;
    // A finger put down on a gliding list stops it, and that is all it does: the row or the smiley
    // that slid under it is not what the person aimed at. The list's own gestures still hear the
    // touch (the finger can drag on from there); nothing under it does.
    ScrollView* caught = nullptr;
    for (View* at = hit; at && !caught; at = at->superview()) {
      auto* list = dynamic_cast<ScrollView*>(at);
      if (list && list->isDecelerating()) caught = list;
    }
    if (caught) {
      caught->catchGlide();
      hit = caught;
    }
    ActiveTouch active;
    active.cancelledForView = caught != nullptr;
    active.touch = Touch{touchId, TouchPhase::Began, location, hit->window(), hit, now, 1};
    active.view = std::static_pointer_cast<View>(hit->shared_from_this());
    for (View* at = hit->superview(); at; at = at->superview())
      active.ancestors.push_back(std::static_pointer_cast<View>(at->shared_from_this()));
    for (View* at = hit; at; at = at->superview()) {
      for (const auto& recognizer : at->gestureRecognizers()) {
        if (!recognizer->enabled()) continue;
        // A control's own tap wins over a tap recogniser further up.
        if (recognizer->isKindOf("TapGestureRecognizer") && isEnabledControlBetween(hit, at)) continue;
        active.recognizers.push_back(recognizer);
      }
    }
    auto& stored = touches_[touchId] = std::move(active);
    const Event event{0, now, {&stored.touch}};
    deliver(stored, phase, event);
    return;
  }
  const auto it = touches_.find(touchId);
  if (it == touches_.end()) return;
  ActiveTouch& active = it->second;
  active.touch.windowLocation = location;
  active.touch.timestamp = now;
  active.touch.phase = phase;
  const Event event{0, now, {&active.touch}};
  deliver(active, phase, event);
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    auto recognizers = std::move(active.recognizers);
    touches_.erase(touchId);
    for (const auto& weak : recognizers) {
      if (auto recognizer = weak.lock()) recognizer->reset();
    }
  }
}

void Application::deliver(ActiveTouch& active, TouchPhase phase, const Event& event) {
  const TouchSet set{&active.touch};
  auto view = active.view.lock();
  if (phase != TouchPhase::Began && (!view || !view->window())) {
    // The touched view left the screen mid-touch (a row dropped or recycled by a reload): its
    // former container still on screen hears the rest, as it would have through the responder chain.
    std::shared_ptr<View> shown;
    for (const auto& weak : active.ancestors) {
      auto ancestor = weak.lock();
      if (ancestor && ancestor->window() == active.touch.window) {
        shown = std::move(ancestor);
        break;
      }
    }
    active.touch.view = shown.get();  // never a view that is gone
    active.view = shown;
    view = std::move(shown);
  }
  // Recognisers first; they hold the touch's objects alive while they run.
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
  for (const auto& weak : active.recognizers) {
    if (auto recognizer = weak.lock()) recognizers.push_back(std::move(recognizer));
  }
  bool recognized = false;
  for (const auto& recognizer : recognizers) {
    if (!recognizer->enabled() || !recognizer->view()) continue;
    const auto before = recognizer->state();
    if (before == GestureState::Failed || before == GestureState::Cancelled) continue;
    switch (phase) {
      case TouchPhase::Began: recognizer->touchesBegan(set, event); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: recognizer->touchesMoved(set, event); break;
      case TouchPhase::Ended: recognizer->touchesEnded(set, event); break;
      case TouchPhase::Cancelled: recognizer->touchesCancelled(set, event); break;
    }
    const auto state = recognizer->state();
    if (recognizer->cancelsTouchesInView() &&
        (state == GestureState::Began || state == GestureState::Changed || state == GestureState::Ended)) {
      recognized = true;
    }
  }
  if (!view || active.cancelledForView) return;
  if (recognized) {
    active.cancelledForView = true;
    if (phase != TouchPhase::Began) active.touch.phase = TouchPhase::Cancelled;
    // The view saw the touch begin: it hears it cancelled.
    if (phase != TouchPhase::Began) view->touchesCancelled(set, event);
    return;
  }
  switch (phase) {
    case TouchPhase::Began: view->touchesBegan(set, event); break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary: view->touchesMoved(set, event); break;
    case TouchPhase::Ended: view->touchesEnded(set, event); break;
    case TouchPhase::Cancelled: view->touchesCancelled(set, event); break;
  }
}

void Application::setApplicationState(AppState state) {
  if (state == state_) return;
  auto& center = NotificationCenter::defaultCenter();
  const auto tell = [&](auto call, const char* name) {
    if (auto d = delegate.lock()) ((*d).*call)();
    center.post(name, this);
  };
  const AppState from = state_;
  if (from == AppState::Active) tell(&ApplicationDelegate::applicationWillResignActive, WillResignActiveNotification);
  if (from == AppState::Background) {
    backgroundSince_.reset();
    loop_.cancel(this, ExpiryAction);
    tell(&ApplicationDelegate::applicationWillEnterForeground, WillEnterForegroundNotification);
  }
  state_ = state;
  if (state == AppState::Background) {
    backgroundSince_ = clock()->now();
    scheduleExpiry();
    tell(&ApplicationDelegate::applicationDidEnterBackground, DidEnterBackgroundNotification);
  }
  if (state == AppState::Active) tell(&ApplicationDelegate::applicationDidBecomeActive, DidBecomeActiveNotification);
}

void Application::setApplicationIconBadgeNumber(int number) {
  badge_ = number;
  if (iconBadgeSink) iconBadgeSink(number);
}

void Application::setStatusBarHidden(bool hidden) {
  if (statusBarHidden_ == hidden) return;
  statusBarHidden_ = hidden;
  for (Window* window : windows()) window->layoutRoot();
}

Rect Application::statusBarFrame() const {
  return statusBarHidden_ ? Rect{} : Rect::make(0, 0, ScreenWidth, statusBarHeight_);
}

void Application::setStatusBarHeight(double height) {
  if (height == statusBarHeight_) return;
  const Rect old = statusBarFrame();
  const Rect next = Rect::make(0, 0, ScreenWidth, height);
  if (auto d = delegate.lock()) d->willChangeStatusBarFrame(next);
  NotificationCenter::defaultCenter().post(WillChangeStatusBarFrameNotification, this,
                                           Value{{"frame", {0, 0, ScreenWidth, height}}});
  statusBarHeight_ = height;
  for (Window* window : windows()) window->layoutRoot();
  if (auto d = delegate.lock()) d->didChangeStatusBarFrame(old);
  NotificationCenter::defaultCenter().post(DidChangeStatusBarFrameNotification, this,
                                           Value{{"frame", {0, 0, old.size.width, old.size.height}}});
}

Rect Application::applicationFrame() const {
  const double top = statusBarFrame().size.height;
  return Rect::make(0, top, ScreenWidth, ScreenHeight - top);
}

bool Application::canOpenURL(const std::string& url) const {
  return openURLSink != nullptr && url.find(':') != std::string::npos;
}

bool Application::openURL(const std::string& url) {
  if (!canOpenURL(url)) return false;
  return openURLSink(url);
}

Application::TaskId Application::beginBackgroundTask(std::function<void()> expiry) {
  const TaskId id = nextTask_++;
  tasks_[id] = std::move(expiry);
  return id;
}

void Application::endBackgroundTask(TaskId task) { tasks_.erase(task); }

double Application::backgroundTimeRemaining() const {
  if (!backgroundSince_) return std::numeric_limits<double>::max();
  const double used = std::chrono::duration<double>(clock()->now() - *backgroundSince_).count();
  return std::max(0.0, BackgroundTimeAllowed - used);
}

void Application::scheduleExpiry() {
  std::weak_ptr<bool> alive = alive_;
  loop_.performAfter(
      std::chrono::duration_cast<Duration>(std::chrono::duration<double>(BackgroundTimeAllowed)),
      [this, alive] {
        if (alive.expired()) return;
        // Each task still open hears its expiry once; an expiry handler may end other tasks.
        while (!tasks_.empty()) {
          auto first = tasks_.begin();
          auto handler = std::move(first->second);
          tasks_.erase(first);
          if (handler) handler();
        }
      },
      this, ExpiryAction);
}

void Application::registerForRemoteNotificationTypes(int types) {
  requestedTypes_ = types;
  ++pendingRegistrations_;
  if (remoteRegistrationSink) {
    remoteRegistrationSink(types);
  } else {
    didFailToRegisterForRemoteNotifications("remote notifications are not available on this system");
  }
}

void Application::unregisterForRemoteNotifications() {
  pendingRegistrations_ = 0;
  remoteTypes_ = 0;
}

void Application::didRegisterForRemoteNotifications(const std::string& deviceToken) {
  if (pendingRegistrations_ == 0) return;  // unregistered while the answer was on its way
  --pendingRegistrations_;
  remoteTypes_ = requestedTypes_;
  if (auto d = delegate.lock()) d->didRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
}

void Application::didFailToRegisterForRemoteNotifications(const std::string& error) {
  if (pendingRegistrations_ == 0) return;
  --pendingRegistrations_;
  remoteTypes_ = 0;
  if (auto d = delegate.lock()) d->didFailToRegisterForRemoteNotificationsWithError(error);
}

void Application::receiveRemoteNotification(const Value& userInfo) {
  if (auto d = delegate.lock()) d->didReceiveRemoteNotification(userInfo);
}

void Application::presentLocalNotificationNow(LocalNotification notification) {
  local_.push_back(notification);
  if (localNotificationSink) localNotificationSink(notification);
  // Only an active application hears its own notification at once. One delivered in the background
  // sets the icon's badge to its number (0 leaves the badge as it is).
  if (state_ == AppState::Active) {
    if (auto d = delegate.lock()) d->didReceiveLocalNotification(notification);
  } else if (notification.applicationIconBadgeNumber > 0) {
    setApplicationIconBadgeNumber(notification.applicationIconBadgeNumber);
  }
}

void Application::cancelAllLocalNotifications() { local_.clear(); }

void Application::simulateMemoryWarning() {
  if (auto d = delegate.lock()) d->applicationDidReceiveMemoryWarning();
  NotificationCenter::defaultCenter().post(DidReceiveMemoryWarningNotification, this);
  ViewController::broadcastMemoryWarning();
}

}  // namespace zorva::ui
