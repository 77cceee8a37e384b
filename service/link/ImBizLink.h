#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "protocol/envelope/ZProtoFwd.h"

namespace zorva {

// Event codes the network centre reports to the messaging core.
namespace NetEvent {
inline constexpr int kRelogin = 10001;
inline constexpr int kNetworkUnreachable = 10002;
inline constexpr int kSelectionFailed = 10003;
inline constexpr int kDisconnected = 10008;
}  // namespace NetEvent

// An account operation that needs a link before any login.
enum class AccountOperation { QueryUserPass, QuerySPNumber, ResetPassword, PhoneVerify };

// The login state the messaging core keeps and the network centre reads and writes.
struct ImBizLinkState {
  bool loginedSuccess = false;
  bool is_guest = false;
  bool ignore_fetch_user_list = false;
  // Written by the network centre when the link connects, read by the media threads that open a
  // channel's or a call's media link (which goes through the gateway when the service link does).
  std::atomic<bool> isConnectedByCMWAP{false};
  bool im_login_over = false;
  bool proxy_login_over = false;
  int last_login_error = 0;
  std::int64_t exchange_key_time = 0;
  std::int64_t loginBeginTime = 0;
  int netMediaType = 0;
};

// The receiver of what the network centre passes on: every envelope for the messaging core and
// the link's events. `ImBiz` is the one; the centre reaches it through `ImBizLink`. Main thread.
class ProtocolPakArrivedDelegate {
 public:
  virtual ~ProtocolPakArrivedDelegate() = default;

  // The envelope is handed over, not copied: a member list of hundreds is no small message. The link
  // reads it into a region of its own (ZProtoCodec::parseShared), freed with the last owner.
  virtual void ProtocolPakArrived(std::shared_ptr<pb::ZProto> envelope) = 0;
  // A recordings envelope carried in a TransmitDataNotify of type 1, decoded by the link, handed over.
  virtual void SocProtocolPakArrived(pb::ZSoc&& envelope) = 0;
  virtual void eventNotify(int code) = 0;
  // Asked by the link after each read: true when so many envelopes wait to be handled that the link
  // is to read no further for now; `resume` then runs on the main loop once they are down to a few.
  // Parsed envelopes waiting in memory are many times the bytes they came in; unread bytes wait in
  // the socket.
  virtual bool holdReading(std::function<void()> resume) = 0;
};

// What the network centre asks of the messaging core (`ImBiz`), which receives the envelopes.
class ImBizLink : public ProtocolPakArrivedDelegate {
 public:

  virtual ImBizLinkState& linkState() = 0;
  virtual bool getAutoLogin() const = 0;
  virtual void setAutoRelogin(bool on) = 0;
  virtual bool IsNetworkAvailiable() const = 0;
  virtual void logout() = 0;
  // 0 none, 1 Wi-Fi, 2 cellular.
  virtual int currentNetType() const = 0;
  // The link dropped while automatic relogin is on: the application keeps running in the
  // background until the relogin is through.
  virtual void startBackgroundDaemon() = 0;

  // Request builders owned by the messaging core (they know the password digest and client facts).
  virtual std::string toLoginReq(const std::string& name, const std::string& password, bool ignoreBuddyList) = 0;
  virtual std::string toGuestLoginReq() = 0;
  virtual std::string toAccountRequest(AccountOperation operation) = 0;

  // A failed selection's report, and the login statistic when it is due.
  virtual void uploadFailureReport(const std::string& report) = 0;
  virtual void sendLoginStatistic() = 0;
};

}  // namespace zorva
