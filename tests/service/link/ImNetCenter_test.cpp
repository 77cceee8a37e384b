#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/net/Reachability.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/ProtocolLog.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/recordings/ZSoc.pb.h"
#include "protocol/recordings/ZSocCodec.h"
#include "service/link/ImNetCenter.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva {
namespace {

using servicepeer::PeerBehaviour;
using servicepeer::ServicePeer;
using namespace std::chrono_literals;

class FakeBiz : public ImBizLink {
 public:
  void ProtocolPakArrived(std::shared_ptr<pb::ZProto> envelope) override { uris.push_back(envelope->uri()); }
  // The decoded envelope's context, which names it here.
  void SocProtocolPakArrived(pb::ZSoc&& envelope) override { socs.push_back(envelope.context()); }
  void eventNotify(int code) override { events.push_back(code); }
  bool holdReading(std::function<void()> resume) override {
    if (!holdsReading) return false;
    resumes.push_back(std::move(resume));
    return true;
  }
  bool holdsReading = false;
  std::vector<std::function<void()>> resumes;
  ImBizLinkState& linkState() override { return state; }
  bool getAutoLogin() const override { return autoLogin; }
  void setAutoRelogin(bool on) override { autoLogin = on; }
  bool IsNetworkAvailiable() const override { return network; }
  void logout() override {
    ++logouts;
    if (centre) centre->Logout();
  }
  int currentNetType() const override { return 1; }
  void uploadFailureReport(const std::string& report) override { failureReports.push_back(report); }
  // The statistic carries the login's last error as it stands when it is sent.
  void sendLoginStatistic() override {
    ++loginStatistics;
    reportedLoginErrors.push_back(state.last_login_error);
  }
  void startBackgroundDaemon() override { ++daemonStarts; }
  std::string toLoginReq(const std::string& name, const std::string& password, bool ignore) override {
    ignoreFlags.push_back(ignore);
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeLoginReq);
    envelope.mutable_loginreq()->set_name(name);
    envelope.mutable_loginreq()->set_password(password);
    envelope.mutable_loginreq()->set_imei("02:00:00:00:00:01");
    return ZProtoCodec::serialize(envelope);
  }
  std::string toGuestLoginReq() override {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeGuestLoginReq);
    envelope.mutable_guestloginreq()->set_imei("02:00:00:00:00:01");
    return ZProtoCodec::serialize(envelope);
  }
  std::string toAccountRequest(AccountOperation) override { return toGuestLoginReq(); }

  ImNetCenter* centre = nullptr;
  ImBizLinkState state;
  bool autoLogin = true;
  bool network = true;
  int logouts = 0, loginStatistics = 0, daemonStarts = 0;
  std::vector<int> uris, events, reportedLoginErrors;
  std::vector<std::string> socs, failureReports;
  std::vector<bool> ignoreFlags;
};

class NoDns : public HostResolver {
 public:
  std::optional<std::vector<std::string>> resolve(const std::string&) override { return std::nullopt; }
};

class ImNetCenterTest : public ::testing::Test {
 protected:
  void start(PeerBehaviour behaviour = {}) {
    port = peer.listen("127.0.0.1", 0, behaviour);
    LinkSettings settings;
    settings.useGateway = false;
    settings.fallbackList1 = {"127.0.0.1"};
    settings.fallbackList2.clear();
    settings.portBase = port;
    settings.portCount = 1;
    centre = std::make_unique<ImNetCenter>(loop, biz, settings, std::make_shared<NoDns>(), nullptr, [] { return 0u; });
    biz.centre = centre.get();
  }
  bool runUntil(const std::function<bool()>& predicate) { return loop.runUntil(predicate, 5s); }
  void settle() { loop.runUntil([] { return false; }, 50ms); }
  std::size_t count(const std::vector<int>& list, int value) { return static_cast<std::size_t>(std::count(list.begin(), list.end(), value)); }
  std::string firstWatchedRequest();
  bool loggedInAsGuest() {
    centre->loginAs("guest", std::nullopt);
    return runUntil([&] { return count(biz.uris, pb::ZProto_TypeGuestLoginAck) == 1; });
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  ServicePeer peer;
  std::uint16_t port = 0;
  FakeBiz biz;
  std::unique_ptr<ImNetCenter> centre;
};

TEST_F(ImNetCenterTest, GuestLoginEndToEnd) {
  start();
  ASSERT_TRUE(loggedInAsGuest());
  EXPECT_TRUE(biz.state.is_guest);
  EXPECT_FALSE(centre->loginWatchdogRunning());
  EXPECT_TRUE(centre->heartBeatRunning());
  EXPECT_EQ(centre->getFrontIp(), "127.0.0.1");
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeGuestLoginReq), 1u);
}

