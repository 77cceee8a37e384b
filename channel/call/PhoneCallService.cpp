#include "channel/call/PhoneCallService.h"

#include <cmath>
#include <mutex>

#include "channel/media/AudioMiddleBiz.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "media/client/MediaStubs.h"
#include "platform/NotificationCenter.h"
#include "service/biz/ImBiz.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::channel {

namespace {

void callLog(std::uint32_t level, const std::string& text) { Utils::log(LogModule::kPhoneCall, level, text); }

class FacadeCallMedia : public CallMediaPort {
 public:
  void turnOffChannelVoice() override {
    if (auto facade = AudioMiddleBiz::shareObj()) facade->turnOffChannelVoiceBy1on1();
  }
  int open(const std::vector<pb::ServerInfo>& servers, std::uint32_t sid, std::uint32_t ssid,
           std::uint32_t peerUid) override {
    auto facade = AudioMiddleBiz::shareObj();
    if (!facade) return -1;
    auto list = media::stub_server_list_build(servers);
    const int result = facade->openCallMedia(list, sid, ssid, peerUid);
    media::stub_server_list_free(list);
    return result;
  }
  void leave() override {
    auto facade = AudioMiddleBiz::shareObj();
    if (!facade) return;
    facade->leaveChannelInMedia(media::kStubCall);
    facade->turnOnChannelVoiceBy1on1();
  }
};

std::mutex& sharedLock() {
  static std::mutex lock;
  return lock;
}
std::shared_ptr<PhoneCallService>& sharedSlot() {
  static std::shared_ptr<PhoneCallService> service;
  return service;
}

}  // namespace

std::shared_ptr<CallMediaPort> facadeCallMedia() { return std::make_shared<FacadeCallMedia>(); }

PhoneCallService::PhoneCallService(Parts parts)
    : parts_(std::move(parts)),
      loop_(parts_.biz->mainLoop()),
      clock_(loop_.clock()),
      channel_(parts_.channel ? parts_.channel : std::make_shared<LockedCurrentChannelInfo>()),
      // Its worker ends once a call's media work is done: no call leaves an idle thread behind.
      mediaWork_(1, "call media", OperationQueue::Workers::kEndWhenIdle) {
  if (!parts_.media) parts_.media = facadeCallMedia();
  if (!parts_.openCallScreen) {
    parts_.openCallScreen = [](std::int32_t uid, bool isDial) {
      if (auto* shell = getStaticSwitchViewController()) shell->switchToCallView(uid, isDial);
    };
  }
}

std::shared_ptr<PhoneCallService> PhoneCallService::create(Parts parts) {
  std::shared_ptr<PhoneCallService> service(new PhoneCallService(std::move(parts)));
  service->registerListeners();
  return service;
}

void PhoneCallService::registerListeners() {
  // 112 too: the answer to the call request stamps p1 and reports a refused request.
  parts_.biz->addProtocolListener(shared_from_this(),
                                  {pb::ZProto_TypeSession1On1CallAck, pb::ZProto_TypeSession1On1CallResponse,
                                   pb::ZProto_TypeSession1On1CancelAck, pb::ZProto_TypeSession1On1Event,
                                   pb::ZProto_TypeSession1On1MediaInfoChanged, pb::ZProto_TypeSession1On1JoinAck,
                                   pb::ZProto_TypeSession1On1IncomingCallReq});
  std::weak_ptr<PhoneCallService> weak = weak_from_this();
  observerToken_ = NotificationCenter::defaultCenter().addObserver(this, kJoinMediaOk, nullptr,
                                                                   [weak](const Notification&) {
                                                                     if (auto self = weak.lock()) self->joinMediaSuccessed();
                                                                   });
}

PhoneCallService::~PhoneCallService() {
  NotificationCenter::defaultCenter().removeObserverToken(observerToken_);
  if (timer_) timer_->invalidate();
  parts_.biz->removeListener(this);
  mediaWork_.waitUntilAllFinished();
}

std::shared_ptr<PhoneCallService> PhoneCallService::sharePhoneCallService() {
  std::lock_guard lock(sharedLock());
  auto& slot = sharedSlot();
  if (!slot) {
    Parts parts;
    parts.biz = ImBiz::shareImBiz();
    slot = create(std::move(parts));
  }
  return slot;
}

std::shared_ptr<PhoneCallService> PhoneCallService::installed() {
  std::lock_guard lock(sharedLock());
  return sharedSlot();
}

void PhoneCallService::setShared(std::shared_ptr<PhoneCallService> service) {
  std::lock_guard lock(sharedLock());
  sharedSlot() = std::move(service);
}

