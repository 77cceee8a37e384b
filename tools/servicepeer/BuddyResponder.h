#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// Answers, beside the local service peer, what the messaging core sends after a login: the IM
// login and the buddy list after each successful login answer (none after a refused one), and an
// acknowledgement for each buddy message sent. Handlers on the peer's loop.
class BuddyResponder {
 public:
  BuddyResponder(ServicePeer& peer, std::vector<std::uint32_t> buddies)
      : peer_(peer), buddies_(std::move(buddies)), handlers_(peer) {
    handlers_.onSent(pb::ZProto_TypeLoginAck, [this](const pb::ZProto& answer, SessionId session) {
      if (answer.loginack().result() == 0) imLogin(session, answer.loginack().uid());
    });
    handlers_.on(pb::ZProto_TypeImMsgSendReq, [this](const pb::ZProto& request, SessionId session) {
      pb::ZProto reply;
      reply.set_uri(pb::ZProto_TypeImMsgSendAck);
      for (const auto& msg : request.immsgsendreq().msglist()) {
        // A message to someone away is not delivered: it waits at the service.
        if (away_ && away_(msg.id().peerid())) continue;
        *reply.mutable_immsgsendack()->add_msglist() = msg.id();
      }
      if (reply.immsgsendack().msglist_size() > 0) handlers_.send(session, reply);
    });
  }

  // Who is away (signed out everywhere): messages to him are not acknowledged as delivered. Read on
  // the peer's loop; set from any thread.
  void setAway(std::function<bool(std::uint32_t uid)> away) {
    handlers_.perform([this, away = std::move(away)]() mutable { away_ = std::move(away); });
  }

  // Pushes buddy messages to the client as one live (62) or offline (66) envelope.
  void pushMessages(const std::vector<pb::ImMsg>& msgs, bool offline, std::uint32_t requestId = 7) {
    pb::ZProto envelope;
    if (offline) {
      envelope.set_uri(pb::ZProto_TypeImOfflineMsgReq);
      auto* request = envelope.mutable_imofflinemsgreq();
      request->set_requestid(requestId);
      for (const auto& msg : msgs) *request->add_msglist() = msg;
    } else {
      envelope.set_uri(pb::ZProto_TypeImMsgReceivedReq);
      for (const auto& msg : msgs) *envelope.mutable_immsgreceivedreq()->add_msglist() = msg;
    }
    peer_.sendEnvelope(envelope);
  }

  static pb::ImMsg message(std::uint32_t from, std::uint32_t msgId, const std::string& text, std::string uuid = {}) {
    pb::ImMsg msg;
    msg.mutable_id()->set_msgid(msgId);
    msg.mutable_id()->set_peerid(from);
    msg.set_sendtime(1'600'000'000);
    msg.set_msgtext(text);
    if (!uuid.empty()) msg.set_uuid(uuid);
    return msg;
  }

 private:
  // The world's IM number of a user is its uid.
  void imLogin(SessionId session, std::uint32_t uid) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImLoginAck);
    reply.mutable_imloginack()->set_result(pb::ImLoginAck_Result_Result0);
    if (uid != 0) reply.mutable_imloginack()->set_imid(uid);
    handlers_.send(session, reply);
    pb::ZProto list;
    list.set_uri(pb::ZProto_TypeImBuddyList);
    for (auto uid : buddies_) list.mutable_imbuddylist()->add_uidlist(uid);
    handlers_.send(session, list);
  }

  ServicePeer& peer_;
  std::vector<std::uint32_t> buddies_;
  std::function<bool(std::uint32_t)> away_;
  PeerHandlers handlers_;  // last: goes first
};

}  // namespace zorva::servicepeer