// A service whose key-exchange reply carries no usable key fails the login with error 13: the
// selection ends without a link, and the failure's statistic reports that error.
TEST_F(ImNetCenterTest, AKeyExchangeReplyWithoutAUsableKeyFailsTheLoginWithError13) {
  PeerBehaviour behaviour;
  behaviour.keyFault = PeerBehaviour::KeyFault::Missing;
  start(behaviour);
  centre->loginAs("guest", std::nullopt);
  ASSERT_TRUE(runUntil([&] { return count(biz.events, NetEvent::kSelectionFailed) == 1; }));
  EXPECT_EQ(biz.state.last_login_error, 13);
  EXPECT_EQ(biz.reportedLoginErrors, std::vector<int>{13});
  EXPECT_EQ(biz.failureReports.size(), 1u);
  // The link was dropped before any login went out.
  EXPECT_FALSE(centre->imTcp());
  EXPECT_EQ(centre->loginMgr()->racingLinks(), 0u);
  EXPECT_GE(peer.receivedCount(pb::ZProto_TypeExchangeKeyReq), 1u);
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeGuestLoginReq), 0u);
}

TEST_F(ImNetCenterTest, LoginRequestsSkipTheBuddyListWithinFiveMinutesOfASuccess) {
  start();
  centre->loginAs("10001", std::string("secret"));
  ASSERT_TRUE(runUntil([&] { return count(biz.uris, pb::ZProto_TypeLoginAck) == 1; }));
  EXPECT_FALSE(biz.state.is_guest);
  clock->advance(299s);
  centre->loginAs("10001", std::string("secret"));
  ASSERT_TRUE(runUntil([&] { return count(biz.uris, pb::ZProto_TypeLoginAck) == 2; }));
  clock->advance(300s);
  centre->loginAs("10001", std::string("secret"));
  ASSERT_TRUE(runUntil([&] { return count(biz.uris, pb::ZProto_TypeLoginAck) == 3; }));
  EXPECT_EQ(biz.ignoreFlags, (std::vector<bool>{false, true, false}));
}

TEST_F(ImNetCenterTest, HeartbeatChallengeIsAnsweredAfterTheFastResponse) {
  start();
  ASSERT_TRUE(loggedInAsGuest());
  peer.sendHeartbeatRequest(std::string("abc"), true);
  ASSERT_TRUE(runUntil([&] { return peer.verifiedAnswers() == 1; }));
  peer.sendHeartbeatRequest(std::nullopt, false);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeHeartBeatAck) == 2; }));
  EXPECT_EQ(peer.wrongAnswers(), 0);
  const auto received = peer.received();
  std::vector<int> tail;
  for (const auto& envelope : received) {
    if (envelope.uri() == pb::ZProto_TypeFastResponse || envelope.uri() == pb::ZProto_TypeHeartBeatAck) tail.push_back(envelope.uri());
  }
  EXPECT_EQ(tail, (std::vector<int>{pb::ZProto_TypeFastResponse, pb::ZProto_TypeHeartBeatAck, pb::ZProto_TypeHeartBeatAck}));
  EXPECT_FALSE(received.back().heartbeatack().has_response());
  // Heartbeat requests are not handed on to the messaging core.
  EXPECT_EQ(count(biz.uris, pb::ZProto_TypeHeartBeatReq), 0u);
}

