#include "service/link/ImNetCenter.h"

#include "foundation/logging/Log.h"
#include "foundation/net/nettype.h"
#include "protocol/envelope/RequiredFields.h"
#include "protocol/envelope/UriNameUtils.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/envelope/requests/LinkRequests.h"
#include "protocol/recordings/ZSocCodec.h"
#include "service/link/HeartbeatKey.h"

namespace zorva {

namespace {

// The watcher's changes reach the centre that owns it (and stops it before it goes).
class CentreNetWatch : public NetWatcherDelegate {
 public:
  explicit CentreNetWatch(ImNetCenter& centre) : centre_(centre) {}
  void NetWatcherAlert(ReachabilityStatus status) override { centre_.NetWatcherAlert(status); }

 private:
  ImNetCenter& centre_;
};

}  // namespace

ImNetCenter::ImNetCenter(RunLoop& loop, ImBizLink& biz, LinkSettings settings, std::shared_ptr<HostResolver> resolver,
                         std::shared_ptr<ParamStore> params, LoginMgr::Random random)
    : loop_(loop),
      biz_(biz),
      settings_(std::move(settings)),
      resolver_(std::move(resolver)),
      params_(std::move(params)),
      random_(std::move(random)) {}

ImNetCenter::~ImNetCenter() {
  if (netWatcher_) netWatcher_->StopWatcher();
  stopHeartBeat();
  StopCheckLoginStatusTimer();
  StopResponseTimer();
  ResetImTcp();
}

std::int64_t ImNetCenter::nowSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(loop_.clock()->wallNow().time_since_epoch()).count();
}

void ImNetCenter::loginAs(const std::string& name, std::optional<std::string> password) {
  biz_.linkState().loginBeginTime = nowSeconds();
  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "prepare login for {}", name);
  userName_ = name;
  password_ = std::move(password);
  ResetImTcp();
  startSelectHost();
  StartNetWatcher();
  StartCheckLoginStatusTimer(kLoginCheckPeriod);
}

void ImNetCenter::startSelectHost() {
  rsa_ = std::make_shared<const RSA_Helper>();
  if (!loginMgr_) {
    loginMgr_ = std::make_unique<LoginMgr>(loop_, *this, this, settings_, resolver_, params_, random_);
  }
  loginMgr_->startSelectHost();
}

void ImNetCenter::queryNewRegisteredUser(std::int32_t timestamp) {
  toRegister_ = true;
  registerTimestamp_ = timestamp;
  ResetImTcp();
  startSelectHost();
}

void ImNetCenter::queryNewRegisteredUser() {
  toQuerySPNumber_ = true;
  ResetImTcp();
  startSelectHost();
}

void ImNetCenter::ChangePassword(const std::string& newPassword, const std::string& mobile, const std::string& verify) {
  toChangePassword_ = true;
  newPassword_ = newPassword;
  mobile_ = mobile;
  verifyText_ = verify;
  ResetImTcp();
  startSelectHost();
}

void ImNetCenter::SendPhoneNumberFor(const std::string& mobile, int op) {
  toSendPhoneNum_ = true;
  mobile_ = mobile;
  op_ = op;
  ResetImTcp();
  startSelectHost();
}

void ImNetCenter::sendLoginReq() {
  const std::int64_t distance = nowSeconds() - lastLoginSuccessTimestamp_;
  const bool ignore = distance < kIgnoreBuddyListWindow;
  biz_.linkState().ignore_fetch_user_list = ignore;
  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "Time distantance to last success login is {}, ignoreFetchUserList={}",
              distance, ignore ? 1 : 0);
  sendDataWithEncrypt(password_ ? biz_.toLoginReq(userName_, *password_, ignore) : biz_.toGuestLoginReq());
}

void ImNetCenter::SelectImHostResult(bool success, std::shared_ptr<ZTcp> link) {
  if (!success || !link) {
    Utils::log(LogModule::kLogin, LogLevel::kInfo, "select im host failed");
    biz_.linkState().loginedSuccess = false;
    biz_.eventNotify(NetEvent::kSelectionFailed);
    if (loginMgr_) loginMgr_->setLastLoginServer(std::nullopt);
    return;
  }
  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "select im host successed with ip={}, port:{}", link->hostIpAddr(),
              link->hostPort());
  ResetImTcp();
  imTcp_ = std::move(link);
  imTcp_->setCallbackDelegate(this);
  leftData_.clear();
  biz_.linkState().isConnectedByCMWAP = imTcp_->byCMWAP();
  // The account operations that wait for a link, in order of precedence; one is sent in place of the
  // login. There are four: the account-exists check has no pending mark among them, since no screen
  // asks for it, so nothing calls its request builder, toCheckAccountExistReq.
  const std::pair<bool*, AccountOperation> operations[] = {{&toRegister_, AccountOperation::QueryUserPass},
                                                           {&toQuerySPNumber_, AccountOperation::QuerySPNumber},
                                                           {&toChangePassword_, AccountOperation::ResetPassword},
                                                           {&toSendPhoneNum_, AccountOperation::PhoneVerify}};
  for (const auto& [flag, operation] : operations) {
    if (!*flag) continue;
    *flag = false;
    sendDataWithEncrypt(biz_.toAccountRequest(operation));
    return;
  }
  sendLoginReq();
  startHeartBeat();
}

