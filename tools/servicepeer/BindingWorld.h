#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// What the account requests get, as a test or the run command scripts it.
struct AccountScript {
  // Verify-code requests (80): the result by operation (0 when not listed), and the passport of
  // the account that holds the number, sent with result 7.
  std::map<int, int> verifyResultByOp;
  std::string oldOwner;
  // Numbers bound to another account (number -> that account's passport): a code to bind one is
  // refused with result 7 and the owner, a code for the takeover (operation 3) is sent, and the
  // binding that follows it moves the number to the account asking.
  std::map<std::string, std::string> boundElsewhere;
  // Bindings (139): the results of successive requests; the last one repeats (0 when empty).
  std::vector<int> bindResults;
  // The code every SMS of a binding carries: a binding with another code is refused with result 1
  // (empty: any code is taken).
  std::string code;
  // Codes sent to one number within kCodeWindow: more are refused with result 3, too frequent
  // (0: no limit).
  int codesPerWindow = 0;
  // Password changes (137); unanswered when the account world beside keeps the passwords.
  int changePasswordResult = 0;
  bool answerPasswordChanges = true;
  // Service numbers (241 asking for them); recording servers are added to the answer when set.
  std::string cmcc = "10657500000001", unicom = "10655000000001", ctl = "106590000000001";
  std::vector<std::string> recordingUpload;
  // Account queries (236): the first `unansweredQueries` get no answer (the message has not
  // arrived yet); later ones get this result, passport and password.
  int unansweredQueries = 0;
  int queryResult = 0;
  std::string passport = "13800138000a";
  std::string password = "k3y-from-service";
  // Beside the account world on one peer: answer only the binding side of the requests both
  // worlds know (see isBindingRequest), leaving logins' codes, resets and registrations to it.
  bool onlyBindingRequests = false;
};

// Whether a verify-code, registration or password request belongs to phone binding and the
// in-app password change (codes of operations 1 and 3, the bind operation, a change carrying no
// received code) rather than to registration and password reset.
bool isBindingRequest(const pb::ZProto& request);

// Answers, beside the local service peer, the account requests of registration, password change
// and phone binding with scripted results. Handlers on the peer's loop, like the buddy responder.
class BindingWorld {
 public:
  // The span over which the codes sent to one number are counted.
  static constexpr auto kCodeWindow = std::chrono::minutes(3);

  explicit BindingWorld(ServicePeer& peer, AccountScript script = {});
  ~BindingWorld() = default;
  BindingWorld(const BindingWorld&) = delete;
  BindingWorld& operator=(const BindingWorld&) = delete;

  void setScript(AccountScript script);
  // How many requests of the uri were answered.
  int answered(int uri) const;

 private:
  void answer(const pb::ZProto& request, SessionId session);

  mutable std::mutex mutex_;
  AccountScript script_;
  std::map<int, int> answered_;
  int bindsSeen_ = 0;
  int queriesSeen_ = 0;
  std::map<SessionId, std::string> takeoverAsked_;  // the number each link asked a takeover code for
  std::map<std::string, std::vector<TimePoint>> codesSent_;  // by number, within the window
  PeerHandlers handlers_;  // last: goes first
};

}  // namespace zorva::servicepeer