// A kind that is not accepted without its required fields is dropped whole on the link, its line
// naming the missing field: nothing is handed on and nothing answered, not even the fast response it
// asks for. Kinds that take incomplete messages pass, and so does the complete envelope after them.
TEST_F(ImNetCenterTest, AnIncompleteEnvelopeOfARefusingKindIsDroppedWithTheFieldNamed) {
  test::TempDir dir;
  test::LogTrap trap(dir / "log");
  start();
  ASSERT_TRUE(loggedInAsGuest());
  const auto withFastResponse = [](pb::ZProto envelope) {
    envelope.set_needfastresponse(true);
    envelope.mutable_fastresponse();
    return envelope;
  };
  pb::ZProto turn;
  turn.set_uri(pb::ZProto_TypeSessionMicqueueTurn);
  turn.mutable_sessionmicqueueturn()->set_channelid(5);
  turn.mutable_sessionmicqueueturn()->set_time(60);
  peer.sendEnvelope(withFastResponse(turn));
  pb::ZProto message;
  message.set_uri(pb::ZProto_TypeImMsgReceivedReq);
  message.mutable_immsgreceivedreq()->add_msglist()->mutable_id()->set_peerid(1001);
  peer.sendEnvelope(message);
  pb::ZProto detail;
  detail.set_uri(pb::ZProto_TypeSubsessionDetailAck);
  detail.mutable_subsessiondetailack();
  peer.sendEnvelope(detail);
  turn.mutable_sessionmicqueueturn()->set_uid(7);
  peer.sendEnvelope(withFastResponse(turn));
  ASSERT_TRUE(runUntil([&] {
    return count(biz.uris, pb::ZProto_TypeSessionMicqueueTurn) == 1 && peer.receivedCount(pb::ZProto_TypeFastResponse) == 1;
  }));
  EXPECT_EQ(count(biz.uris, pb::ZProto_TypeImMsgReceivedReq), 0u);
  EXPECT_EQ(count(biz.uris, pb::ZProto_TypeSubsessionDetailAck), 1u);
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeFastResponse), 1u) << "only the complete envelope is answered";
  const auto logged = trap.everything();
  for (const char* field : {"sessionMicqueueTurn.uid", "imMsgReceivedReq.msgList[0].id.msgId"}) {
    EXPECT_NE(logged.find(std::string("[SERVICE:WARNING] exception in ImNetCenter::doProtobufPakHandler:. "
                                      "reason=missing required field ") + field),
              std::string::npos)
        << logged;
  }
}

// A messaging core far behind holds the link back: what the service sends meanwhile stays unread
// (its heartbeat goes unanswered) until the core resumes the link, which then reads it all.
TEST_F(ImNetCenterTest, ALinkHeldBackByTheCoreReadsOnOnlyOnceResumed) {
  start();
  ASSERT_TRUE(loggedInAsGuest());
  biz.holdsReading = true;
  pb::ZProto detail;
  detail.set_uri(pb::ZProto_TypeSubsessionDetailAck);
  detail.mutable_subsessiondetailack();
  peer.sendEnvelope(detail);
  ASSERT_TRUE(runUntil([&] { return count(biz.uris, pb::ZProto_TypeSubsessionDetailAck) == 1 && !biz.resumes.empty(); }));
  biz.holdsReading = false;

  pb::ZProto heartbeat;
  heartbeat.set_uri(pb::ZProto_TypeHeartBeatReq);
  heartbeat.mutable_heartbeatreq();
  peer.sendEnvelope(heartbeat);
  peer.sendEnvelope(detail);
  settle();
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeHeartBeatAck), 0u) << "the link read while held back";
  EXPECT_EQ(count(biz.uris, pb::ZProto_TypeSubsessionDetailAck), 1u);

  ASSERT_EQ(biz.resumes.size(), 1u);
  biz.resumes.front()();
  ASSERT_TRUE(runUntil([&] {
    return count(biz.uris, pb::ZProto_TypeSubsessionDetailAck) == 2 && peer.receivedCount(pb::ZProto_TypeHeartBeatAck) == 1;
  }));
  EXPECT_EQ(biz.resumes.size(), 1u) << "the core let the link read on";
}

