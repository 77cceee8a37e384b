#pragma once

#include <memory>
#include <string>

#include "protocol/envelope/requests/LinkRequests.h"
#include "service/biz/BizNetCenter.h"
#include "service/link/ImBizLink.h"
#include "service/link/ImNetCenter.h"

namespace zorva {

class ImBiz;

// Joins the messaging core and the network centre: the centre's delegate calls reach `ImBiz`, and
// `ImBiz`'s requests reach the centre it owns. A login answer that arrives after the user logged
// out during that login is dropped here, before any handler sees it. Main thread only.
class ImBizNetBridge : public BizNetCenter, public ImBizLink {
 public:
  struct Options {
    LinkSettings settings;
    std::shared_ptr<HostResolver> resolver;
    std::shared_ptr<ParamStore> params;
    LoginMgr::Random random;
  };

  // The lookup cache of the server selection in the open account database's parameters.
  static std::shared_ptr<ParamStore> accountParams();

  // Creates the bridge and its network centre on the biz's main loop and installs it in the biz.
  static std::shared_ptr<ImBizNetBridge> install(ImBiz& biz, Options options);

  ImBizNetBridge(ImBiz& biz, Options options);

  // BizNetCenter
  void loginAs(const std::string& name, const std::optional<std::string>& password) override;
  void sendDataWithEncrypt(std::string payload, bool needCheckResponse) override;
  void Logout() override { centre_->Logout(); }
  void ResetImTcp() override { centre_->ResetImTcp(); }
  void ResetLastLoginTime() override { centre_->ResetLastLoginTime(); }
  bool networkUnavailiable() const override { return centre_->networkUnavailiable(); }
  void setNetworkUnavailiable(bool unavailable) override { centre_->setNetworkUnavailiable(unavailable); }
  void RestartNetWatcher() override { centre_->RestartNetWatcher(); }
  std::optional<std::string> getFrontIp() const override { return centre_->getFrontIp(); }
  void SendPhoneNumberFor(const std::string& mobile, std::int32_t op) override { centre_->SendPhoneNumberFor(mobile, op); }
  void ChangePassword(const std::string& newPassword, const std::string& mobile, const std::string& verify) override {
    centre_->ChangePassword(newPassword, mobile, verify);
  }
  void queryNewRegisteredUser(std::optional<std::int32_t> timestamp) override;
  void setUsedSpNum(const std::string& text) override { centre_->setUsedSpNum(text); }

  // ImBizLink
  void ProtocolPakArrived(std::shared_ptr<pb::ZProto> envelope) override;
  void SocProtocolPakArrived(pb::ZSoc&& envelope) override;
  void eventNotify(int code) override;
  bool holdReading(std::function<void()> resume) override;
  ImBizLinkState& linkState() override;
  bool getAutoLogin() const override;
  void setAutoRelogin(bool on) override;
  bool IsNetworkAvailiable() const override;
  void logout() override;
  int currentNetType() const override;
  std::string toLoginReq(const std::string& name, const std::string& password, bool ignoreBuddyList) override;
  std::string toGuestLoginReq() override;
  std::string toAccountRequest(AccountOperation operation) override;
  // The report goes to the feedback service with the joined log, the user is shown nothing.
  void uploadFailureReport(const std::string& report) override;
  void sendLoginStatistic() override;
  void startBackgroundDaemon() override;

 private:
  // The receiver of the centre's envelopes and events: the messaging core.
  ProtocolPakArrivedDelegate& pakArrivedDelegate();
  LoginEnvironment environment() const;
  // The device's identity in the login and account requests: its MAC address text.
  static std::string imei();

  ImBiz& biz_;
  Options options_;
  std::unique_ptr<ImNetCenter> centre_;
};

}  // namespace zorva
