#include "tools/servicepeer/AccountWorld.h"

#include <algorithm>

#include "protocol/envelope/requests/PasswordDigest.h"
#include "tools/servicepeer/BindingWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/FriendsWorld.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::servicepeer {

namespace {

// The people to find and add keep their own records (FriendsWorld).
bool findable(std::uint32_t uid) {
  const auto& users = FriendsWorld::initialUsers();
  return std::any_of(users.begin(), users.end(), [uid](const auto& user) { return user.uid == uid; });
}

bool buddyOfTheDemoAccount(std::uint32_t uid) {
  const auto& people = BuddyListWorld::initialPeople();
  return std::any_of(people.begin(), people.end(), [uid](const auto& person) { return person.uid == uid; });
}

void fillWorldUser(pb::ImUserInfo& info, const WorldUser& user) {
  info.mutable_userinfo()->set_uid(user.uid);
  info.mutable_userinfo()->set_nickname(user.nickname);
  info.set_signature(user.signature);
  info.set_imid(user.uid);
}

}  // namespace

AccountWorld::AccountWorld(ServicePeer& peer) : peer_(peer), handlers_(peer) {
  for (const int uri : {pb::ZProto_TypeLoginReq, pb::ZProto_TypeImPhoneVerifyReq, pb::ZProto_TypeChangePasswordReq,
                        pb::ZProto_TypeRegisterReq, pb::ZProto_TypeMyInfoReq, pb::ZProto_TypeImUserImidReq,
                        pb::ZProto_TypeUpdateMyInfoReq, pb::ZProto_TypeFriendUpdateMyInfoReq}) {
    handlers_.on(uri, [this](const pb::ZProto& request, SessionId session) { answer(request, session); });
  }
  // The records of the world's people whom no other world answers for: the accounts, the channel's
  // members, the performers (the buddies' information comes with the buddy list's world).
  handlers_.on(pb::ZProto_TypeImUserInfoReq, [this](const pb::ZProto& request, SessionId session) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImUserInfoAck);
    auto* ack = reply.mutable_imuserinfoack();
    ack->set_result(pb::ImUserInfoAck_Result_Result0);
    {
      std::lock_guard lock(mutex_);
      for (const auto uid : request.imuserinforeq().uidlist()) {
        // An account's record is the one its profile updates kept.
        if (const auto* account = findByUid(uid)) {
          pb::ImUserDetail detail;
          fillAccount(detail, *account);
          *ack->add_infolist() = detail.imuserinfo();
          continue;
        }
        const auto* user = findWorldUser(uid);
        if (user && !findable(uid) && !buddyOfTheDemoAccount(uid)) fillWorldUser(*ack->add_infolist(), *user);
      }
    }
    if (ack->infolist_size() > 0) handlers_.send(session, reply);
  });
  handlers_.on(pb::ZProto_TypeImUserDetailReq, [this](const pb::ZProto& request, SessionId session) {
    const auto uid = request.imuserdetailreq().uid();
    const auto* user = findWorldUser(uid);
    if (!user || findable(uid)) return;
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImUserDetailAck);
    auto* ack = reply.mutable_imuserdetailack();
    ack->set_result(pb::ImUserDetailAck_Result_Result0);
    auto* detail = ack->mutable_userdetail();
    fillWorldUser(*detail->mutable_imuserinfo(), *user);
    if (!user->birthday.empty()) detail->set_birthday(user->birthday);
    if (user->province != 0 || user->city != 0) {
      detail->set_province(user->province);
      detail->set_city(user->city);
    }
    handlers_.send(session, reply);
  });
}

std::unique_ptr<AccountWorld> AccountWorld::withDemoAccount(ServicePeer& peer) {
  auto world = std::make_unique<AccountWorld>(peer);
  world->addAccount("10001", "zorva123", 10001, "13800000000");
  return world;
}

PeerBehaviour AccountWorld::behaviour() {
  PeerBehaviour behaviour;
  behaviour.answerAccountLogin = false;
  return behaviour;
}