// An envelope is dropped whole when any message of a refusing kind that it carries is incomplete,
// not only the one of its own kind: a complete queue notice that carries a hold without its time
// reaches no handler. The same notice without the hold, and one of a kind taken as it comes that
// carries a complete hold, pass.
TEST_F(ImNetCenterTest, AnEnvelopeCarryingAnIncompleteMessageBesideItsOwnIsDropped) {
  test::TempDir dir;
  test::LogTrap trap(dir / "log");
  start();
  ASSERT_TRUE(loggedInAsGuest());
  const auto before = biz.uris.size();
  pb::ZProto queue;
  queue.set_uri(pb::ZProto_TypeSessionMicqueueNotify);
  queue.mutable_sessionmicqueuelistnotify()->set_channelid(300);
  auto* info = queue.mutable_sessionmicqueuelistnotify()->mutable_micqueueinfo();
  info->set_ismute(false);
  info->set_isdisable(false);
  info->set_spendtime(0);
  info->set_totaltime(120);
  info->add_uids(1001);
  pb::ZProto withHold = queue;
  withHold.mutable_sessionmicqueuemute()->set_channelid(300);
  withHold.mutable_sessionmicqueuemute()->set_uid(1001);
  withHold.mutable_sessionmicqueuemute()->set_ismute(true);
  peer.sendEnvelope(withHold);
  pb::ZProto detail;
  detail.set_uri(pb::ZProto_TypeSubsessionDetailAck);
  *detail.mutable_sessionmicqueuemute() = withHold.sessionmicqueuemute();
  detail.mutable_sessionmicqueuemute()->set_time(0);
  peer.sendEnvelope(detail);
  peer.sendEnvelope(queue);
  // The queue notices and detail answers handed on since the login, in order; the notice comes last
  // after the detail answer once all three envelopes have been read.
  const auto handedOn = [&] {
    std::vector<int> uris;
    for (auto i = before; i < biz.uris.size(); ++i) {
      const int uri = biz.uris[i];
      if (uri == pb::ZProto_TypeSubsessionDetailAck || uri == pb::ZProto_TypeSessionMicqueueNotify) uris.push_back(uri);
    }
    return uris;
  };
  ASSERT_TRUE(runUntil([&] {
    const auto uris = handedOn();
    return uris.size() >= 2 && uris[uris.size() - 2] == pb::ZProto_TypeSubsessionDetailAck &&
           uris.back() == pb::ZProto_TypeSessionMicqueueNotify;
  }));
  EXPECT_EQ(handedOn(), (std::vector<int>{pb::ZProto_TypeSubsessionDetailAck, pb::ZProto_TypeSessionMicqueueNotify}));
  const auto logged = trap.everything();
  EXPECT_NE(logged.find("[SERVICE:WARNING] exception in ImNetCenter::doProtobufPakHandler:. "
                        "reason=missing required field sessionMicqueueMute.time"),
            std::string::npos)
      << logged;
}

// The link's own requests come from the request builders, each with its "send uri" line: the key
// exchange, the fast response, the heartbeat answer and the client's own heartbeat.
TEST_F(ImNetCenterTest, TheLinksOwnRequestsAreBuiltAndLoggedLikeEveryOther) {
  std::mutex mutex;
  std::vector<std::string> sent;
  ProtocolLog::setSink([&](int, int, std::string_view text) {
    std::lock_guard lock(mutex);
    if (text.starts_with("send uri ")) sent.emplace_back(text.substr(9));
  });
  const auto sentNames = [&] {
    std::lock_guard lock(mutex);
    return sent;
  };
  PeerBehaviour behaviour;
  behaviour.answerHeartbeats = false;
  start(behaviour);
  ASSERT_TRUE(loggedInAsGuest());
  peer.sendHeartbeatRequest(std::string("abc"), true);
  ASSERT_TRUE(runUntil([&] { return peer.verifiedAnswers() == 1; }));
  clock->advance(30s);  // the answered request counts as heard: this tick only clears the mark
  loop.runUntilIdle();
  clock->advance(30s);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeHeartBeatReq) == 1; }));
  ProtocolLog::setSink(nullptr);
  EXPECT_EQ(sentNames(), (std::vector<std::string>{"ZProto_TypeExchangeKeyReq", "ZProto_TypeFastResponse",
                                                   "ZProto_TypeHeartBeatAck", "ZProto_TypeHeartBeatReq"}));
}

