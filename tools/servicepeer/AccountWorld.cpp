#include "tools/servicepeer/AccountWorld.h"

#include "protocol/envelope/requests/PasswordDigest.h"
#include "tools/servicepeer/BindingWorld.h"

namespace zorva::servicepeer {

AccountWorld::AccountWorld(ServicePeer& peer) : handlers_(peer) {
  for (const int uri : {pb::ZProto_TypeLoginReq, pb::ZProto_TypeImPhoneVerifyReq, pb::ZProto_TypeChangePasswordReq,
                        pb::ZProto_TypeRegisterReq}) {
    handlers_.on(uri, [this](const pb::ZProto& request, SessionId session) { answer(request, session); });
  }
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
                              const std::string& phone) {
  std::lock_guard lock(mutex_);
  accounts_[name] = Account{name, PasswordDigest::sha1Hex(password), uid, phone};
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

const AccountWorld::Account* AccountWorld::find(const std::string& nameOrPhone) const {
  return const_cast<AccountWorld*>(this)->find(nameOrPhone);
}

bool AccountWorld::passwordIs(const std::string& nameOrPhone, const std::string& password) const {
  std::lock_guard lock(mutex_);
  const auto* account = find(nameOrPhone);
  return account && account->passwordDigest == PasswordDigest::sha1Hex(password);
}

bool AccountWorld::hasAccount(const std::string& nameOrPhone) const {
  std::lock_guard lock(mutex_);
  return find(nameOrPhone) != nullptr;
}

void AccountWorld::answer(const pb::ZProto& request, SessionId session) {
  pb::ZProto reply;
  if (leaveBinding_ && request.uri() != pb::ZProto_TypeLoginReq && isBindingRequest(request)) return;
  switch (request.uri()) {
    case pb::ZProto_TypeLoginReq:
      if (silentLogins_) return;
      reply = loginAnswer(request.loginreq());
      if (reply.loginack().result() == 0) handlers_.record("account " + std::to_string(reply.loginack().uid()) + " signed in");
      break;
    case pb::ZProto_TypeImPhoneVerifyReq:
      reply = verifyAnswer(request.imphoneverifyreq());
      break;
    case pb::ZProto_TypeChangePasswordReq:
      reply = resetAnswer(request.changepasswordreq());
      break;
    case pb::ZProto_TypeRegisterReq:
      reply = registerAnswer(request.registerreq());
      break;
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
  } else if (!account) {
    result = pb::ChangePasswordAckResultInvalidUserName;
  } else {
    account->passwordDigest = request.newpassword();
  }
  reply.mutable_changepasswordack()->set_result(result);
  return reply;
}

pb::ZProto AccountWorld::registerAnswer(const pb::RegisterReq& request) {
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeRegisterAck);
  auto* ack = reply.mutable_registerack();
  std::lock_guard lock(mutex_);
  if (request.verifytext() != kVerifyCode) {
    ack->set_result(pb::RegisterAckResult1);
  } else if (find(request.mobile())) {
    ack->set_result(pb::RegisterAckResultMobileAlreadyBound);
  } else {
    accounts_[request.mobile()] =
        Account{request.mobile(), PasswordDigest::sha1Hex(request.password()), nextUid_++, request.mobile()};
    ack->set_result(pb::RegisterAckResultSuccess);
    ack->set_user(request.mobile());
    ack->set_mobile(request.mobile());
    ack->set_isnew(true);
  }
  return reply;
}

}  // namespace zorva::servicepeer
