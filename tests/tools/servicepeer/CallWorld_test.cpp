// The embedded world's user heard in a one-to-one call, on the peer's manual clock, with the
// messaging core placing, taking and ending the calls: a called user says it is there while the
// call rings; the user speaks (and reports its round trip) from the moment the call is taken, and
// is silent once the call has ended, however it ends.
#include "tools/servicepeer/CallWorld.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/service/support/PeerBizFixture.h"

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;

struct Said {
  std::string what;  // "present", "accepted", "round trip" or "speech"
  std::uint32_t uid = 0, ssid = 0, packet = 0;
};

// The service peer on a manual clock with the channel and call worlds, the world's voice recorded,
// and the messaging core logged in at it.
class VoiceWorld {
 public:
  static constexpr std::chrono::milliseconds kAnswerAfter{400}, kRenewAfter{1000}, kHangUpAfter{2000};

  // The world's caller rings right after the login when `ringIn`; the called users answer the
  // client's calls as `answers` says.
  explicit VoiceWorld(bool ringIn, std::vector<CallWorld::Answer> answers = {}) {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    port = peer.listen("127.0.0.1", 0);
    ChannelWorld::Options channelOptions;
    channelOptions.proxies = {{"127.0.0.1", {4000}, {4001}}};
    channelOptions.acceptCalls = false;
    channels = std::make_unique<ChannelWorld>(&peer, channelOptions);
    CallWorld::Options options;
    options.answerAfter = kAnswerAfter;
    options.hangUpAfter = kHangUpAfter;
    options.renewMediaAfter = kRenewAfter;
    if (ringIn) options.ringAfterLogin = 0s;
    options.answers = std::move(answers);
    options.voice.speak = [this](std::uint32_t uid, std::uint32_t ssid, std::uint32_t packet) {
      record({"speech", uid, ssid, packet});
    };
    options.voice.signal = [this](std::uint32_t uid, std::uint32_t ssid, WorldVoice::Signal signal) {
      record({signal == WorldVoice::Signal::present    ? "present"
              : signal == WorldVoice::Signal::accepted ? "accepted"
                                                       : "round trip",
              uid, ssid, 0});
    };
    world = std::make_unique<CallWorld>(peer, *channels, options);
    peer.addSentHandler(pb::ZProto_TypeSession1On1MediaInfoChanged, this, [this](const pb::ZProto& envelope, SessionId) {
      std::lock_guard lock(mutex);
      renewals.push_back(envelope.session1on1mediainfochanged());
    });
    biz = std::make_shared<ImBiz>(loop);
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, IncomingServices{}));
    biz->addProtocolListener(heard, {pb::ZProto_TypeSession1On1CallResponse, pb::ZProto_TypeSession1On1Event});
    bridge = testing::bridgeToPeer(*biz, port);
    biz->login("alice", std::string("secret"));
    loggedIn = loop.runUntil([&] { return biz->state.loginedSuccess; }, 5s);
  }
  ~VoiceWorld() {
    biz->removeListener(heard.get());
    peer.removeHandlers(this);
    testing::logOutAndRelease(loop, biz, bridge);
    world.reset();
    channels.reset();
  }

  std::vector<Said> said() {
    std::lock_guard lock(mutex);
    return log;
  }
  std::vector<pb::Session1On1MediaInfoChanged> renewalsSent() {
    std::lock_guard lock(mutex);
    return renewals;
  }
  // The peer has taken in `count` envelopes of the uri (and run the world's handlers for them).
  bool peerGot(int uri, std::size_t count) {
    const bool got = loop.runUntil([&] { return peer.receivedCount(uri) >= count; }, 5s);
    peer.settle();
    return got;
  }
  // Moves the peer's clock in steps of the speech's packet period.
  void pass(std::chrono::milliseconds time) {
    for (auto left = time; left > 0ms; left -= WorldVoice::kPacketPeriod) {
      clock->advance(WorldVoice::kPacketPeriod);
      peer.settle();
    }
  }

  // The call answers and events the client's messaging core handed its listeners, by uri.
  struct Heard : ImBizNotificationToUIDelegate {
    void BizNotificationToUI(std::int32_t, std::int32_t uri, const BizDataArray& data) override {
      if (data.empty()) return;
      if (const auto* r = std::any_cast<pb::Session1On1CallResponse>(&data.front())) responses.push_back(*r);
      if (const auto* e = std::any_cast<pb::Session1On1Event>(&data.front())) events.push_back(*e);
      (void)uri;
    }
    std::vector<pb::Session1On1CallResponse> responses;
    std::vector<pb::Session1On1Event> events;
  };
  std::shared_ptr<Heard> heard = std::make_shared<Heard>();

  testing::TestStore store;
  // The client's loop and the peer run on clocks of their own: the peer's moves only when the test moves it.
  RunLoop loop{std::make_shared<ManualClock>()};
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  ServicePeer peer{clock};
  BuddyResponder responder{peer, {1001, 1002}};
  std::uint16_t port = 0;
  std::unique_ptr<ChannelWorld> channels;
  std::unique_ptr<CallWorld> world;
  std::shared_ptr<ImBiz> biz;
  std::shared_ptr<ImBizNetBridge> bridge;
  bool loggedIn = false;

 private:
  void record(Said said) {
    std::lock_guard lock(mutex);
    log.push_back(std::move(said));
  }
  std::mutex mutex;
  std::vector<Said> log;
  std::vector<pb::Session1On1MediaInfoChanged> renewals;
};

