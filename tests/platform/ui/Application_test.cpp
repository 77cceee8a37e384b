#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/ui/Toaster.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

struct Delegate : ApplicationDelegate {
  std::vector<std::string> calls;
  void applicationDidBecomeActive() override { calls.push_back("active"); }
  void applicationWillResignActive() override { calls.push_back("resign"); }
  void applicationDidEnterBackground() override { calls.push_back("background"); }
  void applicationWillEnterForeground() override { calls.push_back("foreground"); }
  void didReceiveLocalNotification(const LocalNotification& n) override { calls.push_back("local " + n.alertBody); }
  void didFailToRegisterForRemoteNotificationsWithError(const std::string&) override { calls.push_back("no push"); }
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token) override {
    calls.push_back("token " + token);
  }
  void didChangeStatusBarFrame(Rect old) override { calls.push_back("bar was " + std::to_string(int(old.size.height))); }
};

class Services : public test::UiFixture {
 protected:
  Services() { app().delegate = delegate; }
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

TEST_F(Services, StateChangesInTheToolkitsOrder) {
  driver.setAppState(AppState::Background);
  driver.setAppState(AppState::Active);
  driver.setAppState(AppState::Inactive);
  driver.setAppState(AppState::Active);
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"resign", "background", "foreground", "active", "resign", "active"}));
}

TEST_F(Services, BackgroundTasksExpireUnlessEnded) {
  std::vector<int> expired;
  const auto first = app().beginBackgroundTask([&] { expired.push_back(1); });
  app().beginBackgroundTask([&] { expired.push_back(2); });
  driver.setAppState(AppState::Background);
  app().endBackgroundTask(first);
  seconds(Application::BackgroundTimeAllowed - 1);
  EXPECT_TRUE(expired.empty());
  EXPECT_NEAR(app().backgroundTimeRemaining(), 1, 0.05);
  seconds(2);
  EXPECT_EQ(expired, std::vector<int>{2});
  EXPECT_EQ(app().backgroundTaskCount(), 0u);

  // Coming back before the time is up cancels the expiry.
  app().beginBackgroundTask([&] { expired.push_back(3); });
  driver.setAppState(AppState::Active);
  driver.setAppState(AppState::Background);
  seconds(100);
  driver.setAppState(AppState::Active);
  seconds(Application::BackgroundTimeAllowed);
  EXPECT_EQ(expired, std::vector<int>{2});
}

TEST_F(Services, ReplaceableSinks) {
  std::vector<std::string> opened;
  EXPECT_FALSE(app().openURL("http://example.org/"));  // no sink: refused, not lost silently
  app().openURLSink = [&](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  EXPECT_TRUE(app().openURL("http://example.org/"));
  EXPECT_EQ(opened, std::vector<std::string>{"http://example.org/"});

  int badge = -1;
  app().iconBadgeSink = [&](int n) { badge = n; };
  app().setApplicationIconBadgeNumber(3);
  EXPECT_EQ(badge, 3);

  app().registerForRemoteNotificationTypes(7);
  app().presentLocalNotificationNow(LocalNotification{"新消息", "", "", 0, nullptr});
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"no push", "local 新消息"}));
  EXPECT_EQ(app().enabledRemoteNotificationTypes(), 0) << "a failed registration enables nothing";
}

// The enabled types follow the registration's answer: granted, they are the types asked for;
// failed, or unregistered, none. An answer to a registration given up since is nobody's.
TEST_F(Services, RemoteNotificationTypesAreEnabledOnlyByASuccessfulRegistration) {
  std::vector<int> asked;
  app().remoteRegistrationSink = [&](int types) { asked.push_back(types); };
  app().registerForRemoteNotificationTypes(7);
  EXPECT_EQ(asked, std::vector<int>{7});
  EXPECT_EQ(app().enabledRemoteNotificationTypes(), 0) << "nothing is enabled before the answer";
  app().didRegisterForRemoteNotifications("t1");
  EXPECT_EQ(app().enabledRemoteNotificationTypes(), 7);

  app().unregisterForRemoteNotifications();
  EXPECT_EQ(app().enabledRemoteNotificationTypes(), 0);

  app().registerForRemoteNotificationTypes(7);
  app().didFailToRegisterForRemoteNotifications("refused");
  EXPECT_EQ(app().enabledRemoteNotificationTypes(), 0);

  // Asked, then given up before the answer: the late answer changes nothing and tells nobody.
  app().registerForRemoteNotificationTypes(7);
  app().unregisterForRemoteNotifications();
  app().didRegisterForRemoteNotifications("late");
  app().didFailToRegisterForRemoteNotifications("late");
  EXPECT_EQ(app().enabledRemoteNotificationTypes(), 0);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"token t1", "no push"}));
}

