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
  // The address of the server the current link is connected to; nothing without a link.
  virtual std::optional<std::string> getFrontIp() const = 0;
  // Each of these opens a link of its own (a fresh server selection) and sends its one request
  // there instead of a login: the verify-code request for the number (registration, reset,
  // binding), the password reset with the received code, the account query of a one-key
  // registration (with the timestamp of its text message) or, without a timestamp, the service
  // numbers the text message goes to.
  virtual void SendPhoneNumberFor(const std::string& mobile, std::int32_t op) = 0;
  virtual void ChangePassword(const std::string& newPassword, const std::string& mobile, const std::string& verify) = 0;
  virtual void queryNewRegisteredUser(std::optional<std::int32_t> timestamp) = 0;
  // The service number the registration message was sent to, carried by the account query.
  virtual void setUsedSpNum(const std::string& text) = 0;
};

}  // namespace zorva
