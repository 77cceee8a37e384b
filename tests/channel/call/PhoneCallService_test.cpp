#include "channel/call/PhoneCallService.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/NotificationCenter.h"
#include "protocol/envelope/MessageCodec.h"
#include "tests/protocol/envelope/HexBytes.h"
#include "tests/support/ThreadCount.h"
#include "tests/protocol/support/ZProtoFields.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/service/support/PeerBizFixture.h"
#include "tools/servicepeer/CallWorld.h"

namespace zorva::channel {
namespace {

using namespace std::chrono_literals;

// The call's media as the worker drives it: what was opened and left, and the open's answer.
class FakeCallMedia : public CallMediaPort {
 public:
  void turnOffChannelVoice() override {
    std::lock_guard lock(mutex);
    log.push_back("off");
  }
  int open(const std::vector<pb::ServerInfo>& servers, std::uint32_t sid, std::uint32_t ssid, std::uint32_t peer) override {
    std::unique_lock lock(mutex);
    released.wait(lock, [this] { return !held; });
    log.push_back("open " + std::to_string(sid) + "/" + std::to_string(ssid) + " x" + std::to_string(servers.size()) +
                  " with " + std::to_string(peer));
    return openResult;
  }
  void leave() override {
    std::lock_guard lock(mutex);
    log.push_back("leave");
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex);
    return log;
  }
  // A held open waits until release (an open that takes its time).
  void release() {
    {
      std::lock_guard lock(mutex);
      held = false;
    }
    released.notify_all();
  }
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
  std::vector<std::string> log;
  int openResult = 0;
};

// The call service over the messaging core logged in at the local service peer; the peer plays
// the service's side of the call messages and the other party.
class PhoneCallServiceTest : public testing::PeerBizTest {
 protected:
  static constexpr std::int32_t kPeer = 1001, kOther = 1002;

  PhoneCallServiceTest() {
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, IncomingServices{}));
    PhoneCallService::Parts parts;
    parts.biz = biz;
    parts.media = media;
    parts.openCallScreen = [this](std::int32_t uid, bool dial) { screens.emplace_back(uid, dial); };
    service = PhoneCallService::create(std::move(parts));
    token = NotificationCenter::defaultCenter().addObserver(this, "", nullptr, [this](const Notification& n) {
      if (n.name == PhoneCallService::kServiceEvent) events.push_back(n.userInfo.get<int>());
      if (n.name == PhoneCallService::kJoinMediaFailed) ++joinFailed;
    });
    biz->login("alice", std::string("secret"));
    EXPECT_TRUE(runUntil([&] { return biz->state.loginedSuccess; }));
    settle();
  }
  ~PhoneCallServiceTest() override {
    NotificationCenter::defaultCenter().removeObserverToken(token);
    service->waitForMediaWork();
    service.reset();
    settle();
    biz->setIncomingHandler(nullptr);
  }

  template <class Message>
  void push(int uri, const Message& message) {
    pb::ZProto envelope;
    envelope.set_uri(static_cast<pb::ZProto_Type>(uri));
    ASSERT_TRUE(ZProtoFields::setMessage(envelope, uri, message));
    peer.sendEnvelope(envelope);
    receivePeerSends();
  }
  void incoming(std::int32_t caller, std::optional<std::uint32_t> version = std::nullopt) {
    pb::Session1On1IncomingCallReq request;
    request.set_calleruid(caller);
    request.set_topsid(77);
    if (version) request.set_version(*version);
    push(pb::ZProto_TypeSession1On1IncomingCallReq, request);
  }
  void joinAck(std::optional<std::uint32_t> peerId, int result = 0) {
    pb::Session1On1JoinAck ack;
    ack.set_result(static_cast<pb::Session1On1JoinAck_Result>(result));
    ack.set_topsid(77);
    ack.set_asid(78);
    ack.set_timestamp(1234);
    auto* proxy = ack.add_mediaproxy();
    proxy->set_ipv4(0x0100007f);
    proxy->mutable_tcpports();  // a proxy always names its TCP ports, here none: the link refuses one without
    if (peerId) ack.set_peerid(*peerId);
    push(pb::ZProto_TypeSession1On1JoinAck, ack);
  }
  void peerEvent(std::int32_t peerUid, int event) {
    pb::Session1On1Event notice;
    notice.set_event(static_cast<pb::Session1On1Event_Event>(event));
    notice.set_peeruid(peerUid);
    push(pb::ZProto_TypeSession1On1Event, notice);
  }
  void response(std::int32_t callee, int answer) {
    pb::Session1On1CallResponse r;
    r.set_response(static_cast<pb::Session1On1CallResponse_Response>(answer));
    r.set_calleeuid(callee);
    push(pb::ZProto_TypeSession1On1CallResponse, r);
  }
  // The media open's result reaches the main loop.
  void mediaSettled() {
    service->waitForMediaWork();
    settle();
  }
  // Cancel requests the peer received, as (callee, reason).
  std::vector<std::pair<std::uint32_t, int>> cancels() {
    std::vector<std::pair<std::uint32_t, int>> out;
    for (const auto& e : peer.received()) {
      if (e.uri() == pb::ZProto_TypeSession1On1CancelReq)
        out.emplace_back(e.session1on1cancelreq().calleeuid(), static_cast<int>(e.session1on1cancelreq().reason()));
    }
    return out;
  }
  void outgoingTo(std::int32_t callee) {
    service->setMAllowedPeerId(callee);
    service->makePhoneCall(callee);
    ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeSession1On1CallReq) == 1; }));
  }

  std::shared_ptr<FakeCallMedia> media = std::make_shared<FakeCallMedia>();
  std::shared_ptr<PhoneCallService> service;
  std::vector<std::pair<std::int32_t, bool>> screens;
  std::vector<int> events;
  int joinFailed = 0;
  std::uint64_t token = 0;
};

