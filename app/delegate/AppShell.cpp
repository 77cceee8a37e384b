#include "app/delegate/AppShell.h"

#include "app/delegate/AppDelegate.h"
#include "channel/model/CurrentChannelInfo.h"
#include "platform/ui/Toaster.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/BizClient.h"
#include "widgets/SmileyUtil.h"

namespace zorva::app {
namespace {

// The facade's warnings (a nickname or signature too long) as toasts.
class ToastWarnings : public ::zorva::AlertWindow {
 public:
  void showWarning(const std::string& text) override { ui::Toaster::showWarning(text); }
};

// The facade's one call on the delegate, which must not keep the delegate alive (the delegate
// holds the shell, the shell the facade).
class WeakDelegateIcon : public DetachedAppDelegate {
 public:
  explicit WeakDelegateIcon(std::weak_ptr<AppDelegate> delegate) : delegate_(std::move(delegate)) {}
  void setLoginUserIcon(const std::string& path) override {
    if (const auto delegate = delegate_.lock()) delegate->setLoginUserIcon(path);
  }

 private:
  std::weak_ptr<AppDelegate> delegate_;
};

}  // namespace

AppShell::AppShell(std::weak_ptr<AppDelegate> delegate, std::shared_ptr<HttpStatisticUtil> statistics,
                   std::weak_ptr<ImBiz> biz, std::shared_ptr<AudioMgr> audio)
    : StatisticReportingShell<>(std::move(statistics)),
      delegate_(std::move(delegate)),
      biz_(std::move(biz)),
      audio_(std::move(audio)) {}

AppShell::~AppShell() {
  if (client_) BizClient::setShared(nullptr);
}

bool AppShell::isAppActive() const {
  const auto delegate = delegate_.lock();
  return delegate && delegate->isAppActive();
}

void AppShell::showBad(const std::string& text) { ui::Toaster::showBad(text); }

void AppShell::playVoice(const std::string& name, const std::string& type) { sounds_.playVoice(name, type); }

void AppShell::addLocalPushNotification(const std::string& body, const std::string& buttonText,
                                        const std::string& soundName) {
  Utils::addLocalPushNotification(body, buttonText, soundName);
}

std::int32_t AppShell::lastPushUserId() const {
  const auto delegate = delegate_.lock();
  return delegate ? delegate->mLastPushUserId : 0;
}

void AppShell::setLastPushUserId(std::int32_t uid) {
  if (const auto delegate = delegate_.lock()) delegate->mLastPushUserId = uid;
}

void AppShell::setApplicationIconBadgeNumber(std::int32_t count) {
  if (const auto delegate = delegate_.lock()) delegate->application().setApplicationIconBadgeNumber(count);
}

void AppShell::refreshUnreadMsg() {
  if (const auto delegate = delegate_.lock()) delegate->refreshUnreadMsg();
}

std::string AppShell::loginUserName() const {
  const auto delegate = delegate_.lock();
  return delegate ? delegate->loginUserName().value_or(std::string{}) : std::string{};
}

void AppShell::startBackgroundDaemon() {
  if (const auto delegate = delegate_.lock()) delegate->startBackgroundDaemon();
}

std::string AppShell::convertSmileyToDisplayMode(const std::string& text) {
  return ui::SmileyUtil::convertSmileyToDisplayMode(text);
}

void AppShell::ensureBizClient() {
  if (client_) return;
  const auto biz = biz_.lock();
  if (!biz) return;
  BizClientPorts ports;
  ports.audio = audio_;
  ports.alert = std::make_shared<ToastWarnings>();
  ports.app = std::make_shared<WeakDelegateIcon>(delegate_);
  client_ = std::make_shared<BizClient>(*biz, std::move(ports));
  BizClient::setShared(client_);
  client_->start();
}

void AppShell::resetCurrentChannel() { channel::CurrentChannelInfo::sharePtr()->Reset(); }

void AppShell::keepPlayerUsingHighQuality(bool on) { audio_->keepPlayerUsingHighQuality(on); }

}  // namespace zorva::app