void ImNetCenter::selectionStarted() {
  biz_.linkState().im_login_over = false;
  biz_.linkState().proxy_login_over = false;
}

void ImNetCenter::selectionFailed(const std::string& report, bool sendStatistic) {
  biz_.uploadFailureReport(report);
  if (sendStatistic) biz_.sendLoginStatistic();
}

// The failure report names the carrier ("uninet" where the device tells none).
std::string ImNetCenter::spNameInEnglish() const { return nettype::SPNameInEnglish(); }

void ImNetCenter::keyExchanged() {
  auto& state = biz_.linkState();
  state.exchange_key_time = (nowSeconds() - state.loginBeginTime) * 1000;
}

void ImNetCenter::sendDataWithEncrypt(std::string payload) {
  loop_.perform([this, &payload] { doSendDataWithEncrypt(payload); }, true);
}

void ImNetCenter::sendDataWithEncrypt(std::string payload, bool needCheckResponse) {
  sendDataWithEncrypt(std::move(payload));
  if (needCheckResponse && biz_.linkState().loginedSuccess) loop_.perform([this] { StartResponseTimerHandle(); }, true);
}

void ImNetCenter::doSendDataWithEncrypt(std::string& payload) {
  if (imTcp_) imTcp_->sendDataWithEncrypt(payload);
}


void ImNetCenter::Logout() {
  stopHeartBeat();
  lastLoginSuccessTimestamp_ = 0;
  leftData_.clear();
  ResetImTcp();
}

void ImNetCenter::ResetImTcp() {
  if (!imTcp_) return;
  imTcp_->setNotUse(true);
  imTcp_->setCallbackDelegate(nullptr);
  imTcp_->disConnect();
  imTcp_.reset();
}

std::optional<std::string> ImNetCenter::getFrontIp() const {
  if (!imTcp_) return std::nullopt;
  return imTcp_->hostIpAddr();
}

void ImNetCenter::startHeartBeat() {
  stopHeartBeat();
  const int interval = imTcp_ ? imTcp_->heartBeatInterval() : ZTcp::kDefaultHeartBeatInterval;
  heartBeatTimer_ = loop_.scheduleTimer(std::chrono::seconds(interval), true, [this](Timer&) { SendHeartBeat(); });
}

void ImNetCenter::stopHeartBeat() {
  if (heartBeatTimer_) heartBeatTimer_->invalidate();
  heartBeatTimer_.reset();
}

void ImNetCenter::SendHeartBeat() {
  if (receivedHeartBeat_) {
    receivedHeartBeat_ = false;
    return;
  }
  sendDataWithEncrypt(toProtobuf::toHeartBeatReq());
  ++notReceivedAnyPakCount_;
  if (notReceivedAnyPakCount_ < 2) {
    Utils::log(LogModule::kService, LogLevel::kInfo, "HeartBeatReq sent by client");
    return;
  }
  Utils::log(LogModule::kService, LogLevel::kInfo, "notReceivedAnyPakCount > 1");
  reloginImediaterly();
}

void ImNetCenter::StartResponseTimerHandle() {
  if (waitResponseTimer_) return;
  waitResponseTimer_ = loop_.scheduleTimer(kResponseTimeout, false, [this](Timer&) { responseTimerHandle(); });
}

void ImNetCenter::responseTimerHandle() {
  Utils::log(LogModule::kService, LogLevel::kInfo, "No response from server for too long, try to relogin");
  waitResponseTimer_.reset();
  reloginImediaterly();
}

void ImNetCenter::StopResponseTimer() {
  if (waitResponseTimer_) waitResponseTimer_->invalidate();
  waitResponseTimer_.reset();
}