TEST_F(PhoneCallServiceTest, OutgoingCallAnsweredOpensTheMediaAndStampsEachStep) {
  outgoingTo(kPeer);
  const auto request = peer.received().back();
  EXPECT_EQ(request.session1on1callreq().calleeuid(), static_cast<std::uint32_t>(kPeer));
  EXPECT_EQ(request.session1on1callreq().version(), 1u);

  clock->advance(100ms);
  pb::Session1On1CallAck ack;
  ack.set_result(pb::Session1On1CallAck_Result_Result0);
  ack.set_calleeuid(kPeer);
  push(pb::ZProto_TypeSession1On1CallAck, ack);
  clock->advance(100ms);
  media->held = true;
  joinAck(kPeer);
  clock->advance(100ms);
  media->release();
  mediaSettled();
  EXPECT_EQ(media->calls(), (std::vector<std::string>{"off", "open 77/78 x1 with 1001"}));
  EXPECT_TRUE(service->mChannelJoinSuccessed());
  EXPECT_EQ(service->current1On1ChannelInfo()->timestamp(), 1234u);
  EXPECT_TRUE(screens.empty()) << "an outgoing call's screen is already open";

  clock->advance(200ms);
  NotificationCenter::defaultCenter().post(PhoneCallService::kJoinMediaOk);  // the callee logged in
  clock->advance(300ms);
  response(kPeer, 0);
  EXPECT_EQ(events, std::vector<int>{PhoneCallService::kAccepted});

  clock->advance(1s);
  service->cleanUp();
  EXPECT_EQ(service->getP1(), 100);
  EXPECT_EQ(service->getP2(), 200);
  EXPECT_EQ(service->getP3(), 300);
  EXPECT_EQ(service->getP4(), 500);
  EXPECT_EQ(service->getP5(), 800);
  EXPECT_EQ(service->getP6(), 1800);
  EXPECT_EQ(service->mCallResult(), 0);
  mediaSettled();
  EXPECT_EQ(media->calls().back(), "leave");
  service->resetStat();
  EXPECT_EQ(service->getP1(), 0) << "p1 is never negative";
  EXPECT_EQ(service->getP6(), -1);
}

