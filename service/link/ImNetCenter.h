#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/net/NetReachabilityWatcher.h"
#include "platform/RunLoop.h"
#include "service/link/FrameReassembler.h"
#include "service/link/ImBizLink.h"
#include "service/link/LinkSettings.h"
#include "service/link/LoginMgr.h"
#include "service/link/RSA_Helper.h"
#include "service/link/SingleInstanceGuard.h"
#include "service/link/ZTcp.h"

namespace zorva {

// Keeps the client signed in: starts selections for logins and account operations, owns the RSA
// key, sends the login, runs the heartbeat and the watchdogs, relogs in, and turns the link's bytes
// into envelopes for the messaging core. Runs on its run loop's thread; sends may come from any thread.
class ImNetCenter : public ztcpCallbackDelegate, public ZTcpContext, public SelectImHostDelegate {
 public:
  static constexpr auto kResponseTimeout = std::chrono::seconds(45);
  static constexpr auto kLoginCheckPeriod = std::chrono::seconds(180);
  static constexpr auto kNoNetworkCheckPeriod = std::chrono::seconds(600);
  static constexpr std::int64_t kIgnoreBuddyListWindow = 300;

  ImNetCenter(RunLoop& loop, ImBizLink& biz, LinkSettings settings, std::shared_ptr<HostResolver> resolver,
              std::shared_ptr<ParamStore> params, LoginMgr::Random random = {});
  ~ImNetCenter() override;

  // The guard run by every heartbeat answer; the process's by default.
  void setInstanceGuard(SingleInstanceGuard* guard) { guard_ = guard; }

  void loginAs(const std::string& name, std::optional<std::string> password);
  void queryNewRegisteredUser(std::int32_t timestamp);
  void queryNewRegisteredUser();
  void ChangePassword(const std::string& newPassword, const std::string& mobile, const std::string& verify);
  void SendPhoneNumberFor(const std::string& mobile, int op);
  void sendDataWithEncrypt(std::string payload);
  void sendDataWithEncrypt(std::string payload, bool needCheckResponse);
  void Logout();
  void ResetImTcp();
  void ResetLastLoginTime() { lastLoginSuccessTimestamp_ = 0; }
  void reloginImediaterly();
  // The reachability watcher of the public net: made once and kept; its changes come to
  // NetWatcherAlert (0: not reachable). Restarting drops it and makes a new one.
  void StartNetWatcher();
  void RestartNetWatcher();
  void NetWatcherAlert(int status);
  void setNetworkUnavailiable(bool unavailable) { networkUnavailiable_ = unavailable; }
  std::optional<std::string> getFrontIp() const;

  // Values a pending account operation carries.
  const std::string& mobile() const { return mobile_; }
  const std::string& verifyText() const { return verifyText_; }
  const std::string& getNewPassword() const { return newPassword_; }
  int op() const { return op_; }
  std::int32_t registerTimestamp() const { return registerTimestamp_; }
  // The carrier SMS number a one-key registration used.
  const std::string& usedSpNum() const { return usedSpNum_; }
  void setUsedSpNum(std::string number) { usedSpNum_ = std::move(number); }

  // What tests look at.
  const std::shared_ptr<ZTcp>& imTcp() const { return imTcp_; }
  LoginMgr* loginMgr() const { return loginMgr_.get(); }
  bool networkUnavailiable() const { return networkUnavailiable_; }
  int notReceivedAnyPakCount() const { return notReceivedAnyPakCount_; }
  bool heartBeatRunning() const { return heartBeatTimer_ != nullptr; }
  bool netWatcherRunning() const { return netWatcher_ != nullptr; }
  bool loginWatchdogRunning() const { return checkLoginStatusTimer_ != nullptr; }
  Duration loginWatchdogPeriod() const { return checkLoginStatusTimer_ ? checkLoginStatusTimer_->interval() : Duration{}; }
  bool responseWatchdogRunning() const { return waitResponseTimer_ != nullptr; }

  // ZTcpContext
  std::shared_ptr<const RSA_Helper> linkKey() const override { return rsa_; }
  int currentNetType() const override { return biz_.currentNetType(); }
  void setNetMediaType(int type) override { biz_.linkState().netMediaType = type; }
  void keyExchangeFailed() override { biz_.linkState().last_login_error = 13; }
  void keyExchanged() override;

  // SelectImHostDelegate
  void SelectImHostResult(bool success, std::shared_ptr<ZTcp> link) override;
  void selectionStarted() override;
  int netMediaType() const override { return biz_.linkState().netMediaType; }
  std::string spNameInEnglish() const override;
  void selectionFailed(const std::string& report, bool sendStatistic) override;

  // ztcpCallbackDelegate of the established link
  void OnConnected(int, ZTcp&) override {}
  void OnDisconnected(ZTcp& link) override;
  void OnReaded(std::string& chunk, int tag) override;
  using ztcpCallbackDelegate::OnReaded;

 private:
  void startSelectHost();
  void sendLoginReq();
  void doSendDataWithEncrypt(std::string& payload);
  void startHeartBeat();
  void stopHeartBeat();
  void SendHeartBeat();
  void StartResponseTimerHandle();
  // The response watchdog fired: no answer for too long, so the link is given up and a relogin starts.
  void responseTimerHandle();
  void StopResponseTimer();
  void StartCheckLoginStatusTimer(Duration period);
  void StopCheckLoginStatusTimer();
  void CheckLoginStatus();
  void ProtobufPakHandler(const Frame& frame);
  void doProtobufPakHandler(const std::string& payload);
  // Hands the envelope on to the messaging core (it is moved from).
  void dispatchProtocol(std::shared_ptr<pb::ZProto> held);
  std::int64_t nowSeconds() const;

  RunLoop& loop_;
  ImBizLink& biz_;
  LinkSettings settings_;
  std::shared_ptr<HostResolver> resolver_;
  std::shared_ptr<ParamStore> params_;
  LoginMgr::Random random_;
  SingleInstanceGuard* guard_ = &SingleInstanceGuard::process();

  std::shared_ptr<ZTcp> imTcp_;
  FrameReassembler leftData_;
  std::string userName_;
  std::optional<std::string> password_;
  std::string mobile_, verifyText_, newPassword_;
  bool toRegister_ = false, toSendPhoneNum_ = false, toChangePassword_ = false, toQuerySPNumber_ = false;
  int op_ = 0;
  std::int32_t registerTimestamp_ = 0;
  std::string usedSpNum_;
  bool networkUnavailiable_ = false;
  std::unique_ptr<NetReachabilityWatcher> netWatcher_;
  int notReceivedAnyPakCount_ = 0;
  bool receivedHeartBeat_ = false;
  std::shared_ptr<Timer> heartBeatTimer_, checkLoginStatusTimer_, waitResponseTimer_;
  std::unique_ptr<LoginMgr> loginMgr_;
  std::shared_ptr<const RSA_Helper> rsa_;
  std::int64_t lastLoginSuccessTimestamp_ = 0;
};

}  // namespace zorva