void ImNetCenter::StartCheckLoginStatusTimer(Duration period) {
  StopCheckLoginStatusTimer();
  checkLoginStatusTimer_ = loop_.scheduleTimer(period, true, [this](Timer&) { CheckLoginStatus(); });
}

void ImNetCenter::StopCheckLoginStatusTimer() {
  if (checkLoginStatusTimer_) checkLoginStatusTimer_->invalidate();
  checkLoginStatusTimer_.reset();
}

void ImNetCenter::CheckLoginStatus() {
  if (networkUnavailiable_) {
    Utils::log(LogModule::kService, LogLevel::kInfo,
               "login failed and no network, stop check timer, and start a longer interval timer");
    StartNetWatcher();
    StartCheckLoginStatusTimer(kNoNetworkCheckPeriod);
    return;
  }
  if (imTcp_) {
    ResetImTcp();
    lastLoginSuccessTimestamp_ = 0;
  }
  reloginImediaterly();
}

void ImNetCenter::reloginImediaterly() {
  if (!biz_.IsNetworkAvailiable()) return;
  biz_.linkState().loginedSuccess = false;
  if (!biz_.getAutoLogin()) {
    Utils::log(LogModule::kLogin, LogLevel::kInfo, "needn't relogin");
    return;
  }
  Utils::log(LogModule::kLogin, LogLevel::kInfo, "relogin");
  ResetImTcp();
  notReceivedAnyPakCount_ = 0;
  receivedHeartBeat_ = false;
  leftData_.clear();
  biz_.eventNotify(NetEvent::kRelogin);
  const std::string name = userName_;
  loginAs(name, password_);
}

void ImNetCenter::OnDisconnected(ZTcp& link) {
  if (!imTcp_ || imTcp_.get() != &link) return;
  Utils::log(LogModule::kLogin, LogLevel::kInfo, "OnDisconnected get called");
  biz_.linkState().loginedSuccess = false;
  biz_.eventNotify(NetEvent::kDisconnected);
  if (!biz_.getAutoLogin()) return;
  if (biz_.IsNetworkAvailiable()) {
    Utils::log(LogModule::kLogin, LogLevel::kInfo, "reconnect after disconnecr");
    reloginImediaterly();
  }
  biz_.startBackgroundDaemon();
}

void ImNetCenter::StartNetWatcher() {
  if (netWatcher_) return;
  netWatcher_ = std::make_unique<NetReachabilityWatcher>();
  netWatcher_->netWatcherDelegate = std::make_shared<CentreNetWatch>(*this);
  netWatcher_->StartWatcher();
}

void ImNetCenter::RestartNetWatcher() {
  if (netWatcher_) netWatcher_->StopWatcher();
  netWatcher_.reset();
  StartNetWatcher();
}

void ImNetCenter::NetWatcherAlert(int status) {
  if (loginMgr_) loginMgr_->setLastLoginServer(std::nullopt);
  if (status != 0) {
    networkUnavailiable_ = false;
    reloginImediaterly();
    return;
  }
  Utils::log(LogModule::kNetwork, LogLevel::kInfo, "network changed to not reachable");
  biz_.linkState().loginedSuccess = false;
  StopCheckLoginStatusTimer();
  biz_.eventNotify(NetEvent::kNetworkUnreachable);
  networkUnavailiable_ = true;
}

void ImNetCenter::OnReaded(std::string& chunk, int) {
  if (!imTcp_) return;
  std::shared_ptr<ZTcp> link = imTcp_;
  link->recvjRC4_doFinal(reinterpret_cast<std::uint8_t*>(chunk.data()), chunk.size());
  const auto error = leftData_.feed(chunk, [&](Frame&& frame) {
    // A handler may have dropped the link (a kick): the rest of the chunk belongs to nobody.
    if (imTcp_ == link) ProtobufPakHandler(frame);
  });
  if (error && imTcp_ == link) {
    Utils::logf(LogModule::kService, LogLevel::kError, "bad frame on the service link, closing it: {}", *error);
    link->disConnect();
    return;
  }
  // The messaging core is far behind (a burst of member lists): the link reads on once it caught up.
  if (imTcp_ == link && !link->readingPaused()) {
    std::weak_ptr<ZTcp> held = link;
    if (biz_.holdReading([held] {
          if (auto paused = held.lock()) paused->resumeReading();
        }))
      link->pauseReading();
  }
}

void ImNetCenter::ProtobufPakHandler(const Frame& frame) {
  StopResponseTimer();
  if (frame.inflateFailed) {
    Utils::log(LogModule::kService, LogLevel::kWarning,
               "exception in ImNetCenter::doProtobufPakHandler:. reason=payload does not inflate");
    return;
  }
  doProtobufPakHandler(frame.payload);
}