// A notification delivered in the background brings its badge number to the icon (a buddy's line
// while the window is minimized counts in its title); an active application only hears it.
TEST_F(Services, ABackgroundNotificationSetsTheBadge) {
  std::vector<int> badges;
  app().iconBadgeSink = [&](int n) { badges.push_back(n); };
  app().setApplicationIconBadgeNumber(2);

  app().presentLocalNotificationNow(LocalNotification{"小明: 在吗", "查看", "", 3, nullptr});
  EXPECT_EQ(app().applicationIconBadgeNumber(), 2) << "active: the badge is the application's own";

  driver.setAppState(AppState::Background);
  app().presentLocalNotificationNow(LocalNotification{"小明: 在吗", "查看", "", 3, nullptr});
  EXPECT_EQ(app().applicationIconBadgeNumber(), 3);
  app().presentLocalNotificationNow(LocalNotification{"提醒", "", "", 0, nullptr});
  EXPECT_EQ(app().applicationIconBadgeNumber(), 3) << "no number: the badge stays";
  EXPECT_EQ(badges, (std::vector<int>{2, 3}));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"local 小明: 在吗", "resign", "background"}));
}

TEST_F(Services, StatusBarHeightChangesTheApplicationFrame) {
  int notices = 0;
  NotificationCenter::defaultCenter().addObserver(this, DidChangeStatusBarFrameNotification, nullptr,
                                                  [&](const Notification&) { ++notices; });
  EXPECT_EQ(app().applicationFrame(), Rect::make(0, 20, 320, 460));
  driver.setStatusBarHeight(40);
  EXPECT_EQ(app().applicationFrame(), Rect::make(0, 40, 320, 440));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"bar was 20"});
  EXPECT_EQ(notices, 1);
  NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(Services, HigherWindowLevelsTakeTouchesFirst) {
  auto overlay = std::make_shared<Window>();
  overlay->setWindowLevel(WindowLevelStatusBar);
  auto strip = std::make_shared<View>(Rect::make(0, 0, 320, 20));
  overlay->addSubview(strip);
  overlay->setBackgroundColor(Color::clear());
  overlay->setUserInteractionEnabled(true);
  auto below = std::make_shared<View>(Rect::make(0, 0, 320, 480));
  window->addSubview(below);
  EXPECT_EQ(app().hitTest({10, 10}), below.get());  // a hidden window takes nothing
  overlay->setVisible(true);
  EXPECT_EQ(app().hitTest({10, 10}), strip.get());
  // The overlay itself covers the screen: a window is a view like the others.
  EXPECT_EQ(app().hitTest({10, 100}), overlay.get());
  overlay->setUserInteractionEnabled(false);
  EXPECT_EQ(app().hitTest({10, 10}), below.get());
  EXPECT_EQ(app().windows().back(), overlay.get());
  EXPECT_EQ(app().keyWindow(), window.get());
  overlay->makeKeyWindow();
  EXPECT_TRUE(overlay->isKeyWindow());
  EXPECT_FALSE(window->isKeyWindow());
}

TEST(ToasterPort, LowerLayersReachTheInstalledToaster) {
  struct Recording : Toaster {
    std::vector<std::pair<ToastKind, std::string>> shown;
    void showToast(ToastKind kind, const std::string& text) override { shown.emplace_back(kind, text); }
  };
  auto recording = std::make_shared<Recording>();
  Toaster::setShared(recording);
  Toaster::showWarning("网络不可用");
  Toaster::showOK("已保存");
  Toaster::setShared(nullptr);
  Toaster::showBad("not recorded");
  ASSERT_EQ(recording->shown.size(), 2u);
  EXPECT_EQ(recording->shown[0], (std::pair<ToastKind, std::string>{ToastKind::Warning, "网络不可用"}));
  EXPECT_EQ(recording->shown[1].first, ToastKind::Ok);
}

}  // namespace
}  // namespace zorva::ui
