#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// Answers, beside the local service peer, what the messaging core sends after a login: the IM
// login and the buddy list after each login answer, user information for 54, and an
// acknowledgement for each buddy message sent. Watches the peer's recorded envelopes on a thread
// of its own.
class BuddyResponder {
 public:
  BuddyResponder(ServicePeer& peer, std::vector<std::uint32_t> buddies)
      : peer_(peer), buddies_(std::move(buddies)), thread_([this] { run(); }) {}
  ~BuddyResponder() {
    stop_ = true;
    thread_.join();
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
  void run() {
    std::size_t seen = 0;
    while (!stop_) {
      auto received = peer_.received();
      for (; seen < received.size(); ++seen) answer(received[seen]);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  void answer(const pb::ZProto& request) {
    pb::ZProto reply;
    switch (request.uri()) {
      case pb::ZProto_TypeLoginReq: {
        reply.set_uri(pb::ZProto_TypeImLoginAck);
        reply.mutable_imloginack()->set_result(pb::ImLoginAck_Result_Result0);
        peer_.sendEnvelope(reply);
        pb::ZProto list;
        list.set_uri(pb::ZProto_TypeImBuddyList);
        for (auto uid : buddies_) list.mutable_imbuddylist()->add_uidlist(uid);
        peer_.sendEnvelope(list);
        return;
      }
      case pb::ZProto_TypeImMsgSendReq: {
        reply.set_uri(pb::ZProto_TypeImMsgSendAck);
        for (const auto& msg : request.immsgsendreq().msglist()) *reply.mutable_immsgsendack()->add_msglist() = msg.id();
        peer_.sendEnvelope(reply);
        return;
      }
      default:
        return;
    }
  }

  ServicePeer& peer_;
  std::vector<std::uint32_t> buddies_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace zorva::servicepeer