void AccountWorld::addAccount(const std::string& name, const std::string& password, std::uint32_t uid,
                              const std::string& phone, const std::string& nickname) {
  std::string shown = nickname;
  if (const auto* user = findWorldUser(uid); shown.empty() && user) shown = user->nickname;
  std::lock_guard lock(mutex_);
  accounts_[name] = Account{name, PasswordDigest::sha1Hex(password), uid, phone, shown.empty() ? name : shown, {}};
}

void AccountWorld::scriptLoginResult(const std::string& name, int result) {
  std::lock_guard lock(mutex_);
  loginScripts_[name] = result;
}

void AccountWorld::scriptVerifyResult(const std::string& phone, int result) {
  std::lock_guard lock(mutex_);
  verifyScripts_[phone] = result;
}

AccountWorld::Account* AccountWorld::find(const std::string& nameOrPhone) {
  for (auto& [name, account] : accounts_)
    if (name == nameOrPhone || (!account.phone.empty() && account.phone == nameOrPhone)) return &account;
  return nullptr;
}

AccountWorld::Account* AccountWorld::findByUid(std::uint32_t uid) {
  for (auto& [name, account] : accounts_)
    if (uid != 0 && account.uid == uid) return &account;
  return nullptr;
}

const AccountWorld::Account* AccountWorld::find(const std::string& nameOrPhone) const {
  return const_cast<AccountWorld*>(this)->find(nameOrPhone);
}

bool AccountWorld::passwordIs(const std::string& nameOrPhone, const std::string& password) const {
  std::lock_guard lock(mutex_);
  const auto* account = find(nameOrPhone);
  return account && account->passwordDigest == PasswordDigest::sha1Hex(password);
}

bool AccountWorld::passwordDigestIs(const std::string& nameOrPhone, const std::string& digest) const {
  std::lock_guard lock(mutex_);
  const auto* account = find(nameOrPhone);
  return account && !digest.empty() && account->passwordDigest == digest;
}

bool AccountWorld::hasAccount(const std::string& nameOrPhone) const {
  std::lock_guard lock(mutex_);
  return find(nameOrPhone) != nullptr;
}

void AccountWorld::answer(const pb::ZProto& request, SessionId session) {
  pb::ZProto reply;
  // The in-app password change is the signed-in account's own: it stays here.
  const bool ownChange = request.uri() == pb::ZProto_TypeChangePasswordReq && isBindingRequest(request);
  if (leaveBinding_ && request.uri() != pb::ZProto_TypeLoginReq && !ownChange &&
      request.uri() != pb::ZProto_TypeMyInfoReq && request.uri() != pb::ZProto_TypeImUserImidReq &&
      request.uri() != pb::ZProto_TypeUpdateMyInfoReq && request.uri() != pb::ZProto_TypeFriendUpdateMyInfoReq &&
      isBindingRequest(request))
    return;
  switch (request.uri()) {
    case pb::ZProto_TypeLoginReq:
      if (silentLogins_) return;
      reply = loginAnswer(request.loginreq());
      if (reply.loginack().result() == 0) {
        handlers_.record("account " + std::to_string(reply.loginack().uid()) + " signed in");
      } else {
        handlers_.record("login of " + request.loginreq().name() + " refused (" +
                         std::to_string(static_cast<int>(reply.loginack().result())) + ")");
      }
      break;
    case pb::ZProto_TypeImPhoneVerifyReq:
      reply = verifyAnswer(request.imphoneverifyreq());
      break;
    case pb::ZProto_TypeChangePasswordReq:
      if (ownChange && leaveBinding_) {
        auto answer = changeAnswer(request.changepasswordreq(), session);
        if (!answer) return;
        reply = std::move(*answer);
        break;
      }
      reply = resetAnswer(request.changepasswordreq());
      break;
    case pb::ZProto_TypeMyInfoReq: {
      auto answer = myInfoAnswer(session);
      if (!answer) return;
      reply = std::move(*answer);
      break;
    }
    case pb::ZProto_TypeImUserImidReq:
      reply = imidAnswer(request.imuserimidreq());
      break;
    case pb::ZProto_TypeRegisterReq:
      reply = registerAnswer(request.registerreq());
      break;
    case pb::ZProto_TypeFriendUpdateMyInfoReq: {
      auto answer = friendRecordAnswer(request.friendupdatemyinforeq(), session);
      if (!answer) return;
      reply = std::move(*answer);
      break;
    }
    case pb::ZProto_TypeUpdateMyInfoReq: {
      auto answer = updateAnswer(request.updatemyinforeq(), session);
      if (!answer) return;
      reply = std::move(*answer);
      break;
    }
    default:
      return;
  }
  handlers_.send(session, reply);
}

