#include "tools/servicepeer/CallWorld.h"

namespace zorva::servicepeer {

namespace {

pb::ZProto callEnvelope(pb::ZProto_Type uri) {
  pb::ZProto envelope;
  envelope.set_uri(uri);
  return envelope;
}

}  // namespace

std::vector<CallWorld::Answer> CallWorld::answersFromText(const char* text) {
  std::vector<Answer> answers;
  if (!text) return answers;
  std::string_view rest(text);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    Answer answer;
    if (item == "refuse") {
      answer.kind = Answer::Kind::refuse;
    } else if (item == "busy") {
      answer.kind = Answer::Kind::busy;
    } else if (item == "away") {
      answer.kind = Answer::Kind::away;
    } else if (item == "take") {
      answer.kind = Answer::Kind::take;
    } else if (item.starts_with("take@")) {
      int seconds = 0;
      const auto digits = item.substr(5);
      if (digits.empty() || digits.size() > 5) continue;
      bool ok = true;
      for (const char c : digits) {
        if (c < '0' || c > '9') ok = false;
        seconds = seconds * 10 + (c - '0');
      }
      if (!ok || seconds == 0) continue;
      answer.talk = std::chrono::seconds(seconds);
    } else {
      continue;
    }
    answers.push_back(answer);
  }
  return answers;
}

CallWorld::CallWorld(ServicePeer& peer, ChannelWorld& channels, Options options)
    : channels_(channels), options_(std::move(options)), handlers_(peer) {
  handlers_.on(pb::ZProto_TypeSession1On1CallReq, [this](const pb::ZProto& request, SessionId session) {
    if (!request.has_session1on1callreq() || request.session1on1callreq().calleeuid() == 0) return;
    handlers_.record("call to " + std::to_string(request.session1on1callreq().calleeuid()));
    placeAnswer(session, request.session1on1callreq().calleeuid());
  });
  handlers_.on(pb::ZProto_TypeSession1On1CancelReq, [this](const pb::ZProto& request, SessionId) {
    handlers_.record("call with " + std::to_string(request.session1on1cancelreq().calleeuid()) + " ended by the client");
    if (callee_ && request.session1on1cancelreq().calleeuid() == *callee_) {
      endCall();
      ++callNumber_;  // the pending answer and hang-up belong to the call that ended
    }
  });
  handlers_.on(pb::ZProto_TypeSession1On1IncomingCallAck, [this](const pb::ZProto& request, SessionId session) {
    const auto& answer = request.session1on1incomingcallack();
    if (!callee_ || answer.calleruid() != *callee_) return;
    handlers_.record("call of " + std::to_string(answer.calleruid()) + (answer.response() == 0 ? " answered" : " refused"));
    if (answer.response() != 0) {
      endCall();
      return;
    }
    // The caller talks for a while, then hangs up.
    session_ = session;
    startTalking();
    renewMediaLater(session, *callee_, callNumber_);
    hangUpLater(session, *callee_, callNumber_, options_.hangUpAfter);
  });
  // Every call's media channel goes out in a join answer naming the world's user.
  handlers_.onSent(pb::ZProto_TypeSession1On1JoinAck, [this](const pb::ZProto& answer, SessionId) {
    const auto& media = answer.session1on1joinack();
    if (!media.has_peerid() || media.result() != 0) return;
    mediaChannel_[media.peerid()] = media.topsid();
    mediaServers_[media.peerid()].assign(media.mediaproxy().begin(), media.mediaproxy().end());
  });
  handlers_.onClosed([this](SessionId session) {
    if (callee_ && session_ == session) {
      endCall();
      ++callNumber_;
    }
  });
  // The caller rings a person signed in with an account: a guest's login (which the program makes
  // first, before the person signs in) starts nothing, or on a slow machine the call would reach the
  // guest's link just as it closes.
  if (options_.ringAfterLogin) {
    handlers_.onSent(pb::ZProto_TypeLoginAck, [this](const pb::ZProto& answer, SessionId) {
      if (rang_ || !answer.has_loginack() || answer.loginack().result() != pb::LoginAckResultSuccess) return;
      rang_ = true;
      handlers_.after(*options_.ringAfterLogin, [this] { ringNow(); });
    });
  }
}

CallWorld::~CallWorld() = default;

void CallWorld::placeAnswer(SessionId session, std::uint32_t callee) {
  callee_ = callee;
  session_ = session;
  talking_ = false;
  announce_ = true;
  startVoiceTimers();
  const auto number = ++callNumber_;
  const Answer answer = nextAnswer_ < options_.answers.size() ? options_.answers[nextAnswer_] : Answer{};
  ++nextAnswer_;
  handlers_.after(options_.answerAfter, [this, session, callee, number, answer] {
    if (number != callNumber_) return;
    if (answer.kind != Answer::Kind::take) {
      turnDown(session, callee, answer.kind);
      return;
    }
    auto reply = callEnvelope(pb::ZProto_TypeSession1On1CallResponse);
    reply.mutable_session1on1callresponse()->set_response(pb::Session1On1CallResponse_Response_Response0);
    reply.mutable_session1on1callresponse()->set_calleeuid(callee);
    ++answered_;  // counted before it is sent: whoever has the answer sees the count
    handlers_.record("call to " + std::to_string(callee) + " taken");
    handlers_.send(session, reply);
    // What the callee's client can do, as the service tells the caller once the call is taken.
    auto capability = callEnvelope(pb::ZProto_TypeSession1On1PeerCapability);
    capability.mutable_session1on1peercapability()->set_uid(callee);
    capability.mutable_session1on1peercapability()->set_speexmod4(true);
    capability.mutable_session1on1peercapability()->set_signalframe(false);
    handlers_.send(session, capability);
    startTalking();
    renewMediaLater(session, callee, number);
    hangUpLater(session, callee, number, answer.talk.value_or(options_.hangUpAfter));
  });
}