// A few seconds into a taken call the service hands its media servers out again: the proxies of the
// call's join answer, as a renewal; a call that ended before that time gets none.
TEST(CallWorldMedia, ATakenCallHasItsMediaServersRenewedOnceUnlessItEndedBefore) {
  struct Case {
    const char* name;
    bool incoming;
    bool cancelFirst;  // the client ends the call before the renewal falls due
  };
  for (const auto& c : {Case{"the client's call to 1002", false, false}, Case{"the world's call the client took", true, false},
                        Case{"a call the client ended first", false, true}}) {
    SCOPED_TRACE(c.name);
    VoiceWorld w(c.incoming);
    ASSERT_TRUE(w.loggedIn);
    const std::uint32_t user = c.incoming ? 1001 : 1002;
    if (c.incoming) {
      w.pass(WorldVoice::kPacketPeriod);
      w.biz->acceptIncomingCall(true, 1001);
      ASSERT_TRUE(w.peerGot(pb::ZProto_TypeSession1On1IncomingCallAck, 1));
    } else {
      w.biz->Session1On1CallReq(1002);
      ASSERT_TRUE(w.peerGot(pb::ZProto_TypeSession1On1CallReq, 1));
      w.pass(VoiceWorld::kAnswerAfter);
    }
    if (c.cancelFirst) {
      w.biz->Session1On1CancelReq(user, 0);
      ASSERT_TRUE(w.peerGot(pb::ZProto_TypeSession1On1CancelReq, 1));
    }
    w.pass(VoiceWorld::kRenewAfter - WorldVoice::kPacketPeriod);
    EXPECT_TRUE(w.renewalsSent().empty()) << "not before its time";
    w.pass(2 * WorldVoice::kPacketPeriod);
    const auto renewals = w.renewalsSent();
    if (c.cancelFirst) {
      EXPECT_TRUE(renewals.empty());
      EXPECT_FALSE(w.peer.did("renewed"));
      continue;
    }
    ASSERT_EQ(renewals.size(), 1u);
    EXPECT_EQ(renewals[0].type(), pb::Session1On1MediaInfoChanged_Type_Type0) << "a renewal";
    EXPECT_TRUE(renewals[0].has_timestamp());
    ASSERT_EQ(renewals[0].mediaserverlist_size(), 1);
    ASSERT_EQ(renewals[0].mediaserverlist(0).tcpports().port_size(), 1);
    EXPECT_EQ(renewals[0].mediaserverlist(0).tcpports().port(0), 4000u) << "the proxy of the call's join answer";
    EXPECT_TRUE(w.peer.did("media servers of the call with " + std::to_string(user) + " renewed (1 proxies)"));
  }
}