void ImNetCenter::doProtobufPakHandler(const std::string& payload) {
  // Read into a region of its own: the envelope goes on to the messaging core's worker, which lets
  // go of it there.
  auto parsed = ZProtoCodec::parseShared(payload);
  if (!parsed) {
    Utils::logf(LogModule::kService, LogLevel::kWarning, "exception in ImNetCenter::doProtobufPakHandler:. reason={}",
                parsed.error().message);
    return;
  }
  std::shared_ptr<pb::ZProto> held = std::move(parsed.value());
  pb::ZProto& envelope = *held;
  // Some kinds are not accepted without their required fields: such an envelope goes no further,
  // as one that does not decode.
  if (const auto missing = RequiredFields::missing(envelope)) {
    Utils::logf(LogModule::kService, LogLevel::kWarning,
                "exception in ImNetCenter::doProtobufPakHandler:. reason=missing required field {}", *missing);
    return;
  }
  if (envelope.uri() == pb::ZProto_TypeLoginEvent && envelope.loginevent().has_event()) {
    const int event = envelope.loginevent().event();
    if (event == 4 || event == 5 || event == 3) {
      if (biz_.linkState().is_guest) {
        // A guest is logged in again by the event's handler; the session stays up until then.
        // Logged out here with its relogin turned off, the guest would be left signed out for good:
        // no relogin could start from a session that ended that way.
        Utils::log(LogModule::kLogin, LogLevel::kInfo, "login event for a guest, leaving the relogin to the handler");
      } else {
        // No acknowledgement of a kick, a disabling or a freezing: the logout closes the link before
        // the client could answer, so only events 1 and 2 are answered on the wire.
        biz_.setAutoRelogin(false);
        biz_.logout();
      }
    }
  }
  dispatchProtocol(std::move(held));
}

void ImNetCenter::dispatchProtocol(std::shared_ptr<pb::ZProto> held) {
  pb::ZProto& envelope = *held;
  Utils::logf(LogModule::kService, LogLevel::kInfo, "recv uri: {}", UriNameUtils::getUriName(envelope.uri()));
  if (envelope.has_fastresponse() && envelope.needfastresponse()) {
    Utils::log(LogModule::kService, LogLevel::kDebug, "received fast response request");
    sendDataWithEncrypt(toProtobuf::toFastResponseAck());
  }
  switch (envelope.uri()) {
    case pb::ZProto_TypeHeartBeatReq: {
      const auto& request = envelope.heartbeatreq();
      std::optional<std::string> challenge;
      if (request.has_challenge()) challenge = request.challenge();
      sendDataWithEncrypt(toProtobuf::toHeartBeatAck(
          challenge, [this](std::string_view bytes) { return Utils::genKey(bytes, guard_); }));
      receivedHeartBeat_ = true;
      Utils::log(LogModule::kLogin, LogLevel::kInfo, "heart beat request");
      break;
    }
    case pb::ZProto_TypeHeartBeatAck:
      receivedHeartBeat_ = true;
      Utils::log(LogModule::kLogin, LogLevel::kInfo, "heart beat ack");
      break;
    case pb::ZProto_TypeLoginAck:
      StopCheckLoginStatusTimer();
      if (envelope.has_loginack() && envelope.loginack().has_result() && envelope.loginack().result() == 0) {
        lastLoginSuccessTimestamp_ = nowSeconds();
        biz_.linkState().is_guest = !password_.has_value();
      }
      Utils::log(LogModule::kLogin, LogLevel::kInfo, "before call pakArrivedDelegate ProtocolPakArrived");
      biz_.ProtocolPakArrived(std::move(held));
      break;
    case pb::ZProto_TypeGuestLoginAck:
      biz_.linkState().is_guest = true;
      StopCheckLoginStatusTimer();
      biz_.ProtocolPakArrived(std::move(held));
      break;
    case pb::ZProto_TypeTransmitDataNotify:
      if (const std::string* data = ZSocCodec::transmittedData(envelope)) {
        auto soc = ZSocCodec::parse(*data);
        if (!soc.ok()) {
          Utils::logf(LogModule::kService, LogLevel::kWarning, "recordings envelope dropped: {}", soc.error().message);
          break;
        }
        biz_.SocProtocolPakArrived(std::move(soc.value()));
      }
      break;
    default:
      biz_.ProtocolPakArrived(std::move(held));
  }
  notReceivedAnyPakCount_ = 0;
}

}  // namespace zorva