pb::ZProto AccountWorld::loginAnswer(const pb::LoginReq& request) {
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeLoginAck);
  auto* ack = reply.mutable_loginack();
  std::lock_guard lock(mutex_);
  const auto* account = find(request.name());
  int result = 0;
  if (const auto script = loginScripts_.find(request.name()); script != loginScripts_.end()) {
    result = script->second;
  } else if (!account) {
    result = 4;
  } else if (account->passwordDigest != request.password()) {
    result = 3;
  }
  ack->set_result(static_cast<pb::LoginAckResult>(result));
  if (result == 0 && account) {
    ack->set_uid(account->uid);
    ack->set_cookie("cookie-" + std::to_string(account->uid));
    ack->set_passport(account->name);
    addMediaUrls(*ack, media_);
  }
  return reply;
}

// Without a script: a number with an account may reset (0) but not register again (6); a number
// without one may register (0) but has nothing to reset (5).
pb::ZProto AccountWorld::verifyAnswer(const pb::ImPhoneVerifyReq& request) {
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeImPhoneVerifyAck);
  std::lock_guard lock(mutex_);
  int result = 0;
  if (const auto script = verifyScripts_.find(request.phonenumber()); script != verifyScripts_.end()) {
    result = script->second;
    verifyScripts_.erase(script);
  } else {
    const bool known = find(request.phonenumber()) != nullptr;
    if (request.op() == pb::ImPhoneVerifyReqOpReg) result = known ? 6 : 0;
    if (request.op() == pb::ImPhoneVerifyReqOpReset) result = known ? 0 : 5;
  }
  const auto& number = request.phonenumber();
  const bool registering = request.op() == pb::ImPhoneVerifyReqOpReg;
  if (result == pb::ImPhoneVerifyAckResultSuccess) {
    handlers_.record(std::string(registering ? "registration" : "reset") + " code for " + number + " sent");
  } else if (result == pb::ImPhoneVerifyAckResultNotRegistered) {
    handlers_.record("reset code for " + number + " refused: no account");
  } else if (result == pb::ImPhoneVerifyAckResultAlreadyRegistered) {
    handlers_.record("registration code for " + number + " refused: registered");
  }
  reply.mutable_imphoneverifyack()->set_result(static_cast<pb::ImPhoneVerifyAckResult>(result));
  return reply;
}

pb::ZProto AccountWorld::resetAnswer(const pb::ChangePasswordReq& request) {
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeChangePasswordAck);
  std::lock_guard lock(mutex_);
  auto* account = find(request.mobile());
  pb::ChangePasswordAckResult result = pb::ChangePasswordAckResultSuccess;
  if (request.verify() != kVerifyCode) {
    result = pb::ChangePasswordAckResultWrongVerifyCode;
    handlers_.record("password reset of " + request.mobile() + " refused: wrong code");
  } else if (!account) {
    result = pb::ChangePasswordAckResultInvalidUserName;
    handlers_.record("password reset of " + request.mobile() + " refused: no account");
  } else {
    account->passwordDigest = request.newpassword();
    handlers_.record("password of " + std::to_string(account->uid) + " reset by " + request.mobile());
  }
  reply.mutable_changepasswordack()->set_result(result);
  return reply;
}