void CallWorld::turnDown(SessionId session, std::uint32_t callee, Answer::Kind why) {
  if (why == Answer::Kind::refuse) {
    auto reply = callEnvelope(pb::ZProto_TypeSession1On1CallResponse);
    reply.mutable_session1on1callresponse()->set_response(pb::Session1On1CallResponse_Response_Response1);
    reply.mutable_session1on1callresponse()->set_calleeuid(callee);
    handlers_.record("call to " + std::to_string(callee) + " refused");
    handlers_.send(session, reply);
  } else {
    auto notice = callEnvelope(pb::ZProto_TypeSession1On1Event);
    const bool busy = why == Answer::Kind::busy;
    notice.mutable_session1on1event()->set_event(busy ? pb::Session1On1Event_Event_Event4 : pb::Session1On1Event_Event_Event3);
    notice.mutable_session1on1event()->set_peeruid(callee);
    handlers_.record("call to " + std::to_string(callee) + (busy ? " busy" : " out of service"));
    handlers_.send(session, notice);
  }
  endCall();
}

void CallWorld::renewMediaLater(SessionId session, std::uint32_t user, std::uint64_t number) {
  if (!options_.renewMediaAfter) return;
  handlers_.after(*options_.renewMediaAfter, [this, session, user, number] {
    if (number != callNumber_) return;
    auto notice = callEnvelope(pb::ZProto_TypeSession1On1MediaInfoChanged);
    auto* changed = notice.mutable_session1on1mediainfochanged();
    changed->set_type(pb::Session1On1MediaInfoChanged_Type_Type0);
    changed->set_timestamp(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(handlers_.clock()->wallNow().time_since_epoch()).count()));
    if (const auto servers = mediaServers_.find(user); servers != mediaServers_.end())
      for (const auto& server : servers->second) *changed->add_mediaserverlist() = server;
    handlers_.record("media servers of the call with " + std::to_string(user) + " renewed (" +
                     std::to_string(changed->mediaserverlist_size()) + " proxies)");
    handlers_.send(session, notice);
  });
}

void CallWorld::hangUpLater(SessionId session, std::uint32_t user, std::uint64_t number, std::chrono::milliseconds after) {
  handlers_.after(after, [this, session, user, number] {
    if (number != callNumber_) return;
    auto notice = callEnvelope(pb::ZProto_TypeSession1On1Event);
    notice.mutable_session1on1event()->set_event(pb::Session1On1Event_Event_Event2);
    notice.mutable_session1on1event()->set_peeruid(user);
    ++hungUp_;  // counted before it is sent, as the answer
    handlers_.record("call with " + std::to_string(user) + " hung up by the world");
    handlers_.send(session, notice);
    endCall();
  });
}

void CallWorld::startTalking() {
  talking_ = true;
  packet_ = 0;
  signal(WorldVoice::Signal::accepted);
  signal(WorldVoice::Signal::roundTrip);
}

void CallWorld::signal(WorldVoice::Signal what) {
  const auto channel = callee_ ? mediaChannel_.find(*callee_) : mediaChannel_.end();
  if (options_.voice.signal && channel != mediaChannel_.end()) options_.voice.signal(*callee_, channel->second, what);
}

void CallWorld::endCall() {
  callee_.reset();
  session_.reset();
  talking_ = false;
  stopVoiceTimers();
}

// The voice's clocks run only while a call rings or talks: an idle world wakes for nothing.
void CallWorld::startVoiceTimers() {
  if (voiceTimer_) return;
  if (options_.voice.speak || options_.voice.signal)
    voiceTimer_ = handlers_.every(WorldVoice::kPacketPeriod, [this] { voiceTick(); });
  if (options_.voice.signal) {
    roundTripTimer_ = handlers_.every(WorldVoice::kRoundTripPeriod, [this] {
      if (talking_) signal(WorldVoice::Signal::roundTrip);
    });
  }
}

void CallWorld::stopVoiceTimers() {
  for (auto* timer : {&voiceTimer_, &roundTripTimer_}) {
    if (*timer) (*timer)->invalidate();
    timer->reset();
  }
}

void CallWorld::voiceTick() {
  if (!talking_) {
    if (announce_) signal(WorldVoice::Signal::present);
    return;
  }
  const auto channel = callee_ ? mediaChannel_.find(*callee_) : mediaChannel_.end();
  if (options_.voice.speak && channel != mediaChannel_.end()) options_.voice.speak(*callee_, channel->second, packet_++);
}

void CallWorld::ringNow() {
  if (callee_) return;  // one call at a time
  callee_ = options_.caller;
  talking_ = false;
  announce_ = false;  // an old client: it does not say it is there
  startVoiceTimers();
  ++callNumber_;
  auto envelopes = channels_.incomingCall(options_.caller);
  // The caller reports no version: the client rings once its own media join is done.
  if (!envelopes.empty()) envelopes.front().mutable_session1on1incomingcallreq()->clear_version();
  for (const auto& envelope : envelopes) handlers_.broadcast(envelope);
}

}  // namespace zorva::servicepeer
