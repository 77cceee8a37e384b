#include "service/biz/ImBizNetBridge.h"

#include "foundation/device/DeviceInfo.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/net/nettype.h"
#include "foundation/transfer/FeedbackUpload.h"
#include "protocol/envelope/requests/AccountRequests.h"
#include "protocol/envelope/requests/LinkRequests.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"

namespace zorva {

namespace {

// Reads and writes whichever account database is open when the selection asks.
class AccountParamStore : public ParamStore {
 public:
  std::optional<std::string> ReadParam(const std::string& key) override { return DBCenter::ShareDBCenter()->ReadParam(key); }
  void WriteParam(const std::string& key, const std::string& value) override {
    DBCenter::ShareDBCenter()->WriteParam(key, value);
  }
};

}  // namespace

std::shared_ptr<ParamStore> ImBizNetBridge::accountParams() { return std::make_shared<AccountParamStore>(); }

std::string ImBizNetBridge::imei() { return Utils::getMacAddress(); }

std::shared_ptr<ImBizNetBridge> ImBizNetBridge::install(ImBiz& biz, Options options) {
  auto bridge = std::make_shared<ImBizNetBridge>(biz, std::move(options));
  biz.setNetCenter(bridge);
  return bridge;
}

ImBizNetBridge::ImBizNetBridge(ImBiz& biz, Options options) : biz_(biz), options_(std::move(options)) {
  centre_ = std::make_unique<ImNetCenter>(biz_.mainLoop(), *this, options_.settings, options_.resolver,
                                          options_.params, options_.random);
}

void ImBizNetBridge::loginAs(const std::string& name, const std::optional<std::string>& password) {
  centre_->loginAs(name, password);
}

void ImBizNetBridge::sendDataWithEncrypt(std::string payload, bool needCheckResponse) {
  centre_->sendDataWithEncrypt(std::move(payload), needCheckResponse);
}

void ImBizNetBridge::queryNewRegisteredUser(std::optional<std::int32_t> timestamp) {
  if (timestamp)
    centre_->queryNewRegisteredUser(*timestamp);
  else
    centre_->queryNewRegisteredUser();
}

void ImBizNetBridge::ProtocolPakArrived(std::shared_ptr<pb::ZProto> envelope) {
  if (!envelope) return;
  const auto uri = envelope->uri();
  const bool loginAnswer =
      uri == pb::ZProto_TypeLoginAck || uri == pb::ZProto_TypeGuestLoginAck || uri == pb::ZProto_TypeImLoginAck;
  if (loginAnswer && !biz_.acceptLoginAnswer()) return;
  pakArrivedDelegate().ProtocolPakArrived(std::move(envelope));
}

ProtocolPakArrivedDelegate& ImBizNetBridge::pakArrivedDelegate() { return biz_; }
void ImBizNetBridge::SocProtocolPakArrived(pb::ZSoc&& envelope) {
  pakArrivedDelegate().SocProtocolPakArrived(std::move(envelope));
}
void ImBizNetBridge::eventNotify(int code) { pakArrivedDelegate().eventNotify(code); }
bool ImBizNetBridge::holdReading(std::function<void()> resume) {
  return pakArrivedDelegate().holdReading(std::move(resume));
}
ImBizLinkState& ImBizNetBridge::linkState() { return biz_.state; }
bool ImBizNetBridge::getAutoLogin() const { return biz_.getAutoLogin(); }
void ImBizNetBridge::setAutoRelogin(bool on) { biz_.setAutoRelogin(on); }
void ImBizNetBridge::logout() { biz_.logout(); }
bool ImBizNetBridge::IsNetworkAvailiable() const { return biz_.IsNetworkAvailiable(); }
int ImBizNetBridge::currentNetType() const { return nettype::GetCurrentNetType(); }

void ImBizNetBridge::uploadFailureReport(const std::string& report) {
  Utils::uploadLogFile(report, /*showAlertToUser=*/false, /*attachLog=*/true, /*uploadDB=*/false);
}

void ImBizNetBridge::sendLoginStatistic() {
  biz_.shell().loginInfo(biz_.state.exchange_key_time, biz_.proxy_login_time, biz_.im_login_time,
                         biz_.state.last_login_error, biz_.getLoginType());
}

LoginEnvironment ImBizNetBridge::environment() const {
  LoginEnvironment environment;
  environment.netMediaType = biz_.state.netMediaType;
  environment.localIpv4 = static_cast<std::uint32_t>(biz_.getIntLocalIp());
  environment.clientVersion = Utils::bundleVersion();
  return environment;
}

std::string ImBizNetBridge::toLoginReq(const std::string& name, const std::string& password, bool ignoreBuddyList) {
  return toProtobuf::toLoginReq(name, password, imei(), ignoreBuddyList, environment());
}

void ImBizNetBridge::startBackgroundDaemon() { biz_.shell().startBackgroundDaemon(); }

std::string ImBizNetBridge::toGuestLoginReq() { return toProtobuf::toGuestLoginReq(imei(), environment()); }

std::string ImBizNetBridge::toAccountRequest(AccountOperation operation) {
  switch (operation) {
    case AccountOperation::QueryUserPass:
      return toProtobuf::toQueryUserPassReq(centre_->registerTimestamp(), centre_->usedSpNum(), imei());
    case AccountOperation::QuerySPNumber:
      return toProtobuf::toClientConfigReq(true, false, false);
    case AccountOperation::ResetPassword:
      return toProtobuf::toResetPasswordReq(centre_->getNewPassword(), centre_->mobile(), centre_->verifyText(),
                                            static_cast<std::uint32_t>(biz_.getIntLocalIp()));
    case AccountOperation::PhoneVerify:
      return toProtobuf::toImPhoneVerifyReq(centre_->mobile(), toProtobuf::VerifyOp{centre_->op()});
  }
  return {};
}

}  // namespace zorva
