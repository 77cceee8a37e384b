// Worlds on the service peer: handlers by uri and timers on the peer's loop, driven by real links of
// the client's own transport and, for time, by the manual clock.
#include "tools/servicepeer/PeerHandlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/envelope/requests/PasswordDigest.h"
#include "service/link/FrameReassembler.h"
#include "service/link/ZTcp.h"
#include "tests/service/support/RsaKeyContext.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/BuddyResponder.h"
#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;

pb::ZProto envelopeOf(pb::ZProto_Type uri) {
  pb::ZProto envelope;
  envelope.set_uri(uri);
  return envelope;
}

class PeerHandlersTest : public ::testing::Test {
 protected:
  PeerHandlersTest() { loop.bindToCurrentThread(); }

  std::unique_ptr<PeerClient> connect(const PeerBehaviour& behaviour = {}) {
    auto client = std::make_unique<PeerClient>(loop, peer.listen("127.0.0.1", 0, behaviour));
    EXPECT_TRUE(runUntil([&] { return client->ready; }));
    return client;
  }
  bool runUntil(const std::function<bool()>& predicate) { return loop.runUntil(predicate, 5s); }

  // The client's loop and the peer run on clocks of their own: the peer's moves only when a test moves it.
  RunLoop loop{std::make_shared<ManualClock>()};
  std::shared_ptr<ManualClock> peerClock = std::make_shared<ManualClock>();
  ServicePeer peer{peerClock};
};

TEST_F(PeerHandlersTest, EachEnvelopeReachesEachHandlerOfItsUriOnceAndAnswersGoToItsLink) {
  std::atomic<int> first{0}, second{0}, other{0};
  std::vector<SessionId> from;  // the peer's loop only, read after it has settled
  PeerHandlers world(peer);
  world.on(pb::ZProto_TypeImUserInfoReq, [&](const pb::ZProto& request, SessionId session) {
    ++first;
    from.push_back(session);
    auto reply = envelopeOf(pb::ZProto_TypeImUserInfoAck);
    for (const auto uid : request.imuserinforeq().uidlist()) {
      reply.mutable_imuserinfoack()->add_infolist()->mutable_userinfo()->set_uid(uid);
    }
    world.send(session, reply);
  });
  world.on(pb::ZProto_TypeImUserInfoReq, [&](const pb::ZProto&, SessionId) { ++second; });
  world.on(pb::ZProto_TypeImBuddyRemarkReq, [&](const pb::ZProto&, SessionId) { ++other; });

  auto a = connect();
  auto b = connect();
  auto ask = envelopeOf(pb::ZProto_TypeImUserInfoReq);
  ask.mutable_imuserinforeq()->add_uidlist(7);
  a->send(ask);
  ask.mutable_imuserinforeq()->set_uidlist(0, 8);
  b->send(ask);
  ASSERT_TRUE(runUntil([&] { return a->received.size() == 1 && b->received.size() == 1; }));
  peer.settle();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(other, 0);
  const auto sessions = peer.sessions();
  ASSERT_EQ(sessions.size(), 2u);
  std::sort(from.begin(), from.end());
  EXPECT_EQ(from, sessions);
  // Each link got the answer to its own question, and nothing else.
  EXPECT_EQ(a->received[0].imuserinfoack().infolist(0).userinfo().uid(), 7u);
  EXPECT_EQ(b->received[0].imuserinfoack().infolist(0).userinfo().uid(), 8u);

  world.broadcast(envelopeOf(pb::ZProto_TypeImBuddyList));
  ASSERT_TRUE(runUntil([&] { return a->received.size() == 2 && b->received.size() == 2; }));
  EXPECT_EQ(a->received[1].uri(), pb::ZProto_TypeImBuddyList);
  EXPECT_EQ(b->received[1].uri(), pb::ZProto_TypeImBuddyList);
}

TEST_F(PeerHandlersTest, AWorldThatIsGoneHearsNothingMore) {
  std::atomic<int> heard{0};
  auto world = std::make_unique<PeerHandlers>(peer);
  world->on(pb::ZProto_TypeImUserInfoReq, [&](const pb::ZProto&, SessionId) { ++heard; });
  // A second world on the same uri stays and shows when the envelopes have arrived.
  std::atomic<int> stayed{0};
  PeerHandlers other(peer);
  other.on(pb::ZProto_TypeImUserInfoReq, [&](const pb::ZProto&, SessionId) { ++stayed; });

  auto client = connect();
  client->send(envelopeOf(pb::ZProto_TypeImUserInfoReq));
  ASSERT_TRUE(runUntil([&] { return stayed == 1; }));
  world.reset();
  client->send(envelopeOf(pb::ZProto_TypeImUserInfoReq));
  ASSERT_TRUE(runUntil([&] { return stayed == 2; }));
  EXPECT_EQ(heard, 1);
}

TEST_F(PeerHandlersTest, LinksAreKnownByTheirLoginAndTheirClosing) {
  std::vector<SessionId> closed;  // the peer's loop only
  PeerHandlers world(peer);
  world.onClosed([&](SessionId session) { closed.push_back(session); });
  auto guest = connect();
  auto member = connect();
  auto login = envelopeOf(pb::ZProto_TypeLoginReq);
  login.mutable_loginreq()->set_name("10001");
  member->send(login);
  ASSERT_TRUE(runUntil([&] { return !member->received.empty(); }));
  const auto sessions = peer.sessions();
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(peer.uidOf(sessions[0]), 0u);
  EXPECT_EQ(peer.uidOf(sessions[1]), 10001u);  // the peer's own login answer names 10001
  EXPECT_EQ(peer.sessionsOf(10001), std::vector<SessionId>{sessions[1]});

  guest->link->disConnect();
  ASSERT_TRUE(ServicePeer::waitFor([&] { return peer.sessions().size() == 1; }, 5s));
  peer.settle();
  EXPECT_EQ(closed, std::vector<SessionId>{sessions[0]});
}

