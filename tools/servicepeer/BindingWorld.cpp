#include "tools/servicepeer/BindingWorld.h"

#include <algorithm>

namespace zorva::servicepeer {

BindingWorld::BindingWorld(ServicePeer& peer, AccountScript script) : script_(std::move(script)), handlers_(peer) {
  for (const int uri : {pb::ZProto_TypeImPhoneVerifyReq, pb::ZProto_TypeRegisterReq, pb::ZProto_TypeChangePasswordReq,
                        pb::ZProto_TypeClientConfigReq, pb::ZProto_TypeQueryUserPassReq}) {
    handlers_.on(uri, [this](const pb::ZProto& request, SessionId session) { answer(request, session); });
  }
}

void BindingWorld::setScript(AccountScript script) {
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
}

int BindingWorld::answered(int uri) const {
  std::lock_guard lock(mutex_);
  const auto found = answered_.find(uri);
  return found == answered_.end() ? 0 : found->second;
}

bool isBindingRequest(const pb::ZProto& request) {
  switch (request.uri()) {
    case pb::ZProto_TypeImPhoneVerifyReq: {
      const auto op = request.imphoneverifyreq().op();
      return op == pb::ImPhoneVerifyReqOpBind || op == pb::ImPhoneVerifyReqOpReBind;
    }
    case pb::ZProto_TypeRegisterReq:
      return request.registerreq().op() != pb::RegisterReqOpRegister;
    case pb::ZProto_TypeChangePasswordReq: {
      // The in-app change sends the word "verify" where a reset sends the code it received.
      const auto& verify = request.changepasswordreq().verify();
      return verify.empty() || verify == "verify";
    }
    default:
      return true;
  }
}

void BindingWorld::answer(const pb::ZProto& request, SessionId session) {
  pb::ZProto reply;
  std::string deed;
  {
    std::lock_guard lock(mutex_);
    if (script_.onlyBindingRequests && !isBindingRequest(request)) return;
    switch (request.uri()) {
      case pb::ZProto_TypeImPhoneVerifyReq: {
        reply.set_uri(pb::ZProto_TypeImPhoneVerifyAck);
        const auto op = request.imphoneverifyreq().op();
        const auto found = script_.verifyResultByOp.find(static_cast<int>(op));
        int result = found == script_.verifyResultByOp.end() ? 0 : found->second;
        std::string owner = script_.oldOwner;
        const auto& number = request.imphoneverifyreq().phonenumber();
        if (const auto bound = script_.boundElsewhere.find(number); bound != script_.boundElsewhere.end()) {
          if (op == pb::ImPhoneVerifyReqOpBind) {
            result = pb::ImPhoneVerifyAckResultBoundToOther;
            owner = bound->second;
            deed = "binding of " + number + " refused: bound to " + owner;
          } else if (op == pb::ImPhoneVerifyReqOpReBind) {
            takeoverAsked_[session] = number;
            deed = "takeover code for " + number + " sent";
          }
        }
        if (result == pb::ImPhoneVerifyAckResultSuccess) {
          // The service sends only so many codes to one number in a while.
          auto& sent = codesSent_[number];
          const auto now = handlers_.peer().clock()->now();
          std::erase_if(sent, [&](TimePoint at) { return now - at >= kCodeWindow; });
          if (script_.codesPerWindow > 0 && static_cast<int>(sent.size()) >= script_.codesPerWindow) {
            result = pb::ImPhoneVerifyAckResultTooFrequent;
            deed = "code for " + number + " refused: too frequent";
          } else {
            sent.push_back(now);
            if (deed.empty()) deed = "code for " + number + " sent";
          }
        }
        auto* ack = reply.mutable_imphoneverifyack();
        ack->set_result(static_cast<pb::ImPhoneVerifyAckResult>(result));
        if (result == pb::ImPhoneVerifyAckResultBoundToOther && !owner.empty()) ack->set_oldowner(owner);
        break;
      }
      case pb::ZProto_TypeRegisterReq: {
        reply.set_uri(pb::ZProto_TypeRegisterAck);
        const auto& results = script_.bindResults;
        const int index = bindsSeen_++;
        int result = results.empty() ? 0 : results[std::min<std::size_t>(index, results.size() - 1)];
        const auto& number = request.registerreq().mobile();
        if (!script_.code.empty() && request.registerreq().verifytext() != script_.code) {
          result = pb::RegisterAckResult1;
          deed = "binding of " + number + " refused: wrong code";
        } else if (const auto bound = script_.boundElsewhere.find(number); bound != script_.boundElsewhere.end()) {
          // Bound elsewhere: only after this link asked for the takeover's code does it move.
          const auto asked = takeoverAsked_.find(session);
          if (asked != takeoverAsked_.end() && asked->second == number) {
            deed = number + " taken over from " + bound->second + " by " + std::to_string(handlers_.peer().uidOf(session));
            script_.boundElsewhere.erase(bound);
            takeoverAsked_.erase(asked);
          } else {
            result = pb::RegisterAckResultMobileAlreadyBound;
          }
        }
        if (result == pb::RegisterAckResultSuccess && deed.empty())
          deed = number + " bound to " + std::to_string(handlers_.peer().uidOf(session));
        auto* ack = reply.mutable_registerack();
        ack->set_result(static_cast<pb::RegisterAckResult>(result));
        ack->set_mobile(request.registerreq().mobile());
        break;
      }
      case pb::ZProto_TypeChangePasswordReq:
        if (!script_.answerPasswordChanges) return;
        reply.set_uri(pb::ZProto_TypeChangePasswordAck);
        reply.mutable_changepasswordack()->set_result(static_cast<pb::ChangePasswordAckResult>(script_.changePasswordResult));
        break;
      case pb::ZProto_TypeClientConfigReq: {
        if (!request.clientconfigreq().spnum()) return;
        reply.set_uri(pb::ZProto_TypeClientConfigAck);
        auto* ack = reply.mutable_clientconfigack();
        ack->set_cmcc(script_.cmcc);
        ack->set_unicom(script_.unicom);
        ack->set_ctl(script_.ctl);
        for (const auto& server : script_.recordingUpload) ack->add_recordingupload(server);
        break;
      }
      case pb::ZProto_TypeQueryUserPassReq: {
        if (queriesSeen_++ < script_.unansweredQueries) return;
        reply.set_uri(pb::ZProto_TypeQueryUserPassAck);
        auto* ack = reply.mutable_queryuserpassack();
        ack->set_result(static_cast<pb::QueryUserPassAckResult>(script_.queryResult));
        if (script_.queryResult == 0) {
          ack->set_name(script_.passport);
          ack->set_password(script_.password);
        }
        break;
      }
      default:
        return;
    }
    ++answered_[reply.uri()];
  }
  // Noted before the answer goes: whoever sees the answer finds the deed in the record.
  if (!deed.empty()) handlers_.record(deed);
  handlers_.send(session, reply);
}

}  // namespace zorva::servicepeer