// Two calls, each through its media open and its leave: what a call starts ends with it, and the
// process has as many threads after the calls as before.
TEST_F(PhoneCallServiceTest, CallsLeaveNoThreadBehind) {
  const std::size_t before = zorva::test::threadCount();
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE(call);
    service->setMAllowedPeerId(kPeer);
    service->makePhoneCall(kPeer);
    ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeSession1On1CallReq) == static_cast<std::size_t>(call); }));
    media->held = true;
    joinAck(kPeer);
    ASSERT_GT(zorva::test::threadCount(), before) << "the media opens on a worker";
    media->release();
    mediaSettled();
    EXPECT_TRUE(service->mChannelJoinSuccessed());
    service->cleanUp();
    mediaSettled();
    EXPECT_EQ(media->calls().back(), "leave");
    EXPECT_EQ(zorva::test::threadCountSettledAt(before), before) << "an idle thread stayed after the call";
  }
}

TEST_F(PhoneCallServiceTest, TheSharedServiceIsTheInstalledOneElseOneMadeOnFirstUse) {
  PhoneCallService::setShared(service);
  EXPECT_EQ(PhoneCallService::sharePhoneCallService(), service);
  PhoneCallService::setShared(nullptr);

  ImBiz::setShared(biz);
  const auto made = PhoneCallService::sharePhoneCallService();
  ASSERT_TRUE(made);
  EXPECT_NE(made, service);
  EXPECT_EQ(PhoneCallService::sharePhoneCallService(), made) << "made once";
  EXPECT_EQ(PhoneCallService::installed(), made);
  made->waitForMediaWork();
  PhoneCallService::setShared(nullptr);
  ImBiz::setShared(nullptr);
}

// The service's answer to the call request stamps p1 and records a refused request as result 1,
// whatever callee it names; an answer that comes with no call is left for no one.
TEST_F(PhoneCallServiceTest, TheAnswerToTheCallRequestIsTakenWhateverCalleeItNames) {
  struct Case {
    const char* name;
    bool callExists;
    std::optional<std::uint32_t> callee;
    int result;
    std::int32_t p1, callResult;
  };
  const Case cases[] = {
      {"taken, our callee", true, kPeer, 0, 100, 0},
      {"refused, our callee", true, kPeer, 1, 100, PhoneCallService::kResultCallAckFailed},
      {"refused, another callee", true, kOther, 3, 100, PhoneCallService::kResultCallAckFailed},
      {"refused, no callee", true, std::nullopt, 2, 100, PhoneCallService::kResultCallAckFailed},
      {"refused, no call", false, kPeer, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service->resetStat();
    service->setMAllowedPeerId(c.callExists ? kPeer : 0);
    service->makePhoneCall(kPeer);
    clock->advance(100ms);
    pb::Session1On1CallAck ack;
    ack.set_result(static_cast<pb::Session1On1CallAck_Result>(c.result));
    if (c.callee) ack.set_calleeuid(*c.callee);
    push(pb::ZProto_TypeSession1On1CallAck, ack);
    EXPECT_EQ(service->getP1(), c.p1);
    EXPECT_EQ(service->mCallResult(), c.callResult);
    EXPECT_EQ(service->mAllowedPeerId(), c.callExists ? kPeer : 0) << "the call goes on waiting";
  }
}

TEST_F(PhoneCallServiceTest, RefusedCallEndsWithItsResultAndAnswersAboutOthersAreIgnored) {
  outgoingTo(kPeer);
  response(kOther, 1);  // about another callee
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(service->mAllowedPeerId(), kPeer);
  response(kPeer, 1);
  EXPECT_EQ(events, std::vector<int>{PhoneCallService::kRefused});
  EXPECT_EQ(service->mCallResult(), PhoneCallService::kResultRefused);
  EXPECT_EQ(service->mAllowedPeerId(), 0);
}

// An answer that carries no known response (none, or 2 on the wire) says nothing about the call:
// the dial goes on unstamped and unended, and the callee's real answer is still taken.
TEST_F(PhoneCallServiceTest, AnAnswerWithoutAKnownResponseLeavesTheDialGoingOn) {
  outgoingTo(kPeer);
  pb::Session1On1CallResponse none;
  none.set_calleeuid(kPeer);
  pb::Session1On1CallResponse outOfSet;
  ASSERT_TRUE(outOfSet.ParsePartialFromString(testing::fromHex("08 02 10 E9 07")));
  ASSERT_FALSE(outOfSet.has_response()) << "2 is kept aside";
  ASSERT_EQ(outOfSet.calleeuid(), static_cast<std::uint32_t>(kPeer));
  for (const auto* answer : {&none, &outOfSet}) {
    SCOPED_TRACE(answer == &none ? "no response" : "response 2");
    push(pb::ZProto_TypeSession1On1CallResponse, *answer);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(service->mAllowedPeerId(), kPeer) << "the call goes on";
    EXPECT_EQ(service->mCallResult(), 0);
    EXPECT_EQ(service->getP5(), -1) << "no answer was stamped";
  }
  response(kPeer, 0);
  EXPECT_EQ(events, std::vector<int>{PhoneCallService::kAccepted});
}

TEST_F(PhoneCallServiceTest, IncomingCallFromAnOldClientRingsRightAfterTheLocalJoin) {
  incoming(kPeer);  // no version
  EXPECT_EQ(service->mAllowedPeerId(), kPeer);
  EXPECT_TRUE(service->mIsIncomingCall());
  ASSERT_TRUE(service->mTimer());
  joinAck(std::nullopt);  // no peer id: taken for the current call
  mediaSettled();
  EXPECT_EQ(screens, (std::vector<std::pair<std::int32_t, bool>>{{kPeer, false}}));
  EXPECT_FALSE(service->mTimer()) << "the request's time-out stops once the call rings";

  service->acceptPhoneCall();
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeSession1On1IncomingCallAck) == 1; }));
  const auto answer = peer.received().back().session1on1incomingcallack();
  EXPECT_EQ(answer.response(), pb::Session1On1IncomingCallAck_Response_Response0);
  EXPECT_EQ(answer.calleruid(), static_cast<std::uint32_t>(kPeer));
}