// A change from a link signed in as one of the world's accounts becomes that account's password;
// the request carries the new password's digest.
std::optional<pb::ZProto> AccountWorld::changeAnswer(const pb::ChangePasswordReq& request, SessionId session) {
  const auto uid = peer_.uidOf(session);
  std::lock_guard lock(mutex_);
  auto* account = findByUid(uid);
  if (!account) return std::nullopt;
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeChangePasswordAck);
  if (request.newpassword().empty()) {
    reply.mutable_changepasswordack()->set_result(pb::ChangePasswordAckResultInvalidPassword);
  } else {
    account->passwordDigest = request.newpassword();
    reply.mutable_changepasswordack()->set_result(pb::ChangePasswordAckResultSuccess);
  }
  return reply;
}

void AccountWorld::fillAccount(pb::ImUserDetail& detail, const Account& account) {
  auto* info = detail.mutable_imuserinfo();
  info->mutable_userinfo()->set_uid(account.uid);
  info->mutable_userinfo()->set_nickname(account.nickname);
  info->set_imid(account.uid);
  if (const auto* user = findWorldUser(account.uid)) info->set_signature(user->signature);
  if (!account.saved) return;
  // What the updates kept, over the world's own record; the account's numbers stay its own.
  detail.MergeFrom(*account.saved);
  info->mutable_userinfo()->set_uid(account.uid);
  info->set_imid(account.uid);
}

std::optional<pb::ZProto> AccountWorld::myInfoAnswer(SessionId session) {
  const auto uid = peer_.uidOf(session);
  std::lock_guard lock(mutex_);
  const auto* account = findByUid(uid);
  if (!account) return std::nullopt;
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeMyInfoAck);
  auto* ack = reply.mutable_myinfoack();
  ack->set_result(pb::MyInfoAckResultSuccess);
  fillAccount(*ack->mutable_mydetail(), *account);
  return reply;
}

namespace {

// Characters, not bytes: a Chinese character counts one.
std::size_t characters(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Why the service refuses a profile; empty when it keeps it.
std::string refusal(const pb::ImUserDetail& detail) {
  const auto& info = detail.imuserinfo();
  for (const auto& [what, text] : {std::pair<const char*, const std::string*>{"nickname", &info.userinfo().nickname()},
                                   {"signature", &info.signature()},
                                   {"introduction", &detail.intro()}}) {
    if (text->find(AccountWorld::kRefusedWord) != std::string::npos) return std::string(what) + " holds a refused word";
    if (std::string_view(what) != "introduction" && characters(*text) > 20) return std::string(what) + " too long";
  }
  return {};
}

}  // namespace

// An update from a link signed in as one of the world's accounts: kept, or refused by the rule.
std::optional<pb::ZProto> AccountWorld::updateAnswer(const pb::UpdateMyInfoReq& request, SessionId session) {
  const auto uid = peer_.uidOf(session);
  std::lock_guard lock(mutex_);
  auto* account = findByUid(uid);
  if (!account) return std::nullopt;
  const auto& detail = request.mydetail();
  const auto& nickname = detail.imuserinfo().userinfo().nickname();
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeUpdateMyInfoAck);
  const auto why = refusal(detail);
  if (!why.empty()) {
    handlers_.record("own information of " + std::to_string(uid) + " refused (" + why + "): " + nickname);
    reply.mutable_updatemyinfoack()->set_result(pb::UpdateMyInfoAckResult1);
    return reply;
  }
  if (!account->saved) account->saved.emplace();
  account->saved->MergeFrom(detail);
  if (!nickname.empty()) account->nickname = nickname;
  handlers_.record("own information of " + std::to_string(uid) + " kept: " + nickname + " / " +
                   detail.imuserinfo().signature() + " / " + detail.birthday());
  reply.mutable_updatemyinfoack()->set_result(pb::UpdateMyInfoAckResultSuccess);
  return reply;
}

