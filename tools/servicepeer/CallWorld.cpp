#include "tools/servicepeer/CallWorld.h"

namespace zorva::servicepeer {

namespace {

pb::ZProto callEnvelope(pb::ZProto_Type uri) {
  pb::ZProto envelope;
  envelope.set_uri(uri);
  return envelope;
}

}  // namespace

CallWorld::CallWorld(ServicePeer& peer, ChannelWorld& channels, Options options)
    : channels_(channels), options_(options), handlers_(peer) {
  handlers_.on(pb::ZProto_TypeSession1On1CallReq, [this](const pb::ZProto& request, SessionId session) {
    if (!request.has_session1on1callreq() || request.session1on1callreq().calleeuid() == 0) return;
    placeAnswer(session, request.session1on1callreq().calleeuid());
  });
  handlers_.on(pb::ZProto_TypeSession1On1CancelReq, [this](const pb::ZProto& request, SessionId) {
    if (callee_ && request.session1on1cancelreq().calleeuid() == *callee_) {
      callee_.reset();
      ++callNumber_;  // the pending answer and hang-up belong to the call that ended
    }
  });
  handlers_.on(pb::ZProto_TypeSession1On1IncomingCallAck, [this](const pb::ZProto& request, SessionId session) {
    const auto& answer = request.session1on1incomingcallack();
    if (!callee_ || answer.calleruid() != *callee_) return;
    if (answer.response() != 0) {
      callee_.reset();
      return;
    }
    // The caller talks for a while, then hangs up.
    const auto number = callNumber_;
    const auto caller = *callee_;
    handlers_.after(options_.hangUpAfter, [this, session, number, caller] {
      if (number != callNumber_) return;
      auto notice = callEnvelope(pb::ZProto_TypeSession1On1Event);
      notice.mutable_session1on1event()->set_event(pb::Session1On1Event_Event_Event2);
      notice.mutable_session1on1event()->set_peeruid(caller);
      handlers_.send(session, notice);
      ++hungUp_;
      callee_.reset();
    });
  });
  if (options_.ringAfterLogin) {
    for (const int uri : {pb::ZProto_TypeLoginAck, pb::ZProto_TypeGuestLoginAck}) {
      handlers_.onSent(uri, [this](const pb::ZProto&, SessionId) {
        if (rang_) return;
        rang_ = true;
        handlers_.after(*options_.ringAfterLogin, [this] { ringNow(); });
      });
    }
  }
}

CallWorld::~CallWorld() = default;

void CallWorld::placeAnswer(SessionId session, std::uint32_t callee) {
  callee_ = callee;
  const auto number = ++callNumber_;
  handlers_.after(options_.answerAfter, [this, session, callee, number] {
    if (number != callNumber_) return;
    auto reply = callEnvelope(pb::ZProto_TypeSession1On1CallResponse);
    reply.mutable_session1on1callresponse()->set_response(pb::Session1On1CallResponse_Response_Response0);
    reply.mutable_session1on1callresponse()->set_calleeuid(callee);
    handlers_.send(session, reply);
    ++answered_;
    handlers_.after(options_.hangUpAfter, [this, session, callee, number] {
      if (number != callNumber_) return;
      auto notice = callEnvelope(pb::ZProto_TypeSession1On1Event);
      notice.mutable_session1on1event()->set_event(pb::Session1On1Event_Event_Event2);
      notice.mutable_session1on1event()->set_peeruid(callee);
      handlers_.send(session, notice);
      ++hungUp_;
      callee_.reset();
    });
  });
}

void CallWorld::ringNow() {
  if (callee_) return;  // one call at a time
  callee_ = options_.caller;
  ++callNumber_;
  auto envelopes = channels_.incomingCall(options_.caller);
  // The caller reports no version: the client rings once its own media join is done.
  if (!envelopes.empty()) envelopes.front().mutable_session1on1incomingcallreq()->clear_version();
  for (const auto& envelope : envelopes) handlers_.broadcast(envelope);
}

}  // namespace zorva::servicepeer