TEST_F(ImNetCenterTest, TwoUnansweredHeartbeatTicksStartARelogin) {
  PeerBehaviour behaviour;
  behaviour.answerHeartbeats = false;
  start(behaviour);
  ASSERT_TRUE(loggedInAsGuest());
  clock->advance(30s);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeHeartBeatReq) == 1; }));
  EXPECT_EQ(centre->notReceivedAnyPakCount(), 1);
  EXPECT_TRUE(biz.events.empty());
  clock->advance(30s);
  ASSERT_TRUE(runUntil([&] { return count(biz.uris, pb::ZProto_TypeGuestLoginAck) == 2; }));
  EXPECT_EQ(count(biz.events, NetEvent::kRelogin), 1u);
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeHeartBeatReq), 2u);
}

TEST_F(ImNetCenterTest, SilentPeerTriggersTheLoginWatchdog) {
  PeerBehaviour behaviour;
  behaviour.answerLogin = false;
  start(behaviour);
  centre->loginAs("guest", std::nullopt);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeGuestLoginReq) == 1; }));
  clock->advance(179s);
  settle();
  EXPECT_TRUE(biz.events.empty());
  clock->advance(1s);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeGuestLoginReq) == 2; }));
  EXPECT_EQ(biz.events, std::vector<int>{NetEvent::kRelogin});
  EXPECT_EQ(peer.acceptedCount(), 2u);
}

TEST_F(ImNetCenterTest, DroppedConnectionStartsARelogin) {
  start();
  ASSERT_TRUE(loggedInAsGuest());
  peer.closeAll();
  ASSERT_TRUE(runUntil([&] { return count(biz.uris, pb::ZProto_TypeGuestLoginAck) == 2; }));
  EXPECT_EQ(biz.events, (std::vector<int>{NetEvent::kDisconnected, NetEvent::kRelogin}));
  EXPECT_EQ(biz.daemonStarts, 1) << "the application stays up in the background for the relogin";
}

// A kicked account logs out without answering: on the wire only events 1 and 2 are acknowledged.
TEST_F(ImNetCenterTest, KickOfAnAccountLogsOutUnansweredAndIsStillHandedOn) {
  start();
  centre->loginAs("10001", std::string("secret"));
  ASSERT_TRUE(runUntil([&] { return count(biz.uris, pb::ZProto_TypeLoginAck) == 1; }));
  pb::ZProto kick;
  kick.set_uri(pb::ZProto_TypeLoginEvent);
  kick.mutable_loginevent()->set_event(pb::LoginEventEventKick);
  peer.sendEnvelope(kick);
  ASSERT_TRUE(runUntil([&] { return count(biz.uris, pb::ZProto_TypeLoginEvent) == 1; }));
  EXPECT_FALSE(biz.autoLogin);
  EXPECT_EQ(biz.logouts, 1);
  EXPECT_FALSE(centre->imTcp());
  // Whatever the client sent before its logout reached the peer before the link's end.
  ASSERT_TRUE(ServicePeer::waitFor([&] { return peer.sessions().empty(); }, 5s));
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeLoginEventAck), 0u);
  settle();
  EXPECT_EQ(peer.acceptedCount(), 1u);
}

TEST_F(ImNetCenterTest, KickOfAGuestIsHandedOnWithTheLinkStillUp) {
  start();
  ASSERT_TRUE(loggedInAsGuest());
  pb::ZProto kick;
  kick.set_uri(pb::ZProto_TypeLoginEvent);
  kick.mutable_loginevent()->set_event(pb::LoginEventEventKick);
  peer.sendEnvelope(kick);
  ASSERT_TRUE(runUntil([&] { return count(biz.uris, pb::ZProto_TypeLoginEvent) == 1; }));
  EXPECT_TRUE(biz.autoLogin);
  EXPECT_EQ(biz.logouts, 0);
  EXPECT_TRUE(centre->imTcp());
}