// The account's record among friends (the name a new account chose on the registration page): its
// nickname is the account's from then on, under the same rule as the own information's.
std::optional<pb::ZProto> AccountWorld::friendRecordAnswer(const pb::FriendUpdateMyInfoReq& request, SessionId session) {
  const auto uid = peer_.uidOf(session);
  std::lock_guard lock(mutex_);
  auto* account = findByUid(uid);
  if (!account) return std::nullopt;
  const auto& nickname = request.myinfo().nickname();
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeFriendUpdateMyInfoAck);
  pb::ImUserDetail asked;
  asked.mutable_imuserinfo()->mutable_userinfo()->set_nickname(nickname);
  if (const auto why = refusal(asked); !why.empty()) {
    handlers_.record("friend record of " + std::to_string(uid) + " refused (" + why + "): " + nickname);
    reply.mutable_friendupdatemyinfoack()->set_result(pb::FriendUpdateMyInfoAck_Result_Result1);
    return reply;
  }
  if (!nickname.empty()) account->nickname = nickname;
  handlers_.record("friend record of " + std::to_string(uid) + " kept: " + nickname);
  reply.mutable_friendupdatemyinfoack()->set_result(pb::FriendUpdateMyInfoAck_Result_Result0);
  return reply;
}

std::uint32_t AccountWorld::freshUid() {
  const auto held = [this](std::uint32_t uid) {
    return uid == kGuestUid || findWorldUser(uid) != nullptr || findByUid(uid) != nullptr;
  };
  while (held(nextUid_)) ++nextUid_;
  return nextUid_++;
}

std::vector<std::uint32_t> AccountWorld::accountUids() const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint32_t> uids;
  for (const auto& [name, account] : accounts_) uids.push_back(account.uid);
  return uids;
}

std::uint32_t AccountWorld::uidOf(const std::string& nameOrPhone) const {
  std::lock_guard lock(mutex_);
  const auto* account = find(nameOrPhone);
  return account ? account->uid : 0;
}

std::string AccountWorld::nicknameOf(const std::string& nameOrPhone) const {
  std::lock_guard lock(mutex_);
  const auto* account = find(nameOrPhone);
  return account ? account->nickname : std::string();
}

std::optional<pb::ImUserInfo> AccountWorld::infoOf(std::uint32_t uid) const {
  std::lock_guard lock(mutex_);
  for (const auto& [name, account] : accounts_) {
    if (account.uid != uid) continue;
    pb::ImUserDetail detail;
    fillAccount(detail, account);
    return detail.imuserinfo();
  }
  return std::nullopt;
}

std::string AccountWorld::signatureOf(const std::string& nameOrPhone) const {
  std::lock_guard lock(mutex_);
  const auto* account = find(nameOrPhone);
  if (!account) return {};
  pb::ImUserDetail detail;
  fillAccount(detail, *account);
  return detail.imuserinfo().signature();
}

pb::ZProto AccountWorld::imidAnswer(const pb::ImUserImidReq& request) {
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeImUserImidAck);
  auto* ack = reply.mutable_imuserimidack();
  ack->set_result(pb::ImUserImidAck_Result_Result0);
  for (const auto uid : request.uidlist()) {
    if (uid == 0) continue;
    auto* pair = ack->add_idlist();
    pair->set_uid(uid);
    pair->set_imid(uid);
  }
  return reply;
}

pb::ZProto AccountWorld::registerAnswer(const pb::RegisterReq& request) {
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeRegisterAck);
  auto* ack = reply.mutable_registerack();
  std::lock_guard lock(mutex_);
  if (request.verifytext() != kVerifyCode) {
    ack->set_result(pb::RegisterAckResult1);
    handlers_.record("registration of " + request.mobile() + " refused: wrong code");
  } else if (find(request.mobile())) {
    ack->set_result(pb::RegisterAckResultMobileAlreadyBound);
    handlers_.record("registration of " + request.mobile() + " refused: registered");
  } else {
    const auto uid = freshUid();
    accounts_[request.mobile()] =
        Account{request.mobile(), PasswordDigest::sha1Hex(request.password()), uid, request.mobile(), request.mobile(), {}};
    handlers_.record("account " + std::to_string(uid) + " registered for " + request.mobile());
    ack->set_result(pb::RegisterAckResultSuccess);
    ack->set_user(request.mobile());
    ack->set_mobile(request.mobile());
    ack->set_isnew(true);
  }
  return reply;
}

}  // namespace zorva::servicepeer