TEST_F(PhoneCallServiceTest, IncomingCallOfANewClientWaitsForThePeersMediaLogin) {
  incoming(kPeer, 1);
  joinAck(kPeer);
  mediaSettled();
  EXPECT_TRUE(screens.empty());
  NotificationCenter::defaultCenter().post(PhoneCallService::kJoinMediaOk);
  settle();
  EXPECT_EQ(screens.size(), 1u);
  service->rejectPhoneCall();
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeSession1On1IncomingCallAck) == 1; }));
  EXPECT_EQ(peer.received().back().session1on1incomingcallack().response(),
            pb::Session1On1IncomingCallAck_Response_Response1);
}

TEST_F(PhoneCallServiceTest, UnansweredIncomingRequestIsDroppedAfterSixtySeconds) {
  incoming(kPeer, 1);
  clock->advance(59s);
  settle();
  EXPECT_EQ(service->mAllowedPeerId(), kPeer);
  clock->advance(1s);
  settle();
  EXPECT_EQ(service->mAllowedPeerId(), 0);
  EXPECT_FALSE(service->mTimer());
  mediaSettled();
  EXPECT_EQ(media->calls(), std::vector<std::string>{"leave"});
}

TEST_F(PhoneCallServiceTest, SecondCallerGetsBusyAndChangesNothing) {
  incoming(kPeer, 1);
  const auto timer = service->mTimer();
  incoming(kOther, 1);
  ASSERT_TRUE(runUntil([&] { return cancels().size() == 1; }));
  EXPECT_EQ(cancels()[0], (std::pair<std::uint32_t, int>{kOther, PhoneCallService::kCancelBusy}));
  EXPECT_EQ(service->mAllowedPeerId(), kPeer);
  EXPECT_EQ(service->mFriendUid(), kPeer);
  EXPECT_EQ(service->mTimer(), timer);
  EXPECT_FALSE(service->mCallingAgainst());
}

TEST_F(PhoneCallServiceTest, TwoUsersCallingEachOtherEndBusyWithOneMoreCancel) {
  outgoingTo(kPeer);
  incoming(kPeer, 1);  // the peer's own call crosses ours
  EXPECT_TRUE(service->mCallingAgainst());
  EXPECT_FALSE(service->mIsIncomingCall());
  peerEvent(kPeer, 4);  // the service reports the peer busy
  ASSERT_TRUE(runUntil([&] { return cancels().size() == 2; }));
  EXPECT_EQ(cancels()[0], (std::pair<std::uint32_t, int>{kPeer, 2}));
  EXPECT_EQ(cancels()[1], (std::pair<std::uint32_t, int>{kPeer, 2}));
  EXPECT_EQ(events, std::vector<int>{PhoneCallService::kBusy});
  EXPECT_EQ(service->mAllowedPeerId(), 0);
}

