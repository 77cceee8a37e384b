#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// The accounts of the local service peer: answers logins (by name or bound phone number and the
// password digest), verify-code requests, password resets and phone registrations with scripted
// results (a new account gets a uid that no user of the world holds), a signed-in account's own
// information, its profile updates (the own information and its record among friends) and password
// change, and the IM number of any user (the world numbers its users alike: the IM number is the
// uid); guest logins stay the peer's. A profile update is refused (result 1) when its nickname or
// signature is longer than 20 characters or holds a word the service refuses (kRefusedWord); a kept
// one is what the account's own information and user record give from then on. What it did is in
// the peer's record of deeds. Handlers on the peer's loop; the peer's own answers to account logins
// must be off (behaviour()).
class AccountWorld {
 public:
  // The code every SMS "sends".
  static constexpr const char* kVerifyCode = "1234";
  // A profile holding this word is refused.
  static constexpr const char* kRefusedWord = "管理员";
  // Registered accounts are numbered from here on, skipping numbers the world's users hold.
  static constexpr std::uint32_t kFirstRegisteredUid = 40001;

  explicit AccountWorld(ServicePeer& peer);
  ~AccountWorld() = default;
  AccountWorld(const AccountWorld&) = delete;
  AccountWorld& operator=(const AccountWorld&) = delete;

  // The world of the run command: one account, "10001" with the password "zorva123", bound to
  // the number 13800000000.
  static std::unique_ptr<AccountWorld> withDemoAccount(ServicePeer& peer);
  // A peer behaviour that leaves account logins to this world.
  static PeerBehaviour behaviour();

  // An account; phone: the number bound to it (it may log in with it too); nickname: the name its
  // own information gives (when empty: the world's name for the uid, else the account's name).
  void addAccount(const std::string& name, const std::string& password, std::uint32_t uid,
                  const std::string& phone = {}, const std::string& nickname = {});
  // A login of this name answers this result whatever the password (0: the normal check).
  void scriptLoginResult(const std::string& name, int result);
  // The picture and voice-note servers a successful login names (the behaviour's media lists).
  void setMediaServers(const PeerBehaviour& behaviour) {
    std::lock_guard lock(mutex_);
    media_ = behaviour;
  }
  // Account logins go unanswered while set.
  void setSilentLogins(bool silent) { silentLogins_ = silent; }
  // Beside the binding world on one peer: leave the binding side of the shared requests to it,
  // but for the signed-in account's password change, which changes the account here.
  void setLeaveBindingRequests(bool leave) { leaveBinding_ = leave; }
  // The next code request for the number answers this result instead of the world's own.
  void scriptVerifyResult(const std::string& phone, int result);
  // Whether the password of the name (or bound number) is this one now.
  bool passwordIs(const std::string& nameOrPhone, const std::string& password) const;
  // Whether the digest (the SHA-1 text the login sends) is that of the account's password now.
  bool passwordDigestIs(const std::string& nameOrPhone, const std::string& digest) const;
  bool hasAccount(const std::string& nameOrPhone) const;
  // The uid of the account (or bound number); 0 when there is none.
  std::uint32_t uidOf(const std::string& nameOrPhone) const;
  // The uid of every account, in the order of the accounts' names.
  std::vector<std::uint32_t> accountUids() const;
  // The nickname the account's own information gives now.
  std::string nicknameOf(const std::string& nameOrPhone) const;
  // The record of the account with the uid as its own information gives it now; none for a uid
  // no account holds.
  std::optional<pb::ImUserInfo> infoOf(std::uint32_t uid) const;
  // The signature the account's own information gives now.
  std::string signatureOf(const std::string& nameOrPhone) const;

 private:
  struct Account {
    std::string name;
    std::string passwordDigest;
    std::uint32_t uid = 0;
    std::string phone;
    std::string nickname;
    // What the account's profile updates kept (nickname, signature, birthday, place, introduction).
    std::optional<pb::ImUserDetail> saved;
  };
  PeerBehaviour media_;
  void answer(const pb::ZProto& request, SessionId session);
  pb::ZProto loginAnswer(const pb::LoginReq& request);
  pb::ZProto verifyAnswer(const pb::ImPhoneVerifyReq& request);
  pb::ZProto resetAnswer(const pb::ChangePasswordReq& request);
  pb::ZProto registerAnswer(const pb::RegisterReq& request);
  // The signed-in account's own answers; nothing for a link that is not signed in as an account.
  std::optional<pb::ZProto> changeAnswer(const pb::ChangePasswordReq& request, SessionId session);
  std::optional<pb::ZProto> myInfoAnswer(SessionId session);
  std::optional<pb::ZProto> updateAnswer(const pb::UpdateMyInfoReq& request, SessionId session);
  std::optional<pb::ZProto> friendRecordAnswer(const pb::FriendUpdateMyInfoReq& request, SessionId session);
  // The account's record as its own information and the users' records give it.
  static void fillAccount(pb::ImUserDetail& detail, const Account& account);
  // A uid above the last one given that neither an account nor a user of the world holds.
  std::uint32_t freshUid();
  static pb::ZProto imidAnswer(const pb::ImUserImidReq& request);
  Account* findByUid(std::uint32_t uid);
  Account* find(const std::string& nameOrPhone);
  const Account* find(const std::string& nameOrPhone) const;

  mutable std::mutex mutex_;
  std::map<std::string, Account> accounts_;  // by name
  std::map<std::string, int> loginScripts_;
  std::map<std::string, int> verifyScripts_;
  ServicePeer& peer_;
  std::uint32_t nextUid_ = kFirstRegisteredUid;
  std::atomic<bool> silentLogins_{false};
  std::atomic<bool> leaveBinding_{false};
  PeerHandlers handlers_;  // last: goes first
};

}  // namespace zorva::servicepeer