// ---- operations

void PhoneCallService::makePhoneCall(std::int32_t uid) {
  callLog(LogLevel::kInfo, "make phone call get called");
  stamp(startCallTime_);
  friendUid_ = uid;
  isIncomingCall_ = false;
  parts_.biz->Session1On1CallReq(uid);
}

void PhoneCallService::acceptPhoneCall() {
  stamp(makeAction_);
  parts_.biz->acceptIncomingCall(true, friendUid_);
}

void PhoneCallService::rejectPhoneCall() {
  stamp(makeAction_);
  parts_.biz->acceptIncomingCall(false, friendUid_);
}

void PhoneCallService::connectMediaServer(std::int32_t result) {
  if (result == 0) {
    MediaJoin join;
    join.servers = channel_->mediaServer();
    join.sid = static_cast<std::uint32_t>(channel_->topSid());
    join.ssid = static_cast<std::uint32_t>(channel_->asid());
    join.peer = static_cast<std::uint32_t>(friendUid_);
    join.generation = callGeneration_;
    // `this` outlives the work: the destructor waits for the media worker to finish.
    mediaWork_.add([this, join = std::move(join)] { doConnectMediaServer(join); });
    return;
  }
  if (result == 1) callResult_ = kResultJoinAck1;
  if (result == 2) callResult_ = kResultJoinAck2;
  joinMediaFailed();
}

void PhoneCallService::doConnectMediaServer(const MediaJoin& join) {
  parts_.media->turnOffChannelVoice();
  const int opened = parts_.media->open(join.servers, join.sid, join.ssid, join.peer);
  // Posted, never waited for: no media worker is held on the main loop.
  std::weak_ptr<PhoneCallService> weak = weak_from_this();
  loop_.ref().post([weak, generation = join.generation, opened] {
    if (auto self = weak.lock()) self->mediaServerConnected(generation, opened);
  });
}

void PhoneCallService::mediaServerConnected(std::uint64_t generation, int opened) {
  stamp(localJoinChannel_);
  if (generation != callGeneration_) {
    // The call ended while its media opened: the leave queued by cleanUp closes it.
    callLog(LogLevel::kInfo, "call media opened after its call ended");
    return;
  }
  if (opened != 0) {
    callLog(LogLevel::kError, "connect media server failed");
    joinMediaFailed();
    return;
  }
  callLog(LogLevel::kInfo, "connect media server OK");
  channelJoinSuccessed_ = true;
  if (targetClientVersion_ == 0 && isIncomingCall_) {
    callLog(LogLevel::kInfo, "received call from old client, start UI now");
    joinMediaSuccessed();
  }
}

void PhoneCallService::joinMediaSuccessed() {
  // Any thread (the media engine's network thread): stamped here, handled on the main loop, which
  // is never waited for.
  const auto now = clock_->now();
  std::weak_ptr<PhoneCallService> weak = weak_from_this();
  auto handle = [weak, now] {
    if (auto self = weak.lock()) {
      self->handShakeTime_ = now;
      self->doJoinMediaSuccessed();
    }
  };
  if (loop_.isLoopThread()) {
    handle();
  } else {
    loop_.ref().post(std::move(handle));
  }
}