TEST_F(PhoneCallServiceTest, PeerEventsMapToCallEventsOnlyForTheAllowedPeer) {
  struct Case {
    int event;
    int posted;  // 0: nothing
  };
  for (const Case c : {Case{1, 3}, Case{2, 4}, Case{3, 5}, Case{4, 6}}) {
    events.clear();
    service->setMAllowedPeerId(kPeer);
    peerEvent(kOther, c.event);
    EXPECT_TRUE(events.empty()) << "event " << c.event << " about another user";
    EXPECT_EQ(service->mAllowedPeerId(), kPeer);
    peerEvent(kPeer, c.event);
    EXPECT_EQ(events, std::vector<int>{c.posted}) << "event " << c.event;
    EXPECT_EQ(service->mAllowedPeerId(), 0);
  }
}

// An in-call event the service does not name (none, 0, 5: read as no event) says nothing about the
// call: it goes on with its media and state, and the screen hears nothing. A named one still ends it.
TEST_F(PhoneCallServiceTest, AnEventTheServiceDoesNotNameLeavesTheCallRunning) {
  incoming(kPeer, 1);
  joinAck(kPeer);
  mediaSettled();
  NotificationCenter::defaultCenter().post(PhoneCallService::kJoinMediaOk);
  settle();
  ASSERT_EQ(screens.size(), 1u);
  const std::vector<std::string> opened{"off", "open 77/78 x1 with 1001"};
  ASSERT_EQ(media->calls(), opened);
  for (const char* bytes : {"10 E9 07", "08 00 10 E9 07", "08 05 10 E9 07"}) {
    SCOPED_TRACE(bytes);
    auto notice = MessageCodec::parse<pb::Session1On1Event>(testing::fromHex(bytes));
    ASSERT_TRUE(notice.ok());
    ASSERT_FALSE(notice.value().has_event());
    push(pb::ZProto_TypeSession1On1Event, notice.value());
    mediaSettled();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(service->mAllowedPeerId(), kPeer);
    EXPECT_TRUE(service->mChannelJoinSuccessed());
    EXPECT_EQ(media->calls(), opened) << "the call's media stays";
  }
  peerEvent(kPeer, 2);
  EXPECT_EQ(events, std::vector<int>{PhoneCallService::kPeerHungUp});
  EXPECT_EQ(service->mAllowedPeerId(), 0);
  mediaSettled();
  EXPECT_EQ(media->calls().back(), "leave");
}

TEST_F(PhoneCallServiceTest, JoinAnswersForAnotherPeerOrWithoutACallOpenNoMedia) {
  joinAck(std::nullopt);  // no call at all
  incoming(kPeer, 1);
  joinAck(kOther);  // a media channel for somebody else
  mediaSettled();
  EXPECT_TRUE(media->calls().empty());
  EXPECT_EQ(service->current1On1ChannelInfo()->topSid(), 0);
}

TEST_F(PhoneCallServiceTest, FailedJoinCancelsAnIncomingCallAndTellsTheScreenOfAnOutgoingOne) {
  media->openResult = -1;
  incoming(kPeer, 1);
  joinAck(kPeer);
  mediaSettled();
  ASSERT_TRUE(runUntil([&] { return cancels().size() == 1; }));
  EXPECT_EQ(cancels()[0], (std::pair<std::uint32_t, int>{kPeer, PhoneCallService::kCancelMediaFailed}));
  EXPECT_EQ(service->mAllowedPeerId(), 0);
  EXPECT_EQ(joinFailed, 0);
  EXPECT_EQ(events, std::vector<int>{PhoneCallService::kMediaFailed}) << "a ringing screen ends with the call";

  outgoingTo(kPeer);
  joinAck(kPeer, 2);  // the service could not allocate the channel
  EXPECT_EQ(service->mCallResult(), PhoneCallService::kResultJoinAck2);
  EXPECT_EQ(joinFailed, 1);
  EXPECT_EQ(service->mAllowedPeerId(), kPeer) << "the screen ends an outgoing call";
}

