#pragma once

#include <memory>
#include <string>

#include "foundation/device/InterfaceHelpers.h"
#include "service/statistics/StatisticCallers.h"

namespace zorva {
class AudioMgr;
class BizClient;
class ImBiz;
}  // namespace zorva

namespace zorva::app {

class AppDelegate;

// The messaging core's view of the application: its state, the icon badge, the conversation to
// open on the next return to the foreground, toasts, sounds, local notifications and the core's
// statistics, the channel and profile facade, the current channel model and the audio manager.
// Answers harmlessly once the delegate or the core is gone. Main thread only.
class AppShell : public StatisticReportingShell<> {
 public:
  // `audio`: the audio manager as the core sees it.
  AppShell(std::weak_ptr<AppDelegate> delegate, std::shared_ptr<HttpStatisticUtil> statistics, std::weak_ptr<ImBiz> biz,
           std::shared_ptr<AudioMgr> audio);
  // Withdraws the facade it made from the screens.
  ~AppShell() override;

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
  std::string convertSmileyToDisplayMode(const std::string& text) override;
  // Made once, at the first login, and shared with the screens.
  void ensureBizClient() override;
  void resetCurrentChannel() override;
  void keepPlayerUsingHighQuality(bool on) override;

 private:
  std::weak_ptr<AppDelegate> delegate_;
  std::weak_ptr<ImBiz> biz_;
  std::shared_ptr<AudioMgr> audio_;
  std::shared_ptr<BizClient> client_;
  Utils::SoundPlayer sounds_;
};

}  // namespace zorva::app
