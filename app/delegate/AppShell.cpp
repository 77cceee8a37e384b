#include "app/delegate/AppShell.h"

#include "app/delegate/AppDelegate.h"
#include "platform/ui/Toaster.h"

namespace zorva::app {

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

}  // namespace zorva::app
