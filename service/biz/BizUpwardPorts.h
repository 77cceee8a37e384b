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
  // A login of `account` starts: the flags that mark the fetches after a login as finished are
  // cleared, and the answer opens that account's store.
  virtual void resetFetchesAfterLogin(const std::string& account) = 0;
};

// The recordings client and its dispatcher.
class SocBizPort {
 public:
  virtual ~SocBizPort() = default;
  // A received recordings envelope, on the messaging core's task queue.
  virtual void processPack(const pb::ZSoc& envelope) = 0;
  virtual void onLoginOk() = 0;
  virtual void clearFollowList() = 0;
  virtual void queryMicStatus(const std::vector<std::int32_t>& uids) = 0;
};

// A core run without the recordings feature (the headless runs, the tools): recordings envelopes
// have no reader, there is no follow list and nobody asks for microphone states.
class NoRecordingsClient : public SocBizPort {
 public:
  void processPack(const pb::ZSoc&) override {}
  void onLoginOk() override {}
  void clearFollowList() override {}
  void queryMicStatus(const std::vector<std::int32_t>&) override {}
};

// The application shell, the screens' facades, the channel model and the audio manager, as far as
// the messaging core calls them. The program's shell fills every operation; a core run without the
// application holds a DetachedShell.
class BizShellPort {
 public:
  virtual ~BizShellPort() = default;
  virtual bool isAppActive() const = 0;
  virtual void showBad(const std::string& text) = 0;
  virtual void playVoice(const std::string& name, const std::string& type) = 0;
  virtual void addLocalPushNotification(const std::string& body, const std::string& buttonText,
                                        const std::string& soundName) = 0;
  virtual std::int32_t lastPushUserId() const = 0;
  virtual void setLastPushUserId(std::int32_t uid) = 0;
  virtual void setApplicationIconBadgeNumber(std::int32_t count) = 0;
  virtual void refreshUnreadMsg() = 0;
  virtual std::string convertSmileyToDisplayMode(const std::string& text) = 0;
  // Usage statistics.
  virtual void addFriend(std::int32_t uid, std::int32_t type) = 0;
  virtual void searchFriend() = 0;
  // Every server failed (at most once per 300 s): the login timings, the last login error and the
  // login type.
  virtual void loginInfo(std::int64_t keyExchangeTime, std::int32_t proxyLoginTime, std::int32_t imLoginTime,
                         std::int32_t error, std::int32_t loginType) = 0;
  // The channel and profile facade, created before any login answer arrives.
  virtual void ensureBizClient() = 0;
  // The current channel model and the audio manager.
  virtual void resetCurrentChannel() = 0;
  virtual void keepPlayerUsingHighQuality(bool on) = 0;
  // The sign-in name of the application delegate; names the phone-book cache file.
  virtual std::string loginUserName() const = 0;
  // The service link dropped: the application keeps running a while in the background to reconnect.
  virtual void startBackgroundDaemon() = 0;
};

// The shell of a core run without the application (the headless runs, the embedded world's tools,
// and a core whose client has ended): always active, with no screens, sounds, badge, statistics,
// facade, channel model or audio manager to reach, and no signed-in name.
class DetachedShell : public BizShellPort {
 public:
  bool isAppActive() const override { return true; }
  void showBad(const std::string&) override {}
  void playVoice(const std::string&, const std::string&) override {}
  void addLocalPushNotification(const std::string&, const std::string&, const std::string&) override {}
  std::int32_t lastPushUserId() const override { return 0; }
  void setLastPushUserId(std::int32_t) override {}
  void setApplicationIconBadgeNumber(std::int32_t) override {}
  void refreshUnreadMsg() override {}
  std::string convertSmileyToDisplayMode(const std::string& text) override { return text; }
  void addFriend(std::int32_t, std::int32_t) override {}
  void searchFriend() override {}
  void loginInfo(std::int64_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void ensureBizClient() override {}
  void resetCurrentChannel() override {}
  void keepPlayerUsingHighQuality(bool) override {}
  std::string loginUserName() const override { return {}; }
  void startBackgroundDaemon() override {}
};

}  // namespace zorva