TEST_F(PhoneCallServiceTest, LinkLossEndsTheCall) {
  incoming(kPeer, 1);
  biz->eventNotifyWithNumber(10008);
  settle();
  EXPECT_EQ(service->mAllowedPeerId(), 0);
  EXPECT_FALSE(service->mTimer());
}

TEST(PhoneCallServiceValues, MilliSecondsFromSeconds) {
  struct Case {
    double seconds;
    std::int32_t ms;
  };
  for (const Case c : {Case{0, 0}, Case{1.2345, 1234}, Case{0.0009, 0}, Case{-0.001, -1}, Case{1e12, 2147483647}}) {
    EXPECT_EQ(PhoneCallService::getMilliSecondsFromSecond(c.seconds), c.ms) << c.seconds;
  }
}

}  // namespace
}  // namespace zorva::channel

namespace zorva::channel {
namespace {

// The embedded world's calls with the call service: its users answer, talk and hang up, and one of
// them calls once after the login.
class CallWorldTest : public testing::PeerBizTest {
 protected:
  CallWorldTest() {
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, IncomingServices{}));
    servicepeer::ChannelWorld::Options channelOptions;
    channelOptions.proxies = {{"127.0.0.1", {4000}, {4001}}};
    channelOptions.acceptCalls = false;
    channels = std::make_unique<servicepeer::ChannelWorld>(&peer, channelOptions);
    servicepeer::CallWorld::Options options;
    options.answerAfter = std::chrono::seconds(0);
    options.hangUpAfter = std::chrono::seconds(0);
    options.ringAfterLogin = std::chrono::seconds(0);
    world = std::make_unique<servicepeer::CallWorld>(peer, *channels, options);
    PhoneCallService::Parts parts;
    parts.biz = biz;
    parts.media = media;
    parts.openCallScreen = [this](std::int32_t uid, bool dial) { screens.emplace_back(uid, dial); };
    service = PhoneCallService::create(std::move(parts));
    token = NotificationCenter::defaultCenter().addObserver(this, PhoneCallService::kServiceEvent, nullptr,
                                                            [this](const Notification& n) {
                                                              events.push_back(n.userInfo.get<int>());
                                                            });
  }
  ~CallWorldTest() override {
    NotificationCenter::defaultCenter().removeObserverToken(token);
    service->waitForMediaWork();
    service.reset();
    settle();
    world.reset();
    channels.reset();
    biz->setIncomingHandler(nullptr);
  }

  std::shared_ptr<FakeCallMedia> media = std::make_shared<FakeCallMedia>();
  std::unique_ptr<servicepeer::ChannelWorld> channels;
  std::unique_ptr<servicepeer::CallWorld> world;
  std::shared_ptr<PhoneCallService> service;
  std::vector<std::pair<std::int32_t, bool>> screens;
  std::vector<int> events;
  std::uint64_t token = 0;
};

TEST_F(CallWorldTest, AUserCallsOnceAfterTheLoginAndTheCalledUsersAnswerAndHangUp) {
  biz->login("alice", std::string("secret"));
  ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess; }));
  // The world's caller rings: the call service takes the request and opens the call's media.
  ASSERT_TRUE(runUntil([&] {
    service->waitForMediaWork();
    return !screens.empty();
  }));
  EXPECT_EQ(screens[0], (std::pair<std::int32_t, bool>{1001, false}));
  EXPECT_EQ(service->mTargetClientVersion(), 0) << "an old client: the screen rings at once";
  service->acceptPhoneCall();
  ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<int>{PhoneCallService::kPeerHungUp});
  EXPECT_EQ(service->mAllowedPeerId(), 0);
  EXPECT_EQ(world->hungUp(), 1);

  // Calling a user of the world: it answers, then hangs up.
  events.clear();
  service->setMAllowedPeerId(1002);
  service->makePhoneCall(1002);
  ASSERT_TRUE(runUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events, (std::vector<int>{PhoneCallService::kAccepted, PhoneCallService::kPeerHungUp}));
  EXPECT_EQ(world->answered(), 1);
  service->waitForMediaWork();
  EXPECT_EQ(media->calls().back(), "leave");
}

}  // namespace
}  // namespace zorva::channel
