#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorva {

// What the messaging core asks of the network centre: logins, account operations and the sending
// of request envelopes. Called on the main thread, except sends, which may come from any thread.
class BizNetCenter {
 public:
  virtual ~BizNetCenter() = default;
  // Without a password the network centre sends a guest login.
  virtual void loginAs(const std::string& name, const std::optional<std::string>& password) = 0;
  // With needCheckResponse the 45 s response watchdog is armed.
  virtual void sendDataWithEncrypt(std::string payload, bool needCheckResponse) = 0;
  virtual void Logout() = 0;
  virtual void ResetImTcp() = 0;
  virtual void ResetLastLoginTime() = 0;
  // The reachability watcher said the net is gone; cleared when the application becomes active.
  virtual bool networkUnavailiable() const = 0;
  virtual void setNetworkUnavailiable(bool unavailable) = 0;
  // The watcher starts the login when the net returns.
  virtual void RestartNetWatcher() = 0;
  virtual std::optional<std::string> getFrontIp() const { return std::nullopt; }
  virtual void SendPhoneNumberFor(const std::string& /*mobile*/, std::int32_t /*op*/) {}
  virtual void ChangePassword(const std::string& /*newPassword*/, const std::string& /*mobile*/,
                              const std::string& /*verify*/) {}
  virtual void queryNewRegisteredUser(std::optional<std::int32_t> /*timestamp*/) {}
  virtual void setUsedSpNum(const std::string& /*text*/) {}
};

}  // namespace zorva
