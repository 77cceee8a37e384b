#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/envelope/ZProtoFwd.h"
#include "service/biz/BizNotifications.h"

namespace zorva {

// The decoder of incoming envelopes: writes the store, fills data and answers the result
// (-1: no listener hears of the envelope). Runs on the messaging core's queue worker.
class ImReceivedPakHandlerPort {
 public:
  virtual ~ImReceivedPakHandlerPort() = default;
  virtual std::int32_t toHandler(const pb::ZProto& envelope, BizDataArray& data) = 0;
  // The flags that mark the fetches after a login as finished.
  virtual void resetFetchesAfterLogin() {}
};

// The recordings client and its dispatcher.
class SocBizPort {
 public:
  virtual ~SocBizPort() = default;
  virtual void processPack(const std::string& /*socBytes*/) {}
  virtual void onLoginOk() {}
  virtual void clearFollowList() {}
  virtual void queryMicStatus(const std::vector<std::int32_t>& /*uids*/) {}
};

// The application shell, the screens' facades, the channel model and the audio manager, as far as
// the messaging core calls them. Every call has a no-op default.
class BizShellPort {
 public:
  virtual ~BizShellPort() = default;
  virtual bool isAppActive() const { return true; }
  virtual void showBad(const std::string& /*text*/) {}
  virtual void playVoice(const std::string& /*name*/, const std::string& /*type*/) {}
  virtual void addLocalPushNotification(const std::string& /*body*/, const std::string& /*buttonText*/,
                                        const std::string& /*soundName*/) {}
  virtual std::int32_t lastPushUserId() const { return 0; }
  virtual void setLastPushUserId(std::int32_t /*uid*/) {}
  virtual void setApplicationIconBadgeNumber(std::int32_t /*count*/) {}
  virtual void refreshUnreadMsg() {}
  virtual std::string convertSmileyToDisplayMode(const std::string& text) { return text; }
  // Usage statistics.
  virtual void addFriend(std::int32_t /*uid*/, std::int32_t /*type*/) {}
  virtual void searchFriend() {}
  // Every server failed (at most once per 300 s): the login timings, the last login error and the
  // login type.
  virtual void loginInfo(std::int64_t /*keyExchangeTime*/, std::int32_t /*proxyLoginTime*/,
                         std::int32_t /*imLoginTime*/, std::int32_t /*error*/, std::int32_t /*loginType*/) {}
  // The channel and profile facade, created before any login answer arrives.
  virtual void ensureBizClient() {}
  // The current channel model and the audio manager.
  virtual void resetCurrentChannel() {}
  virtual void keepPlayerUsingHighQuality(bool /*on*/) {}
  // The sign-in name of the application delegate; names the phone-book cache file.
  virtual std::string loginUserName() const { return {}; }
  // The service link dropped: the application keeps running a while in the background to reconnect.
  virtual void startBackgroundDaemon() {}
};

}  // namespace zorva
