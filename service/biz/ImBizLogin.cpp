// Logging in and out, relogins, the push token and the push switches of the business interface.
#include <algorithm>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/net/Reachability.h"
#include "foundation/net/ReachabilitySource.h"
#include "protocol/envelope/requests/AccountRequests.h"
#include "protocol/envelope/requests/ImRequests.h"
#include "protocol/envelope/requests/LinkRequests.h"
#include "platform/HttpClient.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/PhoneBook.h"

namespace zorva {
namespace {

// Starts the probe request and does not wait for it: no one reads its answer. Its queue lives as
// long as the process, so that no owner waits up to the probe's time-out. False when the address
// cannot make a request.
bool startNetworkProbe(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos || (url.compare(0, scheme, "http") != 0 && url.compare(0, scheme, "https") != 0) ||
      url.size() == scheme + 3 || url[scheme + 3] == '/')
    return false;
  static OperationQueue* const probes = new OperationQueue(2, "NetworkProbe");
  HttpRequest request;
  request.url = url;
  request.headers = {{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
  request.timeout = std::chrono::seconds(20);
  probes->add([request] { HttpClient::send(request); });
  Utils::log(LogModule::kService, LogLevel::kInfo, "NSURLConnection created in imbiz test network");
  return true;
}

constexpr const char* kNoNetworkSlow = "哎呀，网络不给力哦\n稍后再试吧 ";
constexpr const char* kNoNetworkMissing = "亲，我们找不到网络了\n请检查网络设置 ";

}  // namespace

void ImBiz::loginFromUI(const std::string& name, const std::optional<std::string>& secret) {
  login_call_from_ui = true;
  account_just_changed = true;
  login(name, secret);
}

void ImBiz::login(const std::string& name, const std::optional<std::string>& secret) {
  Utils::log(LogModule::kLogin, LogLevel::kInfo, "login function get called");
  loggedOutDuringLogin_ = false;
  if (auto incoming = incomingHandler()) incoming->resetFetchesAfterLogin(name);
  shell_->ensureBizClient();
  if (netCenter_) netCenter_->loginAs(name, secret);
  userName = name;
  password = secret;
}

std::int32_t ImBiz::getLoginType() {
  if (login_call_from_startup) {
    login_call_from_startup = false;
    login_call_from_ui = false;
    return 2;
  }
  if (!login_call_from_ui) return 3;
  login_call_from_ui = false;
  return 1;
}

void ImBiz::setAutoRelogin(bool on) {
  if (on == activeAutoRelogin_) return;
  activeAutoRelogin_ = on;
  if (!on && netCenter_) {
    netCenter_->ResetLastLoginTime();
    netCenter_->ResetImTcp();
  }
}

void ImBiz::relogin() {
  Utils::log(LogModule::kLogin, LogLevel::kInfo, "start relogin");
  if (isBooting) {
    isBooting = false;
    Utils::log(LogModule::kLogin, LogLevel::kInfo, "ignore boot up relogin");
    return;
  }
  if (netCenter_ && netCenter_->networkUnavailiable()) {
    netCenter_->RestartNetWatcher();
    return;
  }
  const bool haveCredentials = (userName && password) || state.is_guest;
  if (!state.loginedSuccess && haveCredentials && activeAutoRelogin_) {
    login(userName.value_or(std::string{}), state.is_guest ? std::nullopt : password);
    return;
  }
  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "relogin ignored, activeAutoRelogin={}", activeAutoRelogin_ ? 1 : 0);
}

void ImBiz::logout() {
  Utils::log(LogModule::kLogin, LogLevel::kInfo, "logout, autorelogin set to false");
  activeAutoRelogin_ = false;
  phoneBook_->dropContacts();
  mTaskQueue_.cancelAll();
  dropArrived();
  userName.reset();
  password.reset();
  buddyUIDs.clear();
  socBiz_->clearFollowList();
  if (state.loginedSuccess) {
    send(toProtobuf::toLogoutReq());
    if (netCenter_) netCenter_->Logout();
    // The link goes without telling its end (the centre drops it silently): logged out is not
    // logged in, for every screen that asks before it sends.
    state.loginedSuccess = false;
    return;
  }
  // A login still under way is stopped too, and its late answer is refused (acceptLoginAnswer).
  loggedOutDuringLogin_ = true;
  if (netCenter_) netCenter_->Logout();
}

bool ImBiz::acceptLoginAnswer() {
  if (!loggedOutDuringLogin_) return true;
  Utils::log(LogModule::kLogin, LogLevel::kWarning, "login answer after logout ignored");
  state.loginedSuccess = false;
  activeAutoRelogin_ = false;
  if (netCenter_) netCenter_->Logout();
  return false;
}

bool ImBiz::IsOnline(bool showAlert) {
  if (state.loginedSuccess) return true;
  std::string message;
  if (IsNetworkAvailiable()) {
    relogin();
    message = kNoNetworkSlow;
  } else {
    message = kNoNetworkMissing;
  }
  if (showAlert) shell_->showBad(message);
  return false;
}

bool ImBiz::connectedToNetwork() const {
  // The default route: the zero address.
  auto source = ReachabilitySource::make(ReachabilityTarget{{}, 0u});
  const auto flags = source ? source->readFlags() : std::nullopt;
  if (!flags) {
    Utils::consoleLog("Error. Could not recover network reachability flags");
    return false;
  }
  const bool reachable = (*flags & ReachabilityFlag::kReachable) != 0;
  const bool needsConnection = (*flags & ReachabilityFlag::kConnectionRequired) != 0;
  const bool transient = (*flags & ReachabilityFlag::kTransientConnection) != 0;
  const bool probeStarted = startNetworkProbe(networkProbeUrl_);
  return ((reachable && !needsConnection) || transient) && probeStarted;
}

bool ImBiz::IsNetworkAvailiable() const { return netCenter_ && connectedToNetwork(); }

void ImBiz::resetNetworkUnAvailableStatus() {
  if (netCenter_) netCenter_->setNetworkUnavailiable(false);
}

std::optional<std::string> ImBiz::getFrontIp() const {
  if (!netCenter_) return std::nullopt;
  return netCenter_->getFrontIp();
}

void ImBiz::updatePushNotification() {
  // The token is hexadecimal groups; blanks and angle brackets of its text form are dropped.
  std::string token;
  if (deviceToken) {
    token = *deviceToken;
    std::erase_if(token, [](char c) { return c == ' ' || c == '<' || c == '>'; });
  }
  send(toProtobuf::toUpdatePushIdEvent(token));
}

void ImBiz::sendUpdateSessionIgnorePushReq(bool ignore) { send(toProtobuf::toUpdateIgnorePushReq(pb::IgnorePushType1, ignore)); }

void ImBiz::switchDetailInfoPush(std::int32_t, bool isIgnore) {
  scheduleDetailPushTimer(isIgnore ? Duration(kIgnoreDetailPushDelay) : Duration(kRestoreDetailPushDelay), isIgnore);
}

void ImBiz::scheduleDetailPushTimer(Duration delay, bool ignore) {
  if (timerSwitchPush_) timerSwitchPush_->invalidate();
  std::weak_ptr<ImBiz> weak = weak_from_this();
  timerSwitchPush_ = mainLoop_.scheduleTimer(delay, false, [weak, ignore](Timer&) {
    auto self = weak.lock();
    if (!self) return;
    if (ignore)
      self->ignoreDetailPush();
    else
      self->turnOnDetailPush();
  });
}

void ImBiz::ignoreDetailPush() {
  Utils::log(LogModule::kService, LogLevel::kInfo, "Start to ignore detail push");
  send(toProtobuf::toUpdateIgnorePushReq(pb::IgnorePushType0, true), true);
  timerSwitchPush_.reset();
}

void ImBiz::turnOnDetailPush() {
  Utils::log(LogModule::kService, LogLevel::kInfo, "Start to restore detail push");
  if (isIgnoreImDetailPush) QueryImUserStatus(buddyUIDs);
  send(toProtobuf::toUpdateIgnorePushReq(pb::IgnorePushType0, false), true);
  timerSwitchPush_.reset();
}

}  // namespace zorva