void PhoneCallService::doJoinMediaSuccessed() {
  if (allowedPeerId_ == 0) return;  // the call ended before its media was ready
  stamp(readyForTakeCall_);
  if (isIncomingCall_) parts_.openCallScreen(friendUid_, false);
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

void PhoneCallService::joinMediaFailed() {
  if (isIncomingCall_) {
    parts_.biz->Session1On1CancelReq(friendUid_, kCancelMediaFailed);
    cleanUp();
    // A ringing or running screen ends with the call (the cancel is sent): none stays over a call
    // that has neither voice nor state.
    postEvent(kMediaFailed);
    return;
  }
  NotificationCenter::defaultCenter().post(kJoinMediaFailed);
}

// Runs only before the ringing screen shows (showing it stops the timer): there is no screen to tell.
void PhoneCallService::incomingCallTimeout() { cleanUp(); }

void PhoneCallService::cleanUp() {
  callLog(LogLevel::kInfo, "Phone call Service clean up");
  stamp(endCallTime_);
  ++callGeneration_;
  // `this` outlives the work: the destructor waits for the media worker to finish.
  mediaWork_.add([this] { quitChannel(); });
  isIncomingCall_ = false;
  channelJoinSuccessed_ = false;
  friendUid_ = 0;
  allowedPeerId_ = 0;
  callingAgainst_ = false;
  targetClientVersion_ = 0;
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

void PhoneCallService::quitChannel() { parts_.media->leave(); }

void PhoneCallService::resetStat() {
  callResult_ = 0;
  startCallTime_.reset();
  callAckTime_.reset();
  receiveJoinAck_.reset();
  localJoinChannel_.reset();
  handShakeTime_.reset();
  readyForTakeCall_.reset();
  makeAction_.reset();
  endCallTime_.reset();
}

// ---- statistic values

std::int32_t PhoneCallService::getMilliSecondsFromSecond(double seconds) {
  if (!(seconds >= 0)) return -1;
  const double ms = std::trunc(seconds * 1000.0);
  return ms > 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(ms);
}

std::int32_t PhoneCallService::sinceStart(const std::optional<TimePoint>& at, std::int32_t whenNegative) const {
  if (!at || !startCallTime_) return whenNegative;
  const double seconds = std::chrono::duration<double>(*at - *startCallTime_).count();
  const auto ms = getMilliSecondsFromSecond(seconds);
  return ms < 0 ? whenNegative : ms;
}

std::int32_t PhoneCallService::getP1() const { return sinceStart(callAckTime_, 0); }
std::int32_t PhoneCallService::getP2() const { return sinceStart(receiveJoinAck_, -1); }
std::int32_t PhoneCallService::getP3() const { return sinceStart(localJoinChannel_, -1); }
std::int32_t PhoneCallService::getP4() const { return sinceStart(handShakeTime_, -1); }
std::int32_t PhoneCallService::getP5() const { return sinceStart(makeAction_, -1); }
std::int32_t PhoneCallService::getP6() const { return sinceStart(endCallTime_, -1); }

// ---- service messages

void PhoneCallService::postEvent(int code) { NotificationCenter::defaultCenter().post(kServiceEvent, nullptr, Value(code)); }

void PhoneCallService::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  const auto* first = data.empty() ? nullptr : &data.front();
  switch (uri) {
    case pb::ZProto_TypeSession1On1CallAck:
      if (const auto* ack = first ? std::any_cast<pb::Session1On1CallAck>(first) : nullptr) onCallAck(*ack);
      break;
    case pb::ZProto_TypeSession1On1CallResponse:
      callLog(LogLevel::kInfo, "get 1 on 1 response ZProto_TypeSession1On1CallResponse");
      if (const auto* r = first ? std::any_cast<pb::Session1On1CallResponse>(first) : nullptr) onCallResponse(*r);
      break;
    case pb::ZProto_TypeSession1On1CancelAck:
      break;
    case pb::ZProto_TypeSession1On1IncomingCallReq:
      callLog(LogLevel::kInfo, "Receive incomgin call request");
      if (const auto* r = first ? std::any_cast<pb::Session1On1IncomingCallReq>(first) : nullptr) onIncomingCall(*r);
      break;
    case pb::ZProto_TypeSession1On1JoinAck:
      if (const auto* ack = first ? std::any_cast<pb::Session1On1JoinAck>(first) : nullptr) onJoinAck(result, *ack);
      break;
    case pb::ZProto_TypeSession1On1Event:
      if (const auto* e = first ? std::any_cast<pb::Session1On1Event>(first) : nullptr) onEvent(*e);
      break;
    case pb::ZProto_TypeSession1On1MediaInfoChanged:
      callLog(LogLevel::kDebug, "get 1 on 1 response ZProto_TypeSession1On1MediaInfoChanged");
      break;
    default:
      break;
  }
}

void PhoneCallService::onCallAck(const pb::Session1On1CallAck& ack) {
  // Without a call the answer belongs to one already ended and counted: taking it would stamp p1
  // and write result 1 into the statistic of the next call.
  if (allowedPeerId_ == 0) return;
  stamp(callAckTime_);
  if (!ack.has_result() || ack.result() != 0) {
    Utils::logf(LogModule::kPhoneCall, LogLevel::kWarning, "call request refused by the service, result={}",
                ack.has_result() ? static_cast<int>(ack.result()) : -1);
    callResult_ = kResultCallAckFailed;
  }
}

void PhoneCallService::onCallResponse(const pb::Session1On1CallResponse& response) {
  if (allowedPeerId_ == 0 || static_cast<std::int32_t>(response.calleeuid()) != allowedPeerId_) return;
  if (!response.has_response()) {
    // No answer, or one outside accept and refuse (kept aside when read): the callee has said
    // nothing, so the dial goes on as if the message had not come. Ending the call as refused here
    // would count result 13 for a callee who never refused.
    Utils::logf(LogModule::kPhoneCall, LogLevel::kWarning, "call response without a known answer from user id={}: ignored",
                allowedPeerId_);
    return;
  }
  stamp(makeAction_);
  if (response.response() != 0) {
    callResult_ = kResultRefused;
    cleanUp();
    postEvent(kRefused);
  } else {
    postEvent(kAccepted);
  }
}

void PhoneCallService::onIncomingCall(const pb::Session1On1IncomingCallReq& request) {
  const auto caller = static_cast<std::int32_t>(request.calleruid());
  if (caller == 0) return;
  if (allowedPeerId_ != 0) {
    Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo, "block incoming call, peer uid={}", caller);
    if (caller == allowedPeerId_) {
      callLog(LogLevel::kInfo, "detect call against each other");
      callingAgainst_ = true;
    }
    parts_.biz->Session1On1CancelReq(caller, kCancelBusy);
    return;
  }
  Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo, "set allowed call peer uid={}", caller);
  ++callGeneration_;
  allowedPeerId_ = caller;
  friendUid_ = caller;
  isIncomingCall_ = true;
  channelJoinSuccessed_ = false;
  targetClientVersion_ = request.has_version() ? static_cast<std::int32_t>(request.version()) : 0;
  stamp(startCallTime_);
  if (timer_) timer_->invalidate();
  std::weak_ptr<PhoneCallService> weak = weak_from_this();
  timer_ = loop_.scheduleTimer(kIncomingRequestTimeout, false, [weak](Timer&) {
    if (auto self = weak.lock()) self->incomingCallTimeout();
  });
}