TEST(CallWorldVoice, TheUserIsPresentWhileRingingSpeaksOnceTakenAndIsSilentAfterTheEnd) {
  struct Case {
    const char* name;
    bool incoming;  // the world's user calls; else the client calls 1002
    // Ends the call at once (none: the world hangs up when its time comes).
    std::function<void(VoiceWorld&)> end;
    bool taken = true;
  };
  const std::vector<Case> cases = {
      {"the world hangs up its answered call", false, nullptr},
      {"the client cancels the answered call", false,
       [](VoiceWorld& w) {
         w.biz->Session1On1CancelReq(1002, 0);
         EXPECT_TRUE(w.peerGot(pb::ZProto_TypeSession1On1CancelReq, 1));
       }},
      {"the client's link closes", false,
       [](VoiceWorld& w) {
         w.peer.closeAll();
         w.peer.settle();
       }},
      {"the world hangs up the call the client took", true, nullptr},
      {"the client refuses the world's call", true, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceWorld w(c.incoming);
    ASSERT_TRUE(w.loggedIn);
    const std::uint32_t user = c.incoming ? 1001 : 1002;
    if (c.incoming) {
      w.pass(WorldVoice::kPacketPeriod);  // the ring falls due
    } else {
      w.biz->Session1On1CallReq(1002);
      ASSERT_TRUE(w.peerGot(pb::ZProto_TypeSession1On1CallReq, 1));
    }
    w.pass(3 * WorldVoice::kPacketPeriod);
    const auto ringing = w.said();
    // The world's caller stands for an old client, which does not say it is there.
    if (c.incoming) {
      EXPECT_TRUE(ringing.empty());
    } else {
      EXPECT_GE(ringing.size(), 3u);
    }
    for (const auto& s : ringing) {
      EXPECT_EQ(s.what, "present");
      EXPECT_EQ(s.uid, user);
      EXPECT_EQ(s.ssid, ChannelWorld::kFirstCallChannel) << "the call's media channel";
    }
    if (c.incoming) {
      w.biz->acceptIncomingCall(c.taken, 1001);
      ASSERT_TRUE(w.peerGot(pb::ZProto_TypeSession1On1IncomingCallAck, 1));
    } else {
      w.pass(VoiceWorld::kAnswerAfter);
    }
    w.pass(5 * WorldVoice::kPacketPeriod);
    const auto talking = w.said();
    std::vector<std::uint32_t> packets;
    bool accepted = false;
    int roundTrips = 0;
    for (std::size_t i = ringing.size(); i < talking.size(); ++i) {
      EXPECT_EQ(talking[i].uid, user);
      EXPECT_EQ(talking[i].ssid, ChannelWorld::kFirstCallChannel);
      if (talking[i].what == "accepted") {
        EXPECT_TRUE(packets.empty()) << "the call is taken before the first word";
        accepted = true;
      }
      if (talking[i].what == "speech") packets.push_back(talking[i].packet);
      if (talking[i].what == "round trip") {
        EXPECT_TRUE(accepted) << "a round trip is reported once the call is taken";
        ++roundTrips;
      }
    }
    EXPECT_EQ(accepted, c.taken);
    EXPECT_EQ(roundTrips, c.taken ? 1 : 0) << "reported when the call is taken, then every few seconds";
    if (c.taken) {
      ASSERT_GE(packets.size(), 4u);
      for (std::size_t i = 0; i < packets.size(); ++i) EXPECT_EQ(packets[i], i) << "the speech from its start";
    } else {
      EXPECT_TRUE(packets.empty());
    }
    if (c.end) {
      c.end(w);
      w.pass(WorldVoice::kPacketPeriod);
    } else {
      w.pass(VoiceWorld::kHangUpAfter);
    }
    const auto ended = w.said().size();
    w.pass(1s);
    EXPECT_EQ(w.said().size(), ended) << "nothing once the call has ended";
    if (!c.end && c.taken) {
      EXPECT_EQ(w.world->hungUp(), 1);
    }
  }
}

TEST(CallWorldAnswers, ReadFromTheirTextInOrderLeavingOutWhatCannotBeRead) {
  using Kind = CallWorld::Answer::Kind;
  EXPECT_TRUE(CallWorld::answersFromText(nullptr).empty());
  EXPECT_TRUE(CallWorld::answersFromText("").empty());
  const auto answers = CallWorld::answersFromText("refuse,busy,take@8,nonsense,away,take@x,take@0,take");
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[0].kind, Kind::refuse);
  EXPECT_EQ(answers[1].kind, Kind::busy);
  EXPECT_EQ(answers[2].kind, Kind::take);
  EXPECT_EQ(answers[2].talk, std::chrono::milliseconds(8000));
  EXPECT_EQ(answers[3].kind, Kind::away);
  EXPECT_EQ(answers[4].kind, Kind::take);
  EXPECT_FALSE(answers[4].talk.has_value());
}