// A test's wait on the peers looks again when a peer records something, not on a timer of its own.
TEST_F(PeerHandlersTest, WaitingForThePeerLooksAgainOnlyWhenItRecordsSomething) {
  int looks = 0;
  EXPECT_FALSE(ServicePeer::waitFor([&] { return ++looks < 0; }, 100ms));
  EXPECT_LE(looks, 2) << "nothing changed: one look, and one at the time-out";

  looks = 0;
  peer.loop().post([this] { peer.recordTunnelRequest("CONNECT 127.0.0.1:1 HTTP/1.1"); });
  EXPECT_TRUE(ServicePeer::waitFor(
      [&] {
        ++looks;
        return peer.tunnelRequests().size() == 1;
      },
      5s));
  EXPECT_LE(looks, 3);
}

// The record of what the peer received: every envelope in order, or, for a world that runs as long as
// a window, the latest few (older ones go as new ones come).
TEST_F(PeerHandlersTest, TheRecordOfReceivedEnvelopesKeepsEveryOneUntilToldToKeepTheLatest) {
  auto client = connect();
  const auto send = [&](std::vector<std::uint32_t> uids) {
    for (const auto uid : uids) {
      auto request = envelopeOf(pb::ZProto_TypeImUserInfoReq);
      request.mutable_imuserinforeq()->add_uidlist(uid);
      client->send(request);
    }
  };
  const auto recorded = [&] {
    std::vector<std::uint32_t> uids;
    for (const auto& envelope : peer.received()) {
      if (envelope.uri() == pb::ZProto_TypeImUserInfoReq) uids.push_back(envelope.imuserinforeq().uidlist(0));
    }
    return uids;
  };
  const auto recordedUpTo = [&](std::uint32_t uid) {
    return runUntil([&] { return !recorded().empty() && recorded().back() == uid; });
  };

  send({1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(recordedUpTo(6));
  EXPECT_EQ(recorded(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));

  peer.keepLatestReceived(4);
  EXPECT_EQ(recorded(), (std::vector<std::uint32_t>{3, 4, 5, 6}));
  send({7, 8});
  ASSERT_TRUE(recordedUpTo(8));
  EXPECT_EQ(recorded(), (std::vector<std::uint32_t>{5, 6, 7, 8}));
  EXPECT_EQ(peer.received().size(), 4u);
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeImUserInfoReq), 4u);
}

TEST_F(PeerHandlersTest, TimersFollowThePeersClock) {
  std::atomic<int> once{0}, ticks{0}, cancelled{0};
  auto world = std::make_unique<PeerHandlers>(peer);
  world->after(5s, [&] { ++once; });
  world->every(1s, [&] { ++ticks; });
  PeerHandlers other(peer);
  other.after(3s, [&] { ++cancelled; });
  other.cancelTimers();

  struct Step {
    Duration advance;
    int once;
    int ticks;
  };
  // Periods missed in one move are skipped, as on every run loop: a move of ten seconds makes one tick.
  const Step steps[] = {{0s, 0, 0}, {999ms, 0, 0}, {1ms, 0, 1}, {1s, 0, 2}, {3s, 1, 3}, {10s, 1, 4}};
  for (const auto& step : steps) {
    peerClock->advance(step.advance);
    peer.settle();
    EXPECT_EQ(once, step.once) << std::chrono::duration_cast<std::chrono::milliseconds>(step.advance).count();
    EXPECT_EQ(ticks, step.ticks) << std::chrono::duration_cast<std::chrono::milliseconds>(step.advance).count();
  }
  world.reset();
  peerClock->advance(10s);
  peer.settle();
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(cancelled, 0);
}

// The IM login half follows only a login the account world let in, and comes after its answer.
TEST_F(PeerHandlersTest, TheImLoginFollowsOnlyASuccessfulLogin) {
  AccountWorld accounts(peer);
  accounts.addAccount("10001", "zorva123", 10001);
  BuddyResponder buddies(peer, {1001, 1002});
  struct Case {
    const char* password;
    std::vector<int> uris;
    int result;
  };
  const Case cases[] = {
      {"wrong", {pb::ZProto_TypeLoginAck}, 3},
      {"zorva123", {pb::ZProto_TypeLoginAck, pb::ZProto_TypeImLoginAck, pb::ZProto_TypeImBuddyList}, 0},
  };
  for (const auto& c : cases) {
    auto client = connect(AccountWorld::behaviour());
    auto login = envelopeOf(pb::ZProto_TypeLoginReq);
    login.mutable_loginreq()->set_name("10001");
    login.mutable_loginreq()->set_password(PasswordDigest::sha1Hex(c.password));
    client->send(login);
    ASSERT_TRUE(runUntil([&] { return client->received.size() >= c.uris.size(); })) << c.password;
    // Anything that would follow a refusal has been sent by the time a heartbeat's answer arrives.
    client->send(envelopeOf(pb::ZProto_TypeHeartBeatReq));
    ASSERT_TRUE(runUntil([&] { return client->received.back().uri() == pb::ZProto_TypeHeartBeatAck; })) << c.password;
    client->received.pop_back();
    EXPECT_EQ(client->uris(), c.uris) << c.password;
    EXPECT_EQ(client->received[0].loginack().result(), c.result) << c.password;
  }
}

}  // namespace
}  // namespace zorva::servicepeer
