#pragma once

#include <memory>
#include <string>

#include "foundation/device/InterfaceHelpers.h"
#include "service/statistics/StatisticCallers.h"

namespace zorva::app {

class AppDelegate;

// The messaging core's view of the application: its state, the icon badge, the conversation to
// open on the next return to the foreground, toasts, sounds, local notifications and the core's
// statistics. Answers harmlessly once the delegate is gone. Main thread only.
class AppShell : public StatisticReportingShell {
 public:
  AppShell(std::weak_ptr<AppDelegate> delegate, std::shared_ptr<HttpStatisticUtil> statistics)
      : StatisticReportingShell(std::move(statistics)), delegate_(std::move(delegate)) {}

  bool isAppActive() const override;
  void showBad(const std::string& text) override;
  void playVoice(const std::string& name, const std::string& type) override;
  void addLocalPushNotification(const std::string& body, const std::string& buttonText,
                                const std::string& soundName) override;
  std::int32_t lastPushUserId() const override;
  void setLastPushUserId(std::int32_t uid) override;
  void setApplicationIconBadgeNumber(std::int32_t count) override;
  void refreshUnreadMsg() override;
  std::string loginUserName() const override;
  void startBackgroundDaemon() override;

 private:
  std::weak_ptr<AppDelegate> delegate_;
  Utils::SoundPlayer sounds_;
};

}  // namespace zorva::app