TEST(CallWorldAnswers, EachCallIsAnsweredAsScriptedThenTakenAsUsual) {
  using Kind = CallWorld::Answer::Kind;
  VoiceWorld w(false, {{Kind::refuse, {}}, {Kind::busy, {}}, {Kind::away, {}}, {Kind::take, 1s}});
  ASSERT_TRUE(w.loggedIn);
  struct Step {
    const char* deed;
    bool response;          // a call response, else an event
    int value;              // the response, or the event
    bool talks = false;     // the user speaks once the answer falls due
  };
  const Step steps[] = {{"call to 1002 refused", true, 1, false},
                        {"call to 1002 busy", false, 4, false},
                        {"call to 1002 out of service", false, 3, false},
                        {"call to 1002 taken", true, 0, true},
                        {"call to 1002 taken", true, 0, true}};
  std::size_t requests = 0, responses = 0, events = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.deed);
    const auto saidBefore = w.said().size();
    w.biz->Session1On1CallReq(1002);
    ASSERT_TRUE(w.peerGot(pb::ZProto_TypeSession1On1CallReq, ++requests));
    w.pass(VoiceWorld::kAnswerAfter);
    ASSERT_TRUE(w.loop.runUntil([&] { return w.heard->responses.size() + w.heard->events.size() > responses + events; }, 5s));
    EXPECT_TRUE(w.peer.did(step.deed));
    if (step.response) {
      ASSERT_EQ(w.heard->responses.size(), ++responses);
      EXPECT_EQ(static_cast<int>(w.heard->responses.back().response()), step.value);
      EXPECT_EQ(w.heard->responses.back().calleeuid(), 1002u);
    } else {
      ASSERT_EQ(w.heard->events.size(), ++events);
      EXPECT_EQ(static_cast<int>(w.heard->events.back().event()), step.value);
      EXPECT_EQ(w.heard->events.back().peeruid(), 1002u);
    }
    w.pass(3 * WorldVoice::kPacketPeriod);
    bool spoke = false;
    const auto said = w.said();
    for (std::size_t i = saidBefore; i < said.size(); ++i) spoke = spoke || said[i].what == "speech";
    EXPECT_EQ(spoke, step.talks) << "a call not taken is not spoken in";
    if (step.talks) {
      // The scripted talk is one second; the usual one is longer than the test waits.
      w.pass(1s);
      if (&step == &steps[3]) {
        EXPECT_EQ(w.world->hungUp(), 1) << "hung up after the scripted talk";
        ASSERT_TRUE(w.loop.runUntil([&] { return w.heard->events.size() > events; }, 5s));
        EXPECT_EQ(static_cast<int>(w.heard->events.back().event()), 2) << "the user hung up";
        ++events;
      } else {
        w.biz->Session1On1CancelReq(1002, 0);
        ASSERT_TRUE(w.peerGot(pb::ZProto_TypeSession1On1CancelReq, 1));
        EXPECT_EQ(w.world->hungUp(), 1) << "the usual call talks longer";
      }
    }
  }
}

}  // namespace
}  // namespace zorva::servicepeer