void PhoneCallService::onJoinAck(std::int32_t result, const pb::Session1On1JoinAck& ack) {
  if (ack.has_peerid()) {
    Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo, "ZProto_TypeSession1On1JoinAck for user id={}", ack.peerid());
    if (static_cast<std::int32_t>(ack.peerid()) != allowedPeerId_) {
      Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo, "incoming call join ack being blocked for user id={}",
                  ack.peerid());
      return;
    }
  } else if (allowedPeerId_ == 0) {
    // Without a call there is nothing this media channel could belong to.
    callLog(LogLevel::kWarning, "ZProto_TypeSession1On1JoinAck without peer id and without a call: ignored");
    return;
  } else {
    Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo,
                "ZProto_TypeSession1On1JoinAck without peer id, taken for the call with user id={}", allowedPeerId_);
  }
  stamp(receiveJoinAck_);
  if (!ack.has_result()) result = -1;
  if (result == 0) {
    channel_->setMediaServer(std::vector<pb::ServerInfo>(ack.mediaproxy().begin(), ack.mediaproxy().end()));
    channel_->setTopSid(static_cast<std::int32_t>(ack.topsid()));
    channel_->setAsid(static_cast<std::int32_t>(ack.asid()));
    channel_->setTimestamp(ack.timestamp());
  } else {
    Utils::logf(LogModule::kPhoneCall, LogLevel::kError, "ZProto_TypeSession1On1JoinAck failed with error ={}", result);
  }
  connectMediaServer(result);
}

void PhoneCallService::onEvent(const pb::Session1On1Event& event) {
  if (allowedPeerId_ == 0 || static_cast<std::int32_t>(event.peeruid()) != allowedPeerId_) return;
  if (!event.has_event()) {
    // No event, or one outside the four the service names (kept aside when read): it says nothing
    // about the call, which goes on. Ending it here would leave the screen over a call without voice.
    Utils::logf(LogModule::kPhoneCall, LogLevel::kWarning, "call event without a known value from user id={}: ignored",
                allowedPeerId_);
    return;
  }
  int code = 0;
  switch (static_cast<int>(event.event())) {
    case 1:
      callLog(LogLevel::kInfo, "target cancelled");
      code = kPeerCancelled;
      break;
    case 2:
      callLog(LogLevel::kInfo, "target hangup");
      code = kPeerHungUp;
      break;
    case 3:
      callLog(LogLevel::kInfo, "out of service");
      code = kOutOfService;
      break;
    case 4:
      callLog(LogLevel::kInfo, "target busy");
      code = kBusy;
      if (callingAgainst_) parts_.biz->Session1On1CancelReq(allowedPeerId_, kCancelBusy);
      break;
    default:
      break;
  }
  cleanUp();
  postEvent(code);
}

// The call screen hears the link's loss itself and ends with it.
void PhoneCallService::serviceEventNotificationHandler(std::int32_t code) {
  if (code == 10008 && allowedPeerId_ != 0) cleanUp();
}

}  // namespace zorva::channel