TEST_F(ImNetCenterTest, UnreachableNetworkStretchesTheLoginWatchdog) {
  // An unanswered login, so that the watchdog alone decides what happens.
  PeerBehaviour behaviour;
  behaviour.answerLogin = false;
  start(behaviour);
  biz.network = false;
  centre->NetWatcherAlert(0);
  EXPECT_EQ(biz.events, std::vector<int>{NetEvent::kNetworkUnreachable});
  EXPECT_TRUE(centre->networkUnavailiable());
  centre->loginAs("guest", std::nullopt);
  EXPECT_EQ(centre->loginWatchdogPeriod(), Duration(180s));
  clock->advance(180s);
  loop.runUntilIdle();
  EXPECT_EQ(centre->loginWatchdogPeriod(), Duration(600s));
  EXPECT_EQ(count(biz.events, NetEvent::kRelogin), 0u);
}

// Restarting the reachability watcher leaves one watcher, started afresh: a change is reported
// once, whether a watcher ran before or not.
TEST_F(ImNetCenterTest, ARestartedWatcherReportsEachChangeOnce) {
  struct FixedSource : ReachabilitySource {
    std::optional<std::uint32_t> readFlags() override { return 0u; }
    bool start(RunLoop&, ChangeHandler) override { return true; }
    void stop() override {}
  };
  Reachability unreachable(std::make_unique<FixedSource>());
  start();
  const auto changeReports = [&] {
    biz.events.clear();
    NotificationCenter::defaultCenter().post(kNetworkReachabilityChangedNotification, &unreachable);
    return std::count(biz.events.begin(), biz.events.end(), NetEvent::kNetworkUnreachable);
  };
  ASSERT_FALSE(centre->netWatcherRunning());
  centre->RestartNetWatcher();
  EXPECT_TRUE(centre->netWatcherRunning());
  EXPECT_EQ(changeReports(), 1) << "started when none ran";
  centre->RestartNetWatcher();
  centre->StartNetWatcher();
  EXPECT_EQ(changeReports(), 1) << "the earlier watcher is gone, the new one reports";
  EXPECT_TRUE(centre->networkUnavailiable());
}

// The link decodes the recordings data it carries and hands on the envelope: data of type 1 (or of no
// type), decoded; data that does not decode is dropped there.
TEST_F(ImNetCenterTest, TransmitDataReachesTheRecordingsSideDecodedForTypeOneAndForNoType) {
  start();
  ASSERT_TRUE(loggedInAsGuest());
  struct Case {
    const char* name;
    std::optional<pb::TransmitDataType> type;
    const char* unknownType;  // a type outside the enumeration, as the wire carries it
    bool decodes;
  };
  const Case cases[] = {
      {"typed", pb::TransmitDataType1, nullptr, true},
      {"untyped", std::nullopt, nullptr, true},  // the default type is 1
      {"type two", std::nullopt, "\x08\x02", true},
      {"undecodable", pb::TransmitDataType1, nullptr, false},
      {"last", pb::TransmitDataType1, nullptr, true},  // everything before it has been read
  };
  for (const auto& c : cases) {
    pb::ZProto notify;
    notify.set_uri(pb::ZProto_TypeTransmitDataNotify);
    auto* transmit = notify.mutable_transmitdatanotify();
    if (c.type) transmit->set_type(*c.type);
    if (c.unknownType) transmit->mutable_unknown_fields()->append(c.unknownType);
    pb::ZSoc envelope;
    envelope.set_uri(static_cast<pb::SocUri>(18));
    envelope.set_context(c.name);
    // A message field cut short after the whole envelope: no envelope at all.
    transmit->set_data(ZSocCodec::serialize(envelope) + (c.decodes ? "" : "\x9A\x01\x05\x0A"));
    peer.sendEnvelope(notify);
  }
  ASSERT_TRUE(runUntil([&] { return !biz.socs.empty() && biz.socs.back() == "last"; }));
  EXPECT_EQ(biz.socs, (std::vector<std::string>{"typed", "untyped", "last"}));
  EXPECT_EQ(count(biz.uris, pb::ZProto_TypeTransmitDataNotify), 0u);
}

