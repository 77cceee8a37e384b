// The application delegate's life-cycle callbacks, background task and push registration.
#include <limits>

#include "app/delegate/AppDelegate.h"
#include "app/delegate/BackgroundDaemon.h"
#include "app/ui/TabViewController.h"
#include "foundation/logging/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/AttributeStorePort.h"
#include "service/contacts/MUser.h"
#include "store/DBCenter.h"
#include "store/channel/ChannelDirectory.h"

namespace zorva::app {
namespace {

constexpr const char* kPushAlertTitle = "Zorva语音推送通知";
constexpr const char* kPushAlertMessage = "\"通知\"可以包括提醒、声音和图标上的标记。您可以在设置中对此进行设置。";
constexpr const char* kPushRefuse = "不允许";
constexpr const char* kPushAccept = "好";
// Badge, sound and alert.
constexpr int kPushTypes = 7;
constexpr double kStatusBarAnimation = 0.35;
constexpr double kTabContentBottom = 431;

std::int32_t badgeSum(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

bool AppDelegate::isAppActive() const { return application_.applicationState() == ui::AppState::Active; }

void AppDelegate::applicationWillResignActive() {
  if (coreGone()) return;
  Utils::log(LogModule::kLogin, LogLevel::kInfo, "applicationWillResignActive");
  biz_->switchDetailInfoPush(0, true);
  NotificationCenter::defaultCenter().post(kBecomeInactiveNotification);
}

void AppDelegate::applicationDidEnterBackground() {
  if (coreGone()) return;
  auto store = DBCenter::ShareDBCenter();
  store->channelDirectory().saveContext();
  neighbours_->audioEnterBackground();
  application_.setApplicationIconBadgeNumber(badgeSum(store->GetFriendUnreadMsgCount(),
                                                      store->getCountForColonyHasUnreadMessages()));
  if (!biz_->state.loginedSuccess && biz_->getAutoLogin()) startBackgroundDaemon();
}

void AppDelegate::applicationWillEnterForeground() {
  neighbours_->audioEnterForeground();
  if (mLastPushUserId == 0) return;
  if (!window_->isCallScreenOnTop()) {
    if (mLastPushUserId == -1) {
      window_->switchToFriendListView(false);
    } else {
      window_->switchToTalkView(mLastPushUserId);
    }
  }
  mLastPushUserId = 0;
}

void AppDelegate::applicationDidBecomeActive() {
  if (coreGone()) return;
  Utils::log(LogModule::kLogin, LogLevel::kInfo, "applicationDidBecomeActive");
  stopBackgroundDaemon();
  biz_->resetNetworkUnAvailableStatus();
  biz_->relogin();
  NotificationCenter::defaultCenter().post(kBecomeActiveNotification);
  if (MUser::sharedUser()->attr(AttributeStorePort::kChannelNavAttr)) neighbours_->channelFrameChanged();
  biz_->switchDetailInfoPush(0, false);
  downloadVersionFile();
}

void AppDelegate::changeLoginUserSuccess() {
  if (MUser::sharedUser()->attr(AttributeStorePort::kChannelNavAttr)) neighbours_->channelLoginUserChanged();
}

void AppDelegate::userLogoutSuccess() {
  if (MUser::sharedUser()->attr(AttributeStorePort::kChannelNavAttr)) neighbours_->channelUserLoggedOut();
}

void AppDelegate::applicationWillTerminate() {
  if (coreGone()) return;
  auto store = DBCenter::ShareDBCenter();
  if (biz_->state.loginedSuccess) application_.setApplicationIconBadgeNumber(store->GetFriendUnreadMsgCount());
  neighbours_->sendStatistic(AppStatistic::ExitZorva);
  store->channelDirectory().saveContext();
  neighbours_->clearAudio();
}

void AppDelegate::applicationDidReceiveMemoryWarning() {
  Utils::log(LogModule::kUserList, LogLevel::kInfo, "Receive Memory Warning");
}

void AppDelegate::willChangeStatusBarFrame(ui::Rect frame) {
  auto* tabs = window_->tabController();
  if (!tabs) return;
  auto* selected = tabs->selectedViewController();
  if (!selected) return;
  // The content goes below the bar as it is about to be.
  const double barHeight = frame.size.height;
  application_.animator().animate(ui::AnimationOptions(kStatusBarAnimation), [&] {
    auto& view = selected->view();
    if (tabs->selectedIndex() == TabViewController::kChannelTab) {
      view.setNeedsLayout();
      view.layoutIfNeeded();
      return;
    }
    if (auto* holder = view.superview()) {
      const ui::Rect old = holder->frame();
      holder->setFrame(ui::Rect::make(old.origin.x, barHeight, old.size.width, kTabContentBottom - barHeight));
      holder->layoutIfNeeded();
    }
  });
}

// ---- background task

void AppDelegate::startBackgroundDaemon() { daemon_->start(); }
void AppDelegate::stopBackgroundDaemon() { daemon_->stop(); }
std::uint64_t AppDelegate::bgTask() const { return daemon_->task(); }

// ---- push

void AppDelegate::openPush(bool on) {
  if (coreGone()) return;
  if (on) {
    application_.registerForRemoteNotificationTypes(kPushTypes);
    return;
  }
  // Unregistered, the system reports no enabled types again, so the launch's own prompt can ask
  // once more.
  application_.unregisterForRemoteNotifications();
  biz_->deviceToken.reset();
  biz_->updatePushNotification();
  DBCenter::ShareDBCenter()->setPushOpened(false);
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token) {
  if (coreGone()) return;
  biz_->deviceToken = token;
  // The token is a secret: whoever holds it can send notifications to this device, and the log
  // file is uploaded with feedback and crash reports. Only its length goes to the log, never the
  // token itself.
  Utils::logf(LogModule::kService, LogLevel::kInfo, "devToken received ({} characters)", token.size());
  DBCenter::ShareDBCenter()->setPushOpened(true);
  biz_->updatePushNotification();
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
  Utils::logf(LogModule::kService, LogLevel::kWarning, "注册推送通知失败. Error: {}", error);
  DBCenter::ShareDBCenter()->setPushOpened(false);
}

void AppDelegate::testPush() {
  if (application_.enabledRemoteNotificationTypes() != 0 || DBCenter::ShareDBCenter()->isPushOpened()) return;
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  window_->showAlert({kPushAlertTitle, kPushAlertMessage, {kPushRefuse, kPushAccept}, [weak](int index) {
                        if (auto self = weak.lock()) self->alertButtonPressed(kPushAlertTitle, index == 1 ? kPushAccept : kPushRefuse, index);
                      }});
}

void AppDelegate::alertButtonPressed(const std::string& alertTitle, const std::string& buttonTitle, int index) {
  if (buttonTitle == kUpdate) {
    if (version_.mStrVersionUpdateUrl) application_.openURL(*version_.mStrVersionUpdateUrl);
    return;
  }
  if (buttonTitle == kSubmit) {
    neighbours_->uploadLog(kCrashLogTag);
    return;
  }
  if (alertTitle == kPushAlertTitle) {
    if (index == 1) {
      application_.registerForRemoteNotificationTypes(kPushTypes);
    } else {
      DBCenter::ShareDBCenter()->setPushOpened(false);
    }
  }
}

}  // namespace zorva::app