TEST_F(ImNetCenterTest, AnOverLongFrameClosesTheLinkWithAnError) {
  start();
  ASSERT_TRUE(loggedInAsGuest());
  biz.autoLogin = false;
  peer.sendRaw(std::string("\xff\xff\xff\x7f", 4) + "junk");
  ASSERT_TRUE(runUntil([&] { return count(biz.events, NetEvent::kDisconnected) == 1; }));
  EXPECT_FALSE(biz.state.loginedSuccess);
  EXPECT_FALSE(centre->imTcp()->connected());
  EXPECT_EQ(biz.daemonStarts, 0) << "no relogin to wait for";
}

// Signed in to a service that answers no heartbeat; the first watched request is sent. Answers that
// request's bytes, to send again.
std::string ImNetCenterTest::firstWatchedRequest() {
  PeerBehaviour behaviour;
  behaviour.answerHeartbeats = false;
  start(behaviour);
  if (!loggedInAsGuest()) ADD_FAILURE() << "no login";
  biz.state.loginedSuccess = true;
  pb::ZProto request;
  request.set_uri(pb::ZProto_TypeHeartBeatReq);
  auto bytes = ZProtoCodec::serialize(request);
  centre->sendDataWithEncrypt(bytes, true);
  return bytes;
}

TEST_F(ImNetCenterTest, UnansweredWatchedRequestStartsAReloginAfter45Seconds) {
  const auto request = firstWatchedRequest();
  EXPECT_TRUE(centre->responseWatchdogRunning());
  clock->advance(29s);
  settle();
  // A second watched request does not restart the watchdog.
  centre->sendDataWithEncrypt(request, true);
  clock->advance(16s);
  ASSERT_TRUE(runUntil([&] { return count(biz.events, NetEvent::kRelogin) == 1; }));
}

// When the watchdog fires it says why, forgets itself and relogs in: the next watched request after
// the new login starts a watchdog of its own, which fires 45 seconds after that request.
TEST_F(ImNetCenterTest, AFiredResponseWatchdogLogsItsReasonAndTheNextRequestStartsANewOne) {
  test::TempDir dir;
  test::LogTrap trap(dir.path() / "log");
  const auto request = firstWatchedRequest();
  clock->advance(45s);
  ASSERT_TRUE(runUntil([&] { return count(biz.events, NetEvent::kRelogin) == 1; }));
  EXPECT_FALSE(centre->responseWatchdogRunning());
  EXPECT_FALSE(biz.state.loginedSuccess);
  ASSERT_TRUE(runUntil([&] { return count(biz.uris, pb::ZProto_TypeGuestLoginAck) == 2; }));
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeGuestLoginReq), 2u) << "the relogin's request";

  biz.state.loginedSuccess = true;
  centre->sendDataWithEncrypt(request, true);
  EXPECT_TRUE(centre->responseWatchdogRunning());
  clock->advance(44s);
  settle();
  EXPECT_EQ(count(biz.events, NetEvent::kRelogin), 1u);
  clock->advance(1s);
  ASSERT_TRUE(runUntil([&] { return count(biz.events, NetEvent::kRelogin) == 2; }));
  const auto logged = trap.everything();
  const std::string line = "[SERVICE:INFO] No response from server for too long, try to relogin";
  std::size_t fired = 0;
  for (auto at = logged.find(line); at != std::string::npos; at = logged.find(line, at + 1)) ++fired;
  EXPECT_EQ(fired, 4u) << "each firing, on the console and in the file\n" << logged;
}

}  // namespace
}  // namespace zorva

namespace zorva {
namespace {

TEST_F(ImNetCenterTest, AccountOperationSendsItsRequestInsteadOfALogin) {
  start();
  centre->SendPhoneNumberFor("13800000000", 2);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeGuestLoginReq) == 1; }));
  EXPECT_FALSE(centre->heartBeatRunning());
  EXPECT_FALSE(centre->loginWatchdogRunning());
  EXPECT_EQ(centre->mobile(), "13800000000");
  EXPECT_EQ(centre->op(), 2);
}

}  // namespace
}  // namespace zorva
